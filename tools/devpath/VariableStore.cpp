#include "tools/devpath/VariableStore.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace devpath {
namespace {

bool IsHexDigit(char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }

constexpr size_t AttributesWordSize = 4;

int HostOpen(const char* Path, int Flags, mode_t Mode) { return ::open(Path, Flags, Mode); }
int HostFileSystemType(const char* Path, long* Type) {
  struct statfs FileSystem {};
  if (::statfs(Path, &FileSystem) != 0) return -1;
  *Type = static_cast<long>(FileSystem.f_type);
  return 0;
}
int HostGetFlags(int File, int* Flags) { return ::ioctl(File, FS_IOC_GETFLAGS, Flags); }
int HostSetFlags(int File, int Flags) { return ::ioctl(File, FS_IOC_SETFLAGS, &Flags); }

constexpr StoreSystem Host = {HostOpen,     ::write,      ::fsync,  ::close,  HostFileSystemType,
                              HostGetFlags, HostSetFlags, ::rename, ::unlink};

std::string Reason() { return std::strerror(errno); }

// Clears the immutable flag of an existing efivarfs file. Restore() sets it again
// (after a failed change). Nothing to do when the file does not exist or the flag is
// not set.
struct ImmutableFlag {
  const StoreSystem* System = nullptr;
  std::string Path;
  int Flags = 0;
  bool Cleared = false;
  bool Existed = true;  // false when Clear found no file: the change creates it

  bool Clear(std::string& Error) {
    const int File = System->Open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (File < 0) {
      if (errno == ENOENT) {  // a new variable: no flag to clear
        Existed = false;
        return true;
      }
      Error = "cannot open " + Path + ": " + Reason();
      return false;
    }
    bool Ok = true;
    if (System->GetFlags(File, &Flags) != 0) {
      // A file system without inode flags has no immutable flag to clear.
      if (errno != ENOTTY && errno != EOPNOTSUPP && errno != EINVAL) {
        Error = "cannot read the flags of " + Path + ": " + Reason();
        Ok = false;
      }
    } else if ((Flags & FS_IMMUTABLE_FL) != 0) {
      if (System->SetFlags(File, Flags & ~FS_IMMUTABLE_FL) != 0) {
        Error = "cannot clear the immutable flag of " + Path + ": " + Reason();
        Ok = false;
      } else {
        Cleared = true;
      }
    }
    System->Close(File);
    return Ok;
  }
  void Restore() {
    if (!Cleared) return;
    const int File = System->Open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (File < 0) return;
    if (System->SetFlags(File, Flags) == 0) Cleared = false;
    System->Close(File);
  }
};

Bytes FileBytes(const Variable& Value) {
  Bytes Out(AttributesWordSize);
  for (size_t Index = 0; Index < 4; ++Index) Out[Index] = static_cast<uint8_t>(Value.Attributes >> (8 * Index));
  Out.insert(Out.end(), Value.Data.begin(), Value.Data.end());
  return Out;
}

// One write() of the whole buffer: a short write is a failure.
bool WriteOnce(const StoreSystem& System, int File, const Bytes& Data, const std::string& Path, std::string& Error) {
  const ssize_t Written = System.Write(File, Data.data(), Data.size());
  if (Written < 0) {
    Error = "cannot write " + Path + ": " + Reason();
    return false;
  }
  if (static_cast<size_t>(Written) != Data.size()) {
    Error = "cannot write " + Path + ": only " + std::to_string(Written) + " of " + std::to_string(Data.size()) +
            " bytes were taken";
    return false;
  }
  return true;
}

// All of Data through as many write() calls as it takes, for a plain folder, which has
// no one-write rule: after a short write the next one gives the system's reason (a
// full disk, a file size limit).
bool WriteAll(const StoreSystem& System, int File, const Bytes& Data, const std::string& Path, std::string& Error) {
  for (size_t Done = 0; Done < Data.size();) {
    const ssize_t Written = System.Write(File, Data.data() + Done, Data.size() - Done);
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) {
      Error = "cannot write " + Path + ": " + (Written < 0 ? Reason() : std::string("no byte was taken"));
      return false;
    }
    Done += static_cast<size_t>(Written);
  }
  return true;
}

}  // namespace

bool IsEfivarfsName(std::string_view FileName) {
  if (FileName.size() < GuidTextLength + 2) return false;
  const std::string_view Guid = FileName.substr(FileName.size() - GuidTextLength);
  if (FileName[FileName.size() - GuidTextLength - 1] != '-') return false;
  for (size_t Index = 0; Index < Guid.size(); ++Index) {
    const bool Dash = Index == 8 || Index == 13 || Index == 18 || Index == 23;
    if (Dash ? Guid[Index] != '-' : !IsHexDigit(Guid[Index])) return false;
  }
  return true;
}

bool IsGlobalVariableGuid(std::string_view Guid) {
  if (Guid.size() != GlobalVariableGuidText.size()) return false;
  for (size_t Index = 0; Index < Guid.size(); ++Index) {
    const char C = Guid[Index];
    if ((C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C) != GlobalVariableGuidText[Index]) return false;
  }
  return true;
}

bool ListVariables(const std::string& Directory, std::vector<VariableFile>& Out, std::string& Error) {
  namespace fs = std::filesystem;
  std::error_code Status;
  fs::directory_iterator Walk(Directory, Status);
  if (Status) {
    Error = "cannot read the efivarfs directory " + Directory + ": " + Status.message();
    return false;
  }
  for (; Walk != fs::directory_iterator(); Walk.increment(Status)) {
    const std::string Name = Walk->path().filename().string();
    if (!IsEfivarfsName(Name)) continue;
    Out.push_back({Name.substr(0, Name.size() - GuidTextLength - 1), Name.substr(Name.size() - GuidTextLength),
                   Walk->path().string()});
  }
  if (Status) {
    Error = "cannot read the efivarfs directory " + Directory + ": " + Status.message();
    return false;
  }
  return true;
}

bool ReadFileBytes(const std::string& Path, Bytes& Out, std::string& Error) {
  std::string Data;
  if (!ReadFile(Path, InputKind::RegularFile, MaxVariableFileBytes, Data, Error)) {
    Error = "cannot read " + Error;
    return false;
  }
  Out.assign(Data.begin(), Data.end());
  return true;
}

bool WriteLoadOptionFile(const std::string& Path, const Bytes& Data, std::string& Error) {
  return ReplaceFile(Path, std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()), Error);
}

const StoreSystem& HostStoreSystem() { return Host; }

bool OpenVariableStore(const std::string& Directory, const StoreSystem& System, VariableStore& Store,
                       std::string& Error) {
  long Type = 0;
  if (System.FileSystemType(Directory.c_str(), &Type) != 0) {
    Error = "cannot read the efivarfs directory " + Directory + ": " + Reason();
    return false;
  }
  Store.Directory = Directory;
  Store.Efivarfs = Type == EfivarfsMagic;
  Store.System = &System;
  Store.Files.clear();
  Store.ListError.clear();
  ListVariables(Directory, Store.Files, Store.ListError);
  return true;
}

std::string VariablePath(const VariableStore& Store, std::string_view Name) {
  return Store.Directory + "/" + std::string(Name) + "-" + std::string(GlobalVariableGuidText);
}

namespace {

// The file of Name: the one that exists, whatever the case of its GUID (a folder copied
// from elsewhere may spell it in upper case), or the efivarfs spelling for a new one.
// Two files for one variable are an error: neither is taken over the other. A folder
// that could not be listed has no files here: the open itself reports what is wrong.
bool ResolvePath(const VariableStore& Store, std::string_view Name, std::string& Path, std::string& Error) {
  Path = VariablePath(Store, Name);
  std::vector<std::string> Found;
  for (const VariableFile& File : Store.Files) {
    if (File.Name == Name && IsGlobalVariableGuid(File.Guid)) Found.push_back(File.Path);
  }
  if (Found.size() > 1) {
    Error = std::string(Name) + " is held by " + std::to_string(Found.size()) +
            " files, its GUID spelled in different cases: " + Found[0] + ", " + Found[1];
    return false;
  }
  if (Found.size() == 1) Path = Found[0];
  return true;
}

}  // namespace

bool ReadVariable(const VariableStore& Store, std::string_view Name, std::optional<Variable>& Out, std::string& Error) {
  Out.reset();
  std::string Path;
  if (!ResolvePath(Store, Name, Path, Error)) return false;
  // A link whose target is missing is not a missing variable: boot list shows it as
  // that entry's error, and a change must not replace it unseen.
  struct stat Link {};
  if (::lstat(Path.c_str(), &Link) != 0 && errno == ENOENT) return true;
  // Bounded, and only a regular file: a FIFO or device named like a variable is refused.
  std::string Data;
  if (!ReadFile(Path, InputKind::RegularFile, MaxVariableFileBytes, Data, Error)) {
    Error = "cannot read " + Error;
    return false;
  }
  if (Data.size() < AttributesWordSize) {
    Error = Path + " holds " + Counted(Data.size(), "byte", "bytes") + ", fewer than its 4-byte attributes word";
    return false;
  }
  Variable Value;
  const auto Byte = [&](size_t Index) { return uint32_t{static_cast<uint8_t>(Data[Index])}; };
  Value.Attributes = Byte(0) | Byte(1) << 8 | Byte(2) << 16 | Byte(3) << 24;
  Value.Data.assign(Data.begin() + AttributesWordSize, Data.end());
  Out = std::move(Value);
  return true;
}

namespace {

// WriteVariable and DeleteVariable; Flag tells whether an immutable flag was cleared,
// so that undoing the change can set it again.
bool Write(const VariableStore& Store, std::string_view Name, const Variable& Value, ImmutableFlag& Flag,
           std::string& Error) {
  const StoreSystem& System = *Store.System;
  std::string Path;
  if (!ResolvePath(Store, Name, Path, Error)) return false;
  const Bytes Data = FileBytes(Value);
  Flag = ImmutableFlag{&System, Path};
  if (Store.Efivarfs) {
    if (!Flag.Clear(Error)) return false;
    const int File = System.Open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (File < 0) {
      Error = "cannot write " + Path + ": " + Reason();
      Flag.Restore();
      return false;
    }
    bool Ok = WriteOnce(System, File, Data, Path, Error);
    if (System.Close(File) != 0 && Ok) {
      Error = "cannot write " + Path + ": " + Reason();
      Ok = false;
    }
    if (!Ok) {
      Flag.Restore();
      // A file created for a new variable whose write failed would stay empty.
      if (!Flag.Existed) System.Unlink(Path.c_str());
    }
    return Ok;
  }
  // A plain folder: a temporary file beside the variable, then renamed over it. Its
  // name does not have the efivarfs form, so a listing never takes it for a variable.
  const std::string Temporary = Store.Directory + "/." + std::string(Name) + ".new-" + std::to_string(::getpid());
  const int File = System.Open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (File < 0) {
    Error = "cannot write " + Temporary + ": " + Reason();
    return false;
  }
  bool Ok = WriteAll(System, File, Data, Path, Error);
  if (Ok && System.Sync(File) != 0) {
    Error = "cannot write " + Path + ": " + Reason();
    Ok = false;
  }
  if (System.Close(File) != 0 && Ok) {
    Error = "cannot write " + Path + ": " + Reason();
    Ok = false;
  }
  if (Ok && System.Rename(Temporary.c_str(), Path.c_str()) != 0) {
    Error = "cannot replace " + Path + ": " + Reason();
    Ok = false;
  }
  if (!Ok) System.Unlink(Temporary.c_str());
  return Ok;
}

bool Delete(const VariableStore& Store, std::string_view Name, ImmutableFlag& Flag, std::string& Error) {
  const StoreSystem& System = *Store.System;
  std::string Path;
  if (!ResolvePath(Store, Name, Path, Error)) return false;
  Flag = ImmutableFlag{&System, Path};
  if (Store.Efivarfs && !Flag.Clear(Error)) return false;
  if (System.Unlink(Path.c_str()) != 0) {
    Error = "cannot delete " + Path + ": " + Reason();
    Flag.Restore();
    return false;
  }
  return true;
}

}  // namespace

bool WriteVariable(const VariableStore& Store, std::string_view Name, const Variable& Value, std::string& Error) {
  ImmutableFlag Flag;
  return Write(Store, Name, Value, Flag, Error);
}

bool DeleteVariable(const VariableStore& Store, std::string_view Name, std::string& Error) {
  ImmutableFlag Flag;
  return Delete(Store, Name, Flag, Error);
}

bool ApplyChanges(const VariableStore& Store, const std::vector<VariableChange>& Changes, std::string& Error) {
  std::vector<ImmutableFlag> Flags(Changes.size());
  auto Make = [&](const std::string& Name, const std::optional<Variable>& Value, ImmutableFlag& Flag,
                  std::string& Message) {
    return Value ? Write(Store, Name, *Value, Flag, Message) : Delete(Store, Name, Flag, Message);
  };
  for (size_t Step = 0; Step < Changes.size(); ++Step) {
    std::string Failure;
    if (Make(Changes[Step].Name, Changes[Step].New, Flags[Step], Failure)) continue;
    Error = Changes[Step].Name + ": " + Failure;
    if (Step == 0) {
      Error += "; nothing was changed";
      return false;
    }
    std::string Undone, NotUndone;
    for (size_t Back = Step; Back-- > 0;) {
      const VariableChange& Change = Changes[Back];
      std::string UndoFailure;
      ImmutableFlag Again;
      if (Make(Change.Name, Change.Old, Again, UndoFailure)) {
        // The variable is back: so is the immutable flag the change had cleared.
        if (Change.Old) Flags[Back].Restore();
        Undone += (Undone.empty() ? "" : ", ") + Change.Name;
      } else {
        NotUndone += (NotUndone.empty() ? "" : "; ") + UndoFailure;
      }
    }
    if (!Undone.empty()) Error += "; undone: " + Undone + " restored as they were";
    if (!NotUndone.empty()) Error += "; NOT undone, left as changed: " + NotUndone;
    return false;
  }
  return true;
}

}  // namespace devpath
