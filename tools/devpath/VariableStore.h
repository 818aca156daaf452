// The variables of an efivarfs directory (or a plain folder in the same layout): one
// file per variable, named NAME-GUID, holding the 4-byte attributes word and the data.
//
// Changes follow what efivarfs needs:
//   - each efivarfs variable file is written with one write() call (efivarfs takes the whole
//     variable from a single write; a second write would be a new variable write);
//   - efivarfs may mark a variable file immutable: the flag is cleared just before the
//     file is changed or removed, and set again when the change fails;
//   - in a plain folder a file is replaced atomically (a temporary file in the same
//     folder, synced, then renamed over the old one).
// A set of changes (ApplyChanges) is undone in reverse when a later step fails.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devpath/FileIo.h"
#include "tools/devpath/TextCodec.h"

namespace devpath {

// The global-variable GUID 8BE4DF61-93CA-11D2-AA0D-00E098032B8C as efivarfs writes it.
inline constexpr std::string_view GlobalVariableGuidText = "8be4df61-93ca-11d2-aa0d-00e098032b8c";
inline constexpr std::string_view DefaultEfivarsDirectory = "/sys/firmware/efi/efivars";
inline constexpr long EfivarfsMagic = EfivarfsType;  // statfs f_type of efivarfs
inline constexpr size_t GuidTextLength = 36;

// Whether a file name has the efivarfs form NAME-xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx.
bool IsEfivarfsName(std::string_view FileName);

// Whether a file name's GUID is the global-variable GUID, in either case: a folder
// copied from elsewhere may spell it in upper case.
bool IsGlobalVariableGuid(std::string_view Guid);

// One variable file of a directory: its name split at the GUID.
struct VariableFile {
  std::string Name;  // "BootOrder"
  std::string Guid;  // as the file name spells it
  std::string Path;  // the file
};

// The files of Directory whose names have the efivarfs form, in directory order.
// False with a message when the directory cannot be read.
bool ListVariables(const std::string& Directory, std::vector<VariableFile>& Out, std::string& Error);

// Reads a whole variable file: a regular file (opened without blocking) of at most
// MaxVariableFileBytes. False with a message naming the file and the reason.
bool ReadFileBytes(const std::string& Path, Bytes& Out, std::string& Error);

// Replaces Path by Data as ReplaceFile does, refusing a target on efivarfs. Fails with a message.
bool WriteLoadOptionFile(const std::string& Path, const Bytes& Data, std::string& Error);

// The system calls the store makes to change variables (reads go through ReadFile), in
// a table so that tests can stand in for efivarfs (its magic number, the immutable flag,
// a write that fails).
struct StoreSystem {
  int (*Open)(const char* Path, int Flags, mode_t Mode);
  ssize_t (*Write)(int File, const void* Data, size_t Size);
  int (*Sync)(int File);
  int (*Close)(int File);
  int (*FileSystemType)(const char* Path, long* Type);  // statfs() f_type
  int (*GetFlags)(int File, int* Flags);                // FS_IOC_GETFLAGS
  int (*SetFlags)(int File, int Flags);                 // FS_IOC_SETFLAGS
  int (*Rename)(const char* From, const char* To);
  int (*Unlink)(const char* Path);
};

// The real system calls.
const StoreSystem& HostStoreSystem();

// The attributes of the variables the boot commands create: non-volatile, boot-service
// and runtime access.
inline constexpr uint32_t NewVariableAttributes = 0x00000007;

struct Variable {
  uint32_t Attributes = 0;
  Bytes Data;  // without the attributes word
  bool operator==(const Variable& Other) const { return Attributes == Other.Attributes && Data == Other.Data; }
};

// A variable directory and how to change it. Variables are named without their GUID:
// every variable of the store has the global-variable GUID.
struct VariableStore {
  std::string Directory;
  bool Efivarfs = false;
  const StoreSystem* System = nullptr;
  // The variable files as the directory was listed once, when it was opened (ListError
  // empty), so that a command finds each variable's file without reading the folder again.
  std::vector<VariableFile> Files;
  std::string ListError;
};

// Opens Directory (without writing anything); it is efivarfs when its file system
// says so. A directory that cannot be listed still opens, with ListError set.
bool OpenVariableStore(const std::string& Directory, const StoreSystem& System, VariableStore& Store,
                       std::string& Error);

// The file of Name in the store.
std::string VariablePath(const VariableStore& Store, std::string_view Name);

// Reads Name: Out is empty when the variable does not exist. False with a message when
// it exists but cannot be read, or holds fewer than the 4 bytes of its attributes.
bool ReadVariable(const VariableStore& Store, std::string_view Name, std::optional<Variable>& Out, std::string& Error);

// Writes (creates or replaces) Name, and removes it. False with a message, the
// variable as it was.
bool WriteVariable(const VariableStore& Store, std::string_view Name, const Variable& Value, std::string& Error);
bool DeleteVariable(const VariableStore& Store, std::string_view Name, std::string& Error);

// One step of a command: the variable before and after (empty: no variable).
struct VariableChange {
  std::string Name;
  std::optional<Variable> Old;
  std::optional<Variable> New;
};

// Makes the changes in order. When one fails, those already made are undone in
// reverse order; the message names the step that failed and what was undone (or what
// could not be, with the variable left as it is).
bool ApplyChanges(const VariableStore& Store, const std::vector<VariableChange>& Changes, std::string& Error);

}  // namespace devpath
