#include "tools/devpath/VariableStore.h"

#include <filesystem>

namespace devpath {
namespace {

bool IsHexDigit(char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }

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

}  // namespace devpath
