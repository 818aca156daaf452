#include "tools/devpath/BootList.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "tools/devpath/VariableStore.h"

namespace devpath {
namespace {

constexpr size_t AttributesSize = VariableAttributesSize;

bool IsUpperHexDigit(char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'); }

bool EqualsIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t Index = 0; Index < A.size(); ++Index) {
    auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
    if (Lower(A[Index]) != Lower(B[Index])) return false;
  }
  return true;
}

// One variable under more than one file name: the GUID of a copied folder spelled in
// two cases. Neither file is taken over the other; the variable is an error naming both.
std::string SpelledTwice(const std::string& Variable, std::vector<std::string> Files) {
  std::sort(Files.begin(), Files.end());
  std::string Message = Variable + " is held by " + std::to_string(Files.size()) + " files, its GUID spelled in different cases:";
  for (size_t Index = 0; Index < Files.size(); ++Index) Message += (Index == 0 ? " " : ", ") + Files[Index];
  return Message;
}

}  // namespace

std::string BootNumberText(uint16_t Number) {
  char Text[5];
  std::snprintf(Text, sizeof(Text), "%04X", unsigned{Number});
  return Text;
}

std::string BootName(uint16_t Number) { return "Boot" + BootNumberText(Number); }

bool BootList::AllRead() const {
  if (!Ok || !Current.Error.empty() || !Next.Error.empty() || !Order.Error.empty()) return false;
  return std::all_of(Entries.begin(), Entries.end(), [](const BootEntry& Entry) { return Entry.Decoded.Ok; });
}

BootList ReadBootList(const std::string& Directory, bool DisplayOnly, bool AllowShortcuts) {
  BootList List;
  List.Directory = Directory;
  std::vector<VariableFile> Files;
  if (!ListVariables(Directory, Files, List.Error)) return List;
  std::map<uint16_t, std::vector<std::string>> Options;  // number -> its files (one but for a fault)
  std::vector<std::string> CurrentFiles, NextFiles, OrderFiles;
  for (const VariableFile& File : Files) {
    if (!EqualsIgnoringCase(File.Guid, GlobalVariableGuidText)) continue;
    const std::string& Variable = File.Name;
    const std::string& Path = File.Path;
    if (Variable == "BootCurrent") {
      CurrentFiles.push_back(Path);
    } else if (Variable == "BootNext") {
      NextFiles.push_back(Path);
    } else if (Variable == "BootOrder") {
      OrderFiles.push_back(Path);
    } else if (Variable.size() == 8 && Variable.compare(0, 4, "Boot") == 0 &&
               std::all_of(Variable.begin() + 4, Variable.end(), IsUpperHexDigit)) {
      Options[static_cast<uint16_t>(std::stoul(Variable.substr(4), nullptr, 16))].push_back(Path);
    }
  }
  List.Ok = true;

  // A variable of 16-bit numbers after its attributes word.
  auto ReadNumbers = [](const char* Variable, const std::vector<std::string>& Files, bool One, BootNumbers& Out) {
    if (Files.empty()) return;
    Out.Present = true;
    if (Files.size() > 1) {
      Out.Error = SpelledTwice(Variable, Files);
      return;
    }
    const std::string& File = Files[0];
    Bytes Data;
    if (!ReadFileBytes(File, Data, Out.Error)) return;
    if (Data.size() < AttributesSize) {
      Out.Error =
          "the variable file holds " + Counted(Data.size(), "byte", "bytes") + ", fewer than its 4-byte attributes word";
      return;
    }
    const size_t Size = Data.size() - AttributesSize;
    if (One ? Size != 2 : Size % 2 != 0) {
      Out.Error = "holds " + Counted(Size, "byte", "bytes") + ", " + (One ? "not 2" : "an odd count") +
                  (One ? "" : " (the last byte is ignored)");
    }
    if (One && Size != 2) return;
    for (size_t Offset = AttributesSize; Offset + 2 <= Data.size(); Offset += 2) {
      Out.Numbers.push_back(Read16(Data.data() + Offset));
    }
  };
  ReadNumbers("BootCurrent", CurrentFiles, true, List.Current);
  ReadNumbers("BootNext", NextFiles, true, List.Next);
  ReadNumbers("BootOrder", OrderFiles, false, List.Order);

  auto AddEntry = [&](uint16_t Number, bool InBootOrder) {
    BootEntry Entry;
    Entry.Number = Number;
    Entry.InBootOrder = InBootOrder;
    const auto Found = Options.find(Number);
    if (Found == Options.end()) {
      Entry.Decoded.Error = "no " + BootName(Number) + " variable, though BootOrder lists it";
      List.Entries.push_back(std::move(Entry));
      return;
    }
    Entry.Found = true;
    Bytes Data;
    if (Found->second.size() > 1) {
      Entry.Decoded.Error = SpelledTwice(BootName(Number), Found->second);
    } else if (!ReadFileBytes(Found->second[0], Data, Entry.Decoded.Error)) {
      // the message says why
    } else if (Data.size() < AttributesSize) {
      Entry.Decoded.Error =
          "the variable file holds " + Counted(Data.size(), "byte", "bytes") + ", fewer than its 4-byte attributes word";
    } else {
      Entry.VariableAttributes = Read32(Data.data());
      Entry.Decoded =
          DecodeLoadOption(Data.data() + AttributesSize, Data.size() - AttributesSize, DisplayOnly, AllowShortcuts);
    }
    Options.erase(Found);
    List.Entries.push_back(std::move(Entry));
  };
  std::vector<uint16_t> Listed;
  for (const uint16_t Number : List.Order.Numbers) {
    if (std::find(Listed.begin(), Listed.end(), Number) != Listed.end()) continue;
    Listed.push_back(Number);
    AddEntry(Number, true);
  }
  while (!Options.empty()) AddEntry(Options.begin()->first, false);
  return List;
}

}  // namespace devpath
