// Preloaded into the devpath binary by the tests, after fake_efivarfs (which makes the
// folder DEVPATH_TEST_EFIVARFS report the efivarfs type): the calls efivarfs cares
// about, on files of that folder, behave as there and are logged, so that the tool's
// own system calls can be checked.
//   - FS_IOC_GETFLAGS / FS_IOC_SETFLAGS keep an immutable flag per variable, set at the
//     start for the names in DEVPATH_TEST_IMMUTABLE (comma-separated, without GUID);
//   - opening an immutable file for writing, or removing it, fails with EPERM;
//   - a second write() on one open file fails with EINVAL (efivarfs takes a variable
//     from one write);
//   - a write() to the variable named by DEVPATH_TEST_FAIL_WRITE fails with ENOSPC;
//   - a write() is the whole variable: the file is cut to what it wrote.
// Each call appends a line to the file DEVPATH_TEST_EFIVARFS_LOG.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

namespace {

template <typename Function>
Function Next(const char* Name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, Name));
}

// The variable name of a file in the folder ("BootOrder"), or "" for any other file.
std::string VariableOf(const char* Path) {
  const char* Folder = getenv("DEVPATH_TEST_EFIVARFS");
  if (Folder == nullptr || Path == nullptr) return "";
  const std::string File(Path);
  const std::string Prefix = std::string(Folder) + "/";
  if (File.compare(0, Prefix.size(), Prefix) != 0) return "";
  std::string Name = File.substr(Prefix.size());
  if (Name.size() > 37 && Name[Name.size() - 37] == '-') Name.resize(Name.size() - 37);
  return Name;
}

std::string VariableOf(int Fd) {
  char Path[4096];
  const std::string Link = "/proc/self/fd/" + std::to_string(Fd);
  const ssize_t Length = readlink(Link.c_str(), Path, sizeof(Path) - 1);
  if (Length <= 0) return "";
  Path[Length] = 0;
  const char* Folder = getenv("DEVPATH_TEST_EFIVARFS");
  char Real[4096];
  if (Folder == nullptr || realpath(Folder, Real) == nullptr) return "";
  std::string Resolved(Path);
  const std::string RealFolder(Real);
  if (Resolved.compare(0, RealFolder.size() + 1, RealFolder + "/") != 0) return "";
  return VariableOf((std::string(Folder) + Resolved.substr(RealFolder.size())).c_str());
}

struct State {
  bool Loaded = false;
  std::set<std::string> Immutable;
  std::map<int, int> Writes;  // descriptor -> write() calls
};
State& Fake() {
  static State Instance;
  if (!Instance.Loaded) {
    Instance.Loaded = true;
    if (const char* Names = getenv("DEVPATH_TEST_IMMUTABLE")) {
      std::string List(Names);
      for (size_t Start = 0; Start <= List.size();) {
        const size_t Comma = List.find(',', Start);
        const std::string Name = List.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start);
        if (!Name.empty()) Instance.Immutable.insert(Name);
        if (Comma == std::string::npos) break;
        Start = Comma + 1;
      }
    }
  }
  return Instance;
}

void Log(const std::string& Line) {
  const char* File = getenv("DEVPATH_TEST_EFIVARFS_LOG");
  if (File == nullptr) return;
  static const auto RealOpen = Next<int (*)(const char*, int, ...)>("open");
  static const auto RealWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const int Fd = RealOpen(File, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (Fd < 0) return;
  const std::string Text = Line + "\n";
  RealWrite(Fd, Text.data(), Text.size());
  close(Fd);
}

int OpenChecked(int (*Real)(const char*, int, ...), const char* Path, int Flags, mode_t Mode) {
  const std::string Name = VariableOf(Path);
  if (!Name.empty() && (Flags & O_ACCMODE) != O_RDONLY && Fake().Immutable.count(Name) != 0) {
    Log("open " + Name + " refused: immutable");
    errno = EPERM;
    return -1;
  }
  const int Fd = Real(Path, Flags, Mode);
  if (Fd >= 0) Fake().Writes[Fd] = 0;
  return Fd;
}

}  // namespace

extern "C" {

int open(const char* Path, int Flags, ...) {
  static const auto Real = Next<int (*)(const char*, int, ...)>("open");
  va_list Arguments;
  va_start(Arguments, Flags);
  const mode_t Mode = (Flags & O_CREAT) != 0 ? va_arg(Arguments, mode_t) : 0;
  va_end(Arguments);
  return OpenChecked(Real, Path, Flags, Mode);
}

int open64(const char* Path, int Flags, ...) {
  static const auto Real = Next<int (*)(const char*, int, ...)>("open64");
  va_list Arguments;
  va_start(Arguments, Flags);
  const mode_t Mode = (Flags & O_CREAT) != 0 ? va_arg(Arguments, mode_t) : 0;
  va_end(Arguments);
  return OpenChecked(Real, Path, Flags, Mode);
}

ssize_t write(int Fd, const void* Data, size_t Size) {
  static const auto Real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const std::string Name = VariableOf(Fd);
  if (Name.empty()) return Real(Fd, Data, Size);
  if (++Fake().Writes[Fd] > 1) {
    Log("second write " + Name);
    errno = EINVAL;
    return -1;
  }
  const char* Fail = getenv("DEVPATH_TEST_FAIL_WRITE");
  if (Fail != nullptr && Name == Fail) {
    Log("write " + Name + " failed");
    errno = ENOSPC;
    return -1;
  }
  Log("write " + Name + " " + std::to_string(Size));
  // efivarfs takes the write as the whole variable: a shorter one leaves nothing behind.
  const ssize_t Written = Real(Fd, Data, Size);
  if (Written >= 0 && ftruncate(Fd, Written) != 0) return -1;
  return Written;
}

int ioctl(int Fd, unsigned long Request, ...) {
  static const auto Real = Next<int (*)(int, unsigned long, ...)>("ioctl");
  va_list Arguments;
  va_start(Arguments, Request);
  void* Argument = va_arg(Arguments, void*);
  va_end(Arguments);
  const std::string Name = VariableOf(Fd);
  if (Name.empty() || (Request != FS_IOC_GETFLAGS && Request != FS_IOC_SETFLAGS)) return Real(Fd, Request, Argument);
  int* Flags = static_cast<int*>(Argument);
  if (Request == FS_IOC_GETFLAGS) {
    *Flags = Fake().Immutable.count(Name) != 0 ? FS_IMMUTABLE_FL : 0;
    return 0;
  }
  if ((*Flags & FS_IMMUTABLE_FL) != 0) {
    Fake().Immutable.insert(Name);
    Log("set immutable " + Name);
  } else {
    Fake().Immutable.erase(Name);
    Log("clear immutable " + Name);
  }
  return 0;
}

int unlink(const char* Path) {
  static const auto Real = Next<int (*)(const char*)>("unlink");
  const std::string Name = VariableOf(Path);
  if (!Name.empty() && Fake().Immutable.count(Name) != 0) {
    Log("unlink " + Name + " refused: immutable");
    errno = EPERM;
    return -1;
  }
  if (!Name.empty()) Log("unlink " + Name);
  return Real(Path);
}
}
