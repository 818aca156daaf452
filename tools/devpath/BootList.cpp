#include "tools/devpath/BootList.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "tools/devpath/VariableStore.h"

namespace devpath {
namespace {

constexpr size_t AttributesSize = VariableAttributesSize;

bool IsHexDigit(char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }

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
  if (!Ok || !Current.Error.empty() || !Next.Error.empty() || !Order.Error.empty() || !Timeout.Error.empty()) {
    return false;
  }
  auto Read = [](const std::vector<BootEntry>& Entries) {
    return std::all_of(Entries.begin(), Entries.end(), [](const BootEntry& Entry) { return Entry.Decoded.Ok; });
  };
  return Read(Entries) && std::all_of(Groups.begin(), Groups.end(), [&](const OptionGroup& Group) {
           return Group.Order.Error.empty() && Read(Group.Entries);
         });
}

namespace {

// A whole variable file, which holds at least its attributes word; false with a message.
bool ReadVariableFile(const std::string& File, Bytes& Data, std::string& Error) {
  if (!ReadFileBytes(File, Data, Error)) return false;
  if (Data.size() < AttributesSize) {
    Error =
        "the variable file holds " + Counted(Data.size(), "byte", "bytes") + ", fewer than its 4-byte attributes word";
    return false;
  }
  return true;
}

// A variable of 16-bit numbers after its attributes word.
void ReadNumbers(const std::string& Variable, const std::vector<std::string>& Files, bool One, BootNumbers& Out) {
  if (Files.empty()) return;
  Out.Present = true;
  if (Files.size() > 1) {
    Out.Error = SpelledTwice(Variable, Files);
    return;
  }
  const std::string& File = Files[0];
  Bytes Data;
  if (!ReadVariableFile(File, Data, Out.Error)) return;
  const size_t Size = Data.size() - AttributesSize;
  if (One ? Size != 2 : Size % 2 != 0) {
    Out.Error = "holds " + Counted(Size, "byte", "bytes") + ", " + (One ? "not 2" : "an odd count") +
                (One ? "" : " (the last byte is ignored)");
  }
  if (One && Size != 2) return;
  for (size_t Offset = AttributesSize; Offset + 2 <= Data.size(); Offset += 2) {
    Out.Numbers.push_back(Read16(Data.data() + Offset));
  }
}

// The entries of one kind: those the order names, in its order (each once), then the
// others by number. Options maps a variable name to its file.
void ReadEntries(const std::string& Prefix, const std::string& OrderName, const BootNumbers& Order,
                 std::map<std::string, std::vector<std::string>> Options, bool DisplayOnly, bool AllowShortcuts,
                 std::vector<BootEntry>& Entries, std::vector<std::string>& Warnings) {
  auto AddEntry = [&](const std::string& Name, uint16_t Number, bool InOrder) {
    BootEntry Entry;
    Entry.Number = Number;
    Entry.Name = Name;
    Entry.InBootOrder = InOrder;
    Entry.LowerCaseName = Name != Prefix + BootNumberText(Number);
    Entry.Found = true;
    const auto Found = Options.find(Name);
    Bytes Data;
    if (Found->second.size() > 1) {
      Entry.Decoded.Error = SpelledTwice(Name, Found->second);
    } else if (ReadVariableFile(Found->second[0], Data, Entry.Decoded.Error)) {
      Entry.VariableAttributes = Read32(Data.data());
      Entry.Decoded =
          DecodeLoadOption(Data.data() + AttributesSize, Data.size() - AttributesSize, DisplayOnly, AllowShortcuts);
    }
    Options.erase(Found);
    Entries.push_back(std::move(Entry));
  };
  // One flag per number, so that an order of half a million numbers (a 1 MiB variable)
  // is not searched once per number.
  std::vector<bool> Listed(0x10000, false);
  for (const uint16_t Number : Order.Numbers) {
    const std::string Name = Prefix + BootNumberText(Number);
    if (Listed[Number]) {
      Warnings.push_back(OrderName + " names " + Name + " more than once (listed at its first place)");
      continue;
    }
    Listed[Number] = true;
    if (Options.count(Name) == 0) {
      Warnings.push_back(OrderName + " names " + Name + ", which has no variable");
      continue;
    }
    AddEntry(Name, Number, true);
  }
  // The rest by number; a name with lower-case hex digits after the one in upper case.
  std::vector<std::pair<uint16_t, std::string>> Rest;
  for (const auto& [Name, File] : Options) {
    Rest.emplace_back(static_cast<uint16_t>(std::stoul(Name.substr(Prefix.size()), nullptr, 16)), Name);
  }
  std::sort(Rest.begin(), Rest.end());
  for (const auto& [Number, Name] : Rest) AddEntry(Name, Number, false);
}

}  // namespace

BootList ReadBootList(const std::string& Directory, bool DisplayOnly, bool AllowShortcuts, unsigned Kinds) {
  BootList List;
  List.Directory = Directory;
  List.Kinds = Kinds;
  std::vector<VariableFile> Files;
  if (!ListVariables(Directory, Files, List.Error)) return List;
  List.Ok = true;
  // Variable name -> its files: one, but for a GUID spelled in two cases.
  std::map<std::string, std::vector<std::string>> Paths;
  for (const VariableFile& File : Files) {
    if (IsGlobalVariableGuid(File.Guid)) Paths[File.Name].push_back(File.Path);
  }
  auto PathOf = [&](const std::string& Name) {
    const auto Found = Paths.find(Name);
    return Found == Paths.end() ? std::vector<std::string>() : Found->second;
  };
  // The load options of one kind: PREFIX and four hex digits, either case.
  auto OptionsOf = [&](const std::string& Prefix) {
    std::map<std::string, std::vector<std::string>> Options;
    for (const auto& [Name, Path] : Paths) {
      if (Name.size() == Prefix.size() + 4 && Name.compare(0, Prefix.size(), Prefix) == 0 &&
          std::all_of(Name.begin() + static_cast<std::ptrdiff_t>(Prefix.size()), Name.end(), IsHexDigit)) {
        Options[Name] = Path;
      }
    }
    return Options;
  };
  if ((Kinds & ListBoot) != 0) {
    ReadNumbers("BootCurrent", PathOf("BootCurrent"), true, List.Current);
    ReadNumbers("BootNext", PathOf("BootNext"), true, List.Next);
    ReadNumbers("BootOrder", PathOf("BootOrder"), false, List.Order);
    ReadNumbers("Timeout", PathOf("Timeout"), true, List.Timeout);
    const std::map<std::string, std::vector<std::string>> Options = OptionsOf("Boot");
    ReadEntries("Boot", "BootOrder", List.Order, Options, DisplayOnly, AllowShortcuts, List.Entries, List.Warnings);
    if (List.Next.Error.empty() && List.Next.Numbers.size() == 1 &&
        Options.count(BootName(List.Next.Numbers[0])) == 0) {
      List.Warnings.push_back("BootNext names " + BootName(List.Next.Numbers[0]) + ", which has no variable");
    }
  }
  struct Kind {
    unsigned Bit;
    const char* Prefix;
    const char* OrderName;
  };
  for (const Kind& Other : {Kind{ListDriver, "Driver", "DriverOrder"}, Kind{ListSysPrep, "SysPrep", "SysPrepOrder"},
                            Kind{ListPlatformRecovery, "PlatformRecovery", ""}}) {
    if ((Kinds & Other.Bit) == 0) continue;
    OptionGroup Group;
    Group.Prefix = Other.Prefix;
    Group.OrderName = Other.OrderName;
    if (!Group.OrderName.empty()) ReadNumbers(Group.OrderName, PathOf(Group.OrderName), false, Group.Order);
    ReadEntries(Group.Prefix, Group.OrderName, Group.Order, OptionsOf(Group.Prefix), DisplayOnly, AllowShortcuts,
                Group.Entries, List.Warnings);
    // Platform recovery options have no order variable: the firmware tries them by number.
    if (Group.OrderName.empty()) {
      for (BootEntry& Entry : Group.Entries) Entry.InBootOrder = true;
    }
    List.Groups.push_back(std::move(Group));
  }
  return List;
}

}  // namespace devpath
