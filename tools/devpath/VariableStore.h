// The variables of an efivarfs directory (or a plain folder in the same layout): one
// file per variable, named NAME-GUID, holding the 4-byte attributes word and the data.
#pragma once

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

}  // namespace devpath
