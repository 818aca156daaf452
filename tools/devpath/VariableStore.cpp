#include "tools/devpath/VariableStore.h"

#include <sys/vfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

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
  std::ifstream File(Path, std::ios::binary);
  if (!File) {
    Error = "cannot read " + Path + ": " + std::strerror(errno);
    return false;
  }
  Out.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
  if (File.bad()) {
    Error = "cannot read " + Path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool WriteLoadOptionFile(const std::string& Path, const Bytes& Data, std::string& Error) {
  namespace fs = std::filesystem;
  fs::path Parent = fs::path(Path).parent_path();
  if (Parent.empty()) Parent = ".";
  struct statfs FileSystem {};
  if (statfs(Parent.c_str(), &FileSystem) == 0 && static_cast<long>(FileSystem.f_type) == EfivarfsMagic) {
    Error = "refusing to write " + Path + ": it is on efivarfs, and devpath never writes boot variables";
    return false;
  }
  std::ofstream File(Path, std::ios::binary | std::ios::trunc);
  if (File) File.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
  if (!File || !File.flush()) {
    Error = "cannot write " + Path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace devpath
