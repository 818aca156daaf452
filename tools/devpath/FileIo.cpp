#include "tools/devpath/FileIo.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace devpath {
namespace {

constexpr size_t ReadChunk = 65536;
constexpr int MaxSymbolicLinks = 40;  // as the kernel follows at most

// Closes Fd on every way out of a scope.
struct Descriptor {
  int Fd = -1;
  ~Descriptor() {
    if (Fd >= 0) close(Fd);
  }
  // Closes now and reports close's own failure (a delayed write error); true when
  // already closed.
  bool Close() {
    if (Fd < 0) return true;
    const int Result = close(Fd);
    Fd = -1;
    return Result == 0;
  }
};

bool PathType(const char* Path, long& Type) {
  struct statfs Info {};
  if (statfs(Path, &Info) != 0) return false;
  Type = static_cast<long>(Info.f_type);
  return true;
}

bool DescriptorType(int Fd, long& Type) {
  struct statfs Info {};
  if (fstatfs(Fd, &Info) != 0) return false;
  Type = static_cast<long>(Info.f_type);
  return true;
}

std::string Folder(const std::string& Path) {
  const size_t Slash = Path.find_last_of('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

std::string BaseName(const std::string& Path) { return Path.substr(Path.find_last_of('/') + 1); }

// The path a symbolic link chain ends at when its last target does not exist yet: each
// link's target replaces it (relative to the link's folder), then the folder is made
// absolute. False with errno on a loop or an unreadable link.
bool ResolveMissing(std::string Path, std::string& Resolved) {
  for (int Links = 0;; ++Links) {
    struct stat Info {};
    if (lstat(Path.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode)) break;
    if (Links == MaxSymbolicLinks) {
      errno = ELOOP;
      return false;
    }
    char Target[PATH_MAX];
    const ssize_t Size = readlink(Path.c_str(), Target, sizeof(Target) - 1);
    if (Size < 0) return false;
    const std::string Next(Target, static_cast<size_t>(Size));
    Path = Next.front() == '/' ? Next : Folder(Path) + "/" + Next;
  }
  const std::unique_ptr<char, decltype(&std::free)> Real(realpath(Folder(Path).c_str(), nullptr), &std::free);
  if (Real == nullptr) return false;
  const std::string Name = BaseName(Path);
  if (Name.empty() || Name == "." || Name == "..") {
    errno = EISDIR;
    return false;
  }
  Resolved = std::string(Real.get()) + (std::strcmp(Real.get(), "/") == 0 ? "" : "/") + Name;
  return true;
}

std::string EfivarfsRefusal(const std::string& Path) {
  return "refusing to write " + Path + ": it is on efivarfs, and devpath never writes boot variables";
}

}  // namespace

std::string SystemReason(int Errno) { return std::strerror(Errno); }

std::string NotRegularFileReason(mode_t Mode) {
  const char* Kind = S_ISDIR(Mode)    ? "a directory"
                     : S_ISFIFO(Mode) ? "a FIFO"
                     : S_ISCHR(Mode)  ? "a character device"
                     : S_ISBLK(Mode)  ? "a block device"
                     : S_ISSOCK(Mode) ? "a socket"
                                      : "a special file";
  return std::string(Kind) + ", not a regular file";
}

std::string OpenFailureReason(const std::string& Path, int Errno) {
  struct stat Link {};
  if (Errno == ENOENT && lstat(Path.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode)) {
    return "a symbolic link to a missing file";
  }
  return SystemReason(Errno);
}

namespace {

// IsReadable, keeping what fstat said of Fd.
bool StatReadable(int Fd, const std::string& Name, struct stat& Info, std::string& Error) {
  if (fstat(Fd, &Info) != 0) {
    Error = Name + ": " + SystemReason(errno);
    return false;
  }
  if (S_ISDIR(Info.st_mode)) {
    Error = Name + ": is a directory";
    return false;
  }
  return true;
}

}  // namespace

bool IsReadable(int Fd, const std::string& Name, std::string& Error) {
  struct stat Info {};
  return StatReadable(Fd, Name, Info, Error);
}

bool ReadDescriptor(int Fd, const std::string& Name, size_t Cap, std::string& Out, std::string& Error) {
  Out.clear();
  struct stat Info {};
  if (!StatReadable(Fd, Name, Info, Error)) return false;
  if (S_ISREG(Info.st_mode) && Info.st_size > 0) Out.reserve(std::min(static_cast<size_t>(Info.st_size), Cap) + 1);
  for (;;) {
    const size_t Have = Out.size();
    const size_t Want = std::min(ReadChunk, Cap + 1 - Have);
    Out.resize(Have + Want);
    const ssize_t Got = read(Fd, Out.data() + Have, Want);
    if (Got < 0) {
      Out.resize(Have);
      if (errno == EINTR) continue;
      Error = Name + ": " + SystemReason(errno);
      return false;
    }
    Out.resize(Have + static_cast<size_t>(Got));
    if (Got == 0) return true;
    if (Out.size() > Cap) {
      Error = Name + ": more than " + std::to_string(Cap) + " bytes, the limit for this input";
      Out.clear();
      Out.shrink_to_fit();
      return false;
    }
  }
}

bool ReadFile(const std::string& Path, InputKind Kind, size_t Cap, std::string& Out, std::string& Error) {
  // A variable file is opened without blocking, so that a FIFO in its place cannot stall
  // the tool; O_NONBLOCK changes nothing for the regular file that is read.
  const int Flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (Kind == InputKind::RegularFile ? O_NONBLOCK : 0);
  Descriptor File{open(Path.c_str(), Flags)};
  if (File.Fd < 0) {
    Error = Path + ": " + OpenFailureReason(Path, errno);
    return false;
  }
  if (Kind == InputKind::RegularFile) {
    struct stat Info {};
    if (fstat(File.Fd, &Info) != 0) {
      Error = Path + ": " + SystemReason(errno);
      return false;
    }
    if (!S_ISREG(Info.st_mode)) {
      Error = Path + ": " + NotRegularFileReason(Info.st_mode);
      return false;
    }
  }
  return ReadDescriptor(File.Fd, Path, Cap, Out, Error);
}

bool WriteDescriptor(int Fd, std::string_view Data) {
  while (!Data.empty()) {
    const ssize_t Put = write(Fd, Data.data(), Data.size());
    if (Put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (Put == 0) {  // never for a working descriptor; avoid looping on it
      errno = EIO;
      return false;
    }
    Data.remove_prefix(static_cast<size_t>(Put));
  }
  return true;
}

const FileSystemCheck& SystemFileSystems() {
  static constexpr FileSystemCheck System{PathType, DescriptorType};
  return System;
}

bool ReplaceFile(const std::string& Path, std::string_view Data, std::string& Error, const FileSystemCheck& Check) {
  auto Failure = [&](int Reason) {
    Error = "cannot write " + Path + ": " + SystemReason(Reason);
    return false;
  };
  auto OnEfivarfs = [&](bool Known, long Type) { return Known && Type == EfivarfsType; };
  long Type = 0;

  std::string Target;  // the regular file to replace, after every symbolic link
  struct stat Existing {};
  const bool Exists = stat(Path.c_str(), &Existing) == 0;
  if (Exists) {
    if (S_ISDIR(Existing.st_mode)) return Failure(EISDIR);
    if (OnEfivarfs(Check.TypeOfPath(Path.c_str(), Type), Type)) {
      Error = EfivarfsRefusal(Path);
      return false;
    }
    if (!S_ISREG(Existing.st_mode)) {
      // A device or FIFO has no old content to keep: write it in place. The open does
      // not block, so that a FIFO nobody reads fails at once instead of waiting for
      // a reader; the writes then block as usual.
      Descriptor Out{open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
      if (Out.Fd < 0 && errno == ENXIO && S_ISFIFO(Existing.st_mode)) {
        Error = "cannot write " + Path + ": a FIFO that no process reads";
        return false;
      }
      if (Out.Fd < 0) return Failure(errno);
      const int Flags = fcntl(Out.Fd, F_GETFL);
      if (Flags < 0 || fcntl(Out.Fd, F_SETFL, Flags & ~O_NONBLOCK) != 0) return Failure(errno);
      if (OnEfivarfs(Check.TypeOfDescriptor(Out.Fd, Type), Type)) {
        Error = EfivarfsRefusal(Path);
        return false;
      }
      if (!WriteDescriptor(Out.Fd, Data)) return Failure(errno);
      if (!Out.Close()) return Failure(errno);
      return true;
    }
    // The rename needs only the folder to be writable: a file its user may not write
    // (read-only, or another user's) is refused as writing it in place would be.
    if (faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) != 0) return Failure(errno);
    const std::unique_ptr<char, decltype(&std::free)> Real(realpath(Path.c_str(), nullptr), &std::free);
    if (Real == nullptr) return Failure(errno);
    Target = Real.get();
  } else {
    if (errno != ENOENT) return Failure(errno);
    if (!ResolveMissing(Path, Target)) return Failure(errno);
  }
  const std::string Directory = Folder(Target);
  if (OnEfivarfs(Check.TypeOfPath(Directory.c_str(), Type), Type)) {
    Error = EfivarfsRefusal(Path);
    return false;
  }

  // The temporary file: hidden, in the target's folder so that rename replaces in one step.
  // Its name keeps at most the first 200 bytes of the target's, so that a target whose
  // name is near the 255-byte limit still gets one.
  std::string Temporary;
  Descriptor Out;
  for (unsigned Attempt = 0; Out.Fd < 0; ++Attempt) {
    Temporary = Directory + "/." + BaseName(Target).substr(0, 200) + ".devpath-" + std::to_string(getpid()) + "-" +
                std::to_string(Attempt);
    Out.Fd = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (Out.Fd < 0 && (errno != EEXIST || Attempt == 100)) return Failure(errno);
  }
  auto Abandon = [&](int Reason) {
    Out.Close();
    unlink(Temporary.c_str());
    return Failure(Reason);
  };
  if (OnEfivarfs(Check.TypeOfDescriptor(Out.Fd, Type), Type)) {
    Out.Close();
    unlink(Temporary.c_str());
    Error = EfivarfsRefusal(Path);
    return false;
  }
  if (Exists) {
    // The replacement keeps the old file's permission bits and, where allowed, its owner.
    if (fchmod(Out.Fd, Existing.st_mode & 07777) != 0) return Abandon(errno);
    if (fchown(Out.Fd, Existing.st_uid, Existing.st_gid) != 0) {
      // Only root may give a file away; anyone else keeps owning what they write.
    }
  }
  if (!WriteDescriptor(Out.Fd, Data)) return Abandon(errno);
  if (fsync(Out.Fd) != 0 && errno != EINVAL && errno != EROFS) return Abandon(errno);
  if (!Out.Close()) return Abandon(errno);
  if (rename(Temporary.c_str(), Target.c_str()) != 0) return Abandon(errno);
  return true;
}

DescriptorOutput::DescriptorOutput(int Fd, size_t BufferSize) : Fd(Fd), Limit(BufferSize) { Buffer.reserve(BufferSize); }

bool DescriptorOutput::Drain() {
  if (FailedErrno != 0) {
    Buffer.clear();
    return false;
  }
  if (!WriteDescriptor(Fd, Buffer)) {
    FailedErrno = errno != 0 ? errno : EIO;
    Buffer.clear();
    return false;
  }
  Buffer.clear();
  return true;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type Char) {
  if (FailedErrno != 0) return traits_type::eof();
  if (traits_type::eq_int_type(Char, traits_type::eof())) return Drain() ? traits_type::not_eof(Char) : Char;
  Buffer.push_back(traits_type::to_char_type(Char));
  if (Buffer.size() >= Limit && !Drain()) return traits_type::eof();
  return Char;
}

std::streamsize DescriptorOutput::xsputn(const char* Data, std::streamsize Size) {
  if (FailedErrno != 0) return 0;
  const size_t Count = static_cast<size_t>(Size);
  if (Buffer.size() + Count < Limit) {
    Buffer.append(Data, Count);
    return Size;
  }
  // A large text goes out as it is rather than through a copy in the buffer.
  if (!Drain()) return 0;
  if (Count < Limit) {
    Buffer.append(Data, Count);
    return Size;
  }
  if (!WriteDescriptor(Fd, std::string_view(Data, Count))) {
    FailedErrno = errno != 0 ? errno : EIO;
    return 0;
  }
  return Size;
}

int DescriptorOutput::sync() { return Buffer.empty() ? (FailedErrno == 0 ? 0 : -1) : (Drain() ? 0 : -1); }

namespace {
// The part of a stream buffer's input already read in, seen through the protected
// members every stream buffer has, so that a line is found with one search of memory
// rather than one call per byte.
struct BufferedInput : std::streambuf {
  static const char* Begin(std::streambuf& In) { return (In.*(&BufferedInput::gptr))(); }
  static const char* End(std::streambuf& In) { return (In.*(&BufferedInput::egptr))(); }
  static void Consume(std::streambuf& In, size_t Count) { (In.*(&BufferedInput::gbump))(static_cast<int>(Count)); }
};
}  // namespace

bool ReadLine(std::streambuf& In, size_t Cap, std::string& Line, bool& Long) {
  Line.clear();
  Long = false;
  bool Any = false;
  for (;;) {
    // Whole runs of bytes already buffered, up to the LF, taken at once.
    const char* const Begin = BufferedInput::Begin(In);
    const char* const End = BufferedInput::End(In);
    if (Begin != nullptr && Begin < End) {
      const auto* Lf = static_cast<const char*>(std::memchr(Begin, '\n', static_cast<size_t>(End - Begin)));
      const size_t Run = static_cast<size_t>((Lf != nullptr ? Lf : End) - Begin);
      const size_t Room = Cap - std::min(Cap, Line.size());
      if (Run > Room) {  // more than Cap bytes before the LF: stop here, the rest unread
        Line.append(Begin, Room);
        BufferedInput::Consume(In, Room);
        Long = true;
        return true;
      }
      Line.append(Begin, Run);
      BufferedInput::Consume(In, Run + (Lf != nullptr ? 1 : 0));
      Any = true;
      if (Lf != nullptr) return true;
      continue;
    }
    const int Char = In.sgetc();
    if (Char == std::char_traits<char>::eof()) return Any;
    Any = true;
    if (Char != '\n' && Line.size() >= Cap) {
      Long = true;
      return true;
    }
    In.sbumpc();
    if (Char == '\n') return true;
    Line.push_back(static_cast<char>(Char));
  }
}

void SkipLine(std::streambuf& In) {
  for (;;) {
    const char* const Begin = BufferedInput::Begin(In);
    const char* const End = BufferedInput::End(In);
    if (Begin != nullptr && Begin < End) {
      const auto* Lf = static_cast<const char*>(std::memchr(Begin, '\n', static_cast<size_t>(End - Begin)));
      BufferedInput::Consume(In, static_cast<size_t>((Lf != nullptr ? Lf + 1 : End) - Begin));
      if (Lf != nullptr) return;
      continue;
    }
    const int Char = In.sbumpc();
    if (Char == std::char_traits<char>::eof() || Char == '\n') return;
  }
}

DescriptorInput::DescriptorInput(int Fd, size_t BufferSize) : Fd(Fd), Buffer(BufferSize, '\0') {
  setg(Buffer.data(), Buffer.data(), Buffer.data());
}

DescriptorInput::int_type DescriptorInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (FailedErrno != 0) return traits_type::eof();
  for (;;) {
    const ssize_t Got = read(Fd, Buffer.data(), Buffer.size());
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) FailedErrno = errno != 0 ? errno : EIO;
    if (Got <= 0) return traits_type::eof();
    setg(Buffer.data(), Buffer.data(), Buffer.data() + Got);
    return traits_type::to_int_type(*gptr());
  }
}

namespace {

// Message with its control characters (U+0000 to U+001F, U+007F, U+0080 to U+009F)
// written ^{XXXX}, as path texts write them: a file name holding LF or ESC keeps the
// message on one line and the terminal as it was.
std::string WithoutControls(std::string_view Message) {
  std::string Out;
  Out.reserve(Message.size());
  for (size_t At = 0; At < Message.size(); ++At) {
    const auto Byte = static_cast<unsigned char>(Message[At]);
    unsigned Code = 0x100;  // none
    if (Byte < 0x20 || Byte == 0x7F) {
      Code = Byte;
    } else if (Byte == 0xC2 && At + 1 < Message.size() && static_cast<unsigned char>(Message[At + 1]) >= 0x80 &&
               static_cast<unsigned char>(Message[At + 1]) <= 0x9F) {
      Code = static_cast<unsigned char>(Message[++At]);
    }
    if (Code == 0x100) {
      Out.push_back(Message[At]);
      continue;
    }
    char Escape[8];
    std::snprintf(Escape, sizeof(Escape), "^{%04X}", Code);
    Out += Escape;
  }
  return Out;
}

}  // namespace

std::string CutMessage(std::string_view Message, size_t Limit) {
  if (Message.size() <= Limit) return WithoutControls(Message);
  size_t Cut = Limit;
  while (Cut > 0 && (static_cast<unsigned char>(Message[Cut]) & 0xC0) == 0x80) --Cut;  // not inside a character
  return WithoutControls(Message.substr(0, Cut)) + "... [cut: " + std::to_string(Message.size()) + " bytes in all]";
}

}  // namespace devpath
