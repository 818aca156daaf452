#include "tools/devpath/LoadOption.h"

#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>

#include "tools/devpath/CommandLine.h"
#include "tools/devpath/PathText.h"

namespace devpath {
namespace {

constexpr size_t AttributesSize = 4;
constexpr size_t FixedSize = 6;  // Attributes and FilePathListLength
constexpr size_t NodeHeaderSize = 4;
constexpr size_t MaxPathListLength = 0xFFFF;
constexpr uint8_t EndType = 0x7F;
constexpr uint8_t EndEntireSubType = 0xFF;
constexpr long EfivarfsMagic = 0xde5e81e4;  // statfs f_type of efivarfs
constexpr size_t GuidTextLength = 36;

constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

uint16_t Read16(const uint8_t* At) { return static_cast<uint16_t>(At[0] | (At[1] << 8)); }
uint32_t Read32(const uint8_t* At) {
  return uint32_t{At[0]} | uint32_t{At[1]} << 8 | uint32_t{At[2]} << 16 | uint32_t{At[3]} << 24;
}

void Put16(Bytes& Out, uint32_t Value) {
  Out.push_back(static_cast<uint8_t>(Value));
  Out.push_back(static_cast<uint8_t>(Value >> 8));
}

std::string Hex2(uint8_t Value) { return "0x" + HexOf(&Value, 1); }

std::string Hex32(uint32_t Value) {
  char Text[11];
  std::snprintf(Text, sizeof(Text), "0x%08x", Value);
  return Text;
}

std::string Number4(uint16_t Number) {
  char Text[5];
  std::snprintf(Text, sizeof(Text), "%04X", unsigned{Number});
  return Text;
}

bool IsHexDigit(char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }
bool IsUpperHexDigit(char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'); }

bool EqualsIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t Index = 0; Index < A.size(); ++Index) {
    auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
    if (Lower(A[Index]) != Lower(B[Index])) return false;
  }
  return true;
}

// Text for one tab-separated field or line: control characters (tab and line ends
// among them) are written as \uXXXX so that one entry stays one line.
std::string DisplayText(std::u16string_view Text) {
  std::u16string Shown;
  Shown.reserve(Text.size());
  for (const char16_t Unit : Text) {
    if (Unit < 0x20 || Unit == 0x7F) {
      char Escape[7];
      std::snprintf(Escape, sizeof(Escape), "\\u%04x", unsigned{Unit});
      Shown.append(Escape, Escape + 6);
    } else {
      Shown.push_back(Unit);
    }
  }
  return Ucs2ToUtf8(Shown);
}

// A JSON string: printable ASCII as it is, every other UCS-2 code unit as \uXXXX, so the
// output is ASCII and keeps every code unit (surrogate pairs read back as one character).
std::string JsonString(std::u16string_view Text) {
  std::string Out = "\"";
  for (const char16_t Unit : Text) {
    if (Unit == u'"' || Unit == u'\\') {
      Out.push_back('\\');
      Out.push_back(static_cast<char>(Unit));
    } else if (Unit >= 0x20 && Unit < 0x7F) {
      Out.push_back(static_cast<char>(Unit));
    } else {
      char Escape[7];
      std::snprintf(Escape, sizeof(Escape), "\\u%04x", unsigned{Unit});
      Out += Escape;
    }
  }
  return Out + "\"";
}

// Messages and file names are UTF-8, or bytes that are not (a file name may be any
// bytes): those become U+FFFD.
std::string JsonString(std::string_view Utf8) {
  std::u16string Text;
  std::string Error;
  if (!Utf8ToUcs2(Utf8, Supplementary::AsSurrogatePair, Text, Error)) {
    Text.clear();
    for (const char C : Utf8) Text.push_back(static_cast<unsigned char>(C) < 0x80 ? char16_t(C) : u'\uFFFD');
  }
  return JsonString(std::u16string_view(Text));
}

std::string JsonBool(bool Value) { return Value ? "true" : "false"; }

std::string AttributeWords(uint32_t Attributes) {
  std::string Words = (Attributes & LoadOptionActive) != 0 ? "active" : "inactive";
  if ((Attributes & LoadOptionForceReconnect) != 0) Words += ", force-reconnect";
  if ((Attributes & LoadOptionHidden) != 0) Words += ", hidden";
  const uint32_t Category = Attributes & LoadOptionCategoryMask;
  if (Category == LoadOptionCategoryApp) {
    Words += ", category app";
  } else if (Category != 0) {
    Words += ", category " + Hex32(Category);
  }
  return Words;
}

// Reads a whole file; false with a message.
bool ReadFile(const std::string& Path, Bytes& Out, std::string& Error) {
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

}  // namespace

DecodedLoadOption DecodeLoadOption(const uint8_t* Data, size_t Size, bool DisplayOnly, bool AllowShortcuts) {
  DecodedLoadOption Result;
  LoadOption& Option = Result.Option;
  if (Size < FixedSize) {
    Result.Error = "truncated: " + std::to_string(Size) +
                   " bytes, a load option needs at least 6 (Attributes and FilePathListLength)";
    return Result;
  }
  Option.Attributes = Read32(Data);
  const size_t ListLength = Read16(Data + 4);
  size_t Offset = FixedSize;
  bool Terminated = false;
  while (Size - Offset >= 2) {
    const char16_t Unit = Read16(Data + Offset);
    Offset += 2;
    if (Unit == 0) {
      Terminated = true;
      break;
    }
    Option.Description.push_back(Unit);
  }
  if (!Terminated) {
    Result.Error =
        "the description has no NUL: the option ends at byte " + std::to_string(Size) + " inside it (from offset 6)";
    return Result;
  }
  const size_t ListStart = Offset;
  const size_t Left = Size - ListStart;
  if (ListLength == 0) {
    Result.Error = "FilePathListLength is 0: the option has no device path";
    return Result;
  }
  if (ListLength > Left) {
    Result.Error = "FilePathListLength " + std::to_string(ListLength) +
                   " runs past the end of the option: the device path list starts at offset " +
                   std::to_string(ListStart) + " and only " + std::to_string(Left) + " bytes follow";
    return Result;
  }
  const size_t ListEnd = ListStart + ListLength;
  size_t PathStart = ListStart;
  for (Offset = ListStart; Offset < ListEnd;) {
    const std::string Where = "node at offset " + std::to_string(Offset);
    const size_t Room = ListEnd - Offset;
    if (Room < NodeHeaderSize) {
      Result.Error =
          Where + ": only " + std::to_string(Room) + " bytes of the device path list are left, a node header needs 4";
      return Result;
    }
    const uint8_t Type = Data[Offset];
    const uint8_t SubType = Data[Offset + 1];
    const size_t Length = Read16(Data + Offset + 2);
    const std::string Kind = " (type " + Hex2(Type) + ", sub-type " + Hex2(SubType) + ")";
    if (Length < NodeHeaderSize) {
      Result.Error = Where + Kind + ": Length " + std::to_string(Length) + " is below 4";
      return Result;
    }
    if (Length > Room) {
      Result.Error = Where + Kind + ": Length " + std::to_string(Length) +
                     " runs past the end of the device path list (" + std::to_string(Room) +
                     " bytes left of FilePathListLength " + std::to_string(ListLength) + ")";
      return Result;
    }
    Offset += Length;
    if (Type == EndType && SubType == EndEntireSubType) {
      if (Length != NodeHeaderSize) {
        Result.Error = Where + ": the end node has Length " + std::to_string(Length) + ", not 4";
        return Result;
      }
      Option.Paths.emplace_back(Data + PathStart, Data + Offset);
      PathStart = Offset;
    }
  }
  if (PathStart != ListEnd) {
    Result.Error = "the device path list ends without an end node (device path " +
                   std::to_string(Option.Paths.size() + 1) + " starts at offset " + std::to_string(PathStart) +
                   ", the list ends at " + std::to_string(ListEnd) + ")";
    return Result;
  }
  Option.OptionalData.assign(Data + ListEnd, Data + Size);
  for (size_t Index = 0; Index < Option.Paths.size(); ++Index) {
    const DecodeResult Path = DecodePath(Option.Paths[Index], DisplayOnly, AllowShortcuts);
    if (!Path.Ok) {  // the walk above checked the structure; kept for any further rule of DecodePath
      Result.Error = "device path " + std::to_string(Index + 1) + ": " + Path.Error;
      return Result;
    }
    Result.PathTexts.push_back(Path.Text);
  }
  Result.Ok = true;
  return Result;
}

bool EncodeLoadOption(const LoadOption& Option, Bytes& Out, std::string& Error) {
  size_t ListLength = 0;
  for (const Bytes& Path : Option.Paths) ListLength += Path.size();
  if (ListLength > MaxPathListLength) {
    Error = "the device path list of " + std::to_string(ListLength) +
            " bytes does not fit FilePathListLength (at most 65535)";
    return false;
  }
  if (Option.Description.find(u'\0') != std::u16string::npos) {
    Error = "the description holds a NUL";
    return false;
  }
  Out.clear();
  Put16(Out, Option.Attributes);
  Put16(Out, Option.Attributes >> 16);
  Put16(Out, static_cast<uint32_t>(ListLength));
  for (const char16_t Unit : Option.Description) Put16(Out, Unit);
  Put16(Out, 0);
  for (const Bytes& Path : Option.Paths) Out.insert(Out.end(), Path.begin(), Path.end());
  Out.insert(Out.end(), Option.OptionalData.begin(), Option.OptionalData.end());
  return true;
}

bool MakeLoadOption(std::u16string_view Description, const std::vector<std::u16string>& PathTexts,
                    const Bytes& OptionalData, bool Active, Bytes& Out, std::string& Error) {
  if (PathTexts.empty()) {
    Error = "a load option needs at least one device path";
    return false;
  }
  LoadOption Option;
  Option.Attributes = Active ? LoadOptionActive : 0;
  Option.Description = Description;
  Option.OptionalData = OptionalData;
  for (size_t Index = 0; Index < PathTexts.size(); ++Index) {
    EncodeResult Path = EncodePath(PathTexts[Index]);
    if (!Path.Ok) {
      Error = "path " + std::to_string(Index + 1) + ": " + Path.Error;
      return false;
    }
    Option.Paths.push_back(std::move(Path.Path));
  }
  return EncodeLoadOption(Option, Out, Error);
}

std::optional<std::u16string> OptionalDataText(const Bytes& Data) {
  if (Data.size() < 2 || Data.size() % 2 != 0) return std::nullopt;
  std::u16string Text;
  for (size_t Offset = 0; Offset < Data.size(); Offset += 2) {
    const char16_t Unit = Read16(Data.data() + Offset);
    if (Unit == 0 && Offset + 2 == Data.size() && !Text.empty()) break;
    if (Unit < 0x20 || Unit > 0x7E) return std::nullopt;
    Text.push_back(Unit);
  }
  return Text;
}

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

ShownLoadOption ShowLoadOption(const Bytes& File, std::string_view FileName, PrefixMode Mode, bool DisplayOnly,
                               bool AllowShortcuts) {
  ShownLoadOption Shown;
  auto WithPrefix = [&](std::string Reason) {
    Shown.HasPrefix = true;
    Shown.PrefixReason = std::move(Reason);
    if (File.size() < AttributesSize) {
      Shown.Decoded.Error = "the file holds " + std::to_string(File.size()) +
                            " bytes, fewer than the 4-byte attributes word of a variable";
      return;
    }
    Shown.VariableAttributes = Read32(File.data());
    Shown.Decoded =
        DecodeLoadOption(File.data() + AttributesSize, File.size() - AttributesSize, DisplayOnly, AllowShortcuts);
  };
  const std::string_view BaseName = FileName.substr(FileName.find_last_of('/') + 1);
  if (Mode == PrefixMode::Present) {
    WithPrefix("asked for");
    return Shown;
  }
  if (Mode == PrefixMode::Detect && IsEfivarfsName(BaseName)) {
    WithPrefix("the file is named like an efivarfs variable");
    return Shown;
  }
  Shown.Decoded = DecodeLoadOption(File, DisplayOnly, AllowShortcuts);
  Shown.PrefixReason = Mode == PrefixMode::Absent ? "asked for" : "the file reads as a load option from its first byte";
  if (Shown.Decoded.Ok || Mode == PrefixMode::Absent || File.size() < AttributesSize) return Shown;
  DecodedLoadOption After =
      DecodeLoadOption(File.data() + AttributesSize, File.size() - AttributesSize, DisplayOnly, AllowShortcuts);
  if (After.Ok) {
    Shown.Decoded = std::move(After);
    Shown.HasPrefix = true;
    Shown.VariableAttributes = Read32(File.data());
    Shown.PrefixReason = "the bytes after the first word read as a load option";
  } else {
    Shown.PrefixReason = "neither the whole file nor the bytes after a first word read as a load option";
    Shown.Decoded.Error += " (nor after a 4-byte attributes word)";
  }
  return Shown;
}

std::string BootName(uint16_t Number) { return "Boot" + Number4(Number); }

bool BootList::AllRead() const {
  if (!Ok || !Current.Error.empty() || !Next.Error.empty() || !Order.Error.empty()) return false;
  return std::all_of(Entries.begin(), Entries.end(), [](const BootEntry& Entry) { return Entry.Decoded.Ok; });
}

BootList ReadBootList(const std::string& Directory, bool DisplayOnly, bool AllowShortcuts) {
  namespace fs = std::filesystem;
  BootList List;
  List.Directory = Directory;
  std::error_code Status;
  fs::directory_iterator Walk(Directory, Status);
  if (Status) {
    List.Error = "cannot read the efivarfs directory " + Directory + ": " + Status.message();
    return List;
  }
  std::map<uint16_t, std::string> Options;  // number -> file
  std::string CurrentFile, NextFile, OrderFile;
  for (; Walk != fs::directory_iterator(); Walk.increment(Status)) {
    const std::string Name = Walk->path().filename().string();
    if (Name.size() < GuidTextLength + 2 || Name[Name.size() - GuidTextLength - 1] != '-' ||
        !EqualsIgnoringCase(std::string_view(Name).substr(Name.size() - GuidTextLength), GlobalVariableGuidText)) {
      continue;
    }
    const std::string Variable = Name.substr(0, Name.size() - GuidTextLength - 1);
    const std::string Path = Walk->path().string();
    if (Variable == "BootCurrent") {
      CurrentFile = Path;
    } else if (Variable == "BootNext") {
      NextFile = Path;
    } else if (Variable == "BootOrder") {
      OrderFile = Path;
    } else if (Variable.size() == 8 && Variable.compare(0, 4, "Boot") == 0 &&
               std::all_of(Variable.begin() + 4, Variable.end(), IsUpperHexDigit)) {
      Options[static_cast<uint16_t>(std::stoul(Variable.substr(4), nullptr, 16))] = Path;
    }
  }
  if (Status) {
    List.Error = "cannot read the efivarfs directory " + Directory + ": " + Status.message();
    return List;
  }
  List.Ok = true;

  // A variable of 16-bit numbers after its attributes word.
  auto ReadNumbers = [](const std::string& File, bool One, BootNumbers& Out) {
    if (File.empty()) return;
    Out.Present = true;
    Bytes Data;
    if (!ReadFile(File, Data, Out.Error)) return;
    if (Data.size() < AttributesSize) {
      Out.Error =
          "the variable file holds " + std::to_string(Data.size()) + " bytes, fewer than its 4-byte attributes word";
      return;
    }
    const size_t Size = Data.size() - AttributesSize;
    if (One ? Size != 2 : Size % 2 != 0) {
      Out.Error = "holds " + std::to_string(Size) + " bytes, " + (One ? "not 2" : "an odd count") +
                  (One ? "" : " (the last byte is ignored)");
    }
    if (One && Size != 2) return;
    for (size_t Offset = AttributesSize; Offset + 2 <= Data.size(); Offset += 2) {
      Out.Numbers.push_back(Read16(Data.data() + Offset));
    }
  };
  ReadNumbers(CurrentFile, true, List.Current);
  ReadNumbers(NextFile, true, List.Next);
  ReadNumbers(OrderFile, false, List.Order);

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
    if (!ReadFile(Found->second, Data, Entry.Decoded.Error)) {
      // the message says why
    } else if (Data.size() < AttributesSize) {
      Entry.Decoded.Error =
          "the variable file holds " + std::to_string(Data.size()) + " bytes, fewer than its 4-byte attributes word";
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

namespace {

bool Holds(const BootNumbers& Numbers, uint16_t Number) {
  return Numbers.Error.empty() && Numbers.Numbers.size() == 1 && Numbers.Numbers[0] == Number;
}

std::string NumbersText(const BootNumbers& Numbers) {
  std::string Text;
  for (const uint16_t Number : Numbers.Numbers) Text += (Text.empty() ? "" : ",") + Number4(Number);
  if (!Numbers.Error.empty()) return (Text.empty() ? "" : Text + " ") + "error: " + Numbers.Error;
  if (!Numbers.Present) return "none";
  return Text.empty() ? "empty" : Text;
}

std::string NumbersJson(const BootNumbers& Numbers, bool One) {
  if (!Numbers.Present || (One && Numbers.Numbers.empty())) return "null";
  if (One) return "\"" + Number4(Numbers.Numbers[0]) + "\"";
  std::string Text = "[";
  for (const uint16_t Number : Numbers.Numbers) Text += (Text.size() == 1 ? "\"" : ",\"") + Number4(Number) + "\"";
  return Text + "]";
}

std::string OptionalDataField(const Bytes& Data) {
  if (const std::optional<std::u16string> Text = OptionalDataText(Data)) return "\"" + DisplayText(*Text) + "\"";
  return HexOf(Data);
}

// The JSON members of a decoded option, without braces.
std::string OptionJsonMembers(const DecodedLoadOption& Decoded) {
  const LoadOption& Option = Decoded.Option;
  std::string Out = "\"attributes\":" + std::to_string(Option.Attributes) +
                    ",\"active\":" + JsonBool((Option.Attributes & LoadOptionActive) != 0) +
                    ",\"hidden\":" + JsonBool((Option.Attributes & LoadOptionHidden) != 0) +
                    ",\"description\":" + JsonString(std::u16string_view(Option.Description)) + ",\"paths\":[";
  for (size_t Index = 0; Index < Decoded.PathTexts.size(); ++Index) {
    Out += (Index == 0 ? "" : ",") + JsonString(std::u16string_view(Decoded.PathTexts[Index]));
  }
  const std::optional<std::u16string> Text = OptionalDataText(Option.OptionalData);
  Out += "],\"optionalData\":\"" + HexOf(Option.OptionalData) +
         "\",\"optionalDataText\":" + (Text ? JsonString(std::u16string_view(*Text)) : std::string("null"));
  return Out;
}

}  // namespace

std::string BootListText(const BootList& List) {
  if (!List.Ok) return "error: " + List.Error + "\n";
  std::string Out = "BootCurrent: " + NumbersText(List.Current) + "\n";
  Out += "BootNext: " + NumbersText(List.Next) + "\n";
  Out += "BootOrder: " + NumbersText(List.Order) + "\n";
  for (const BootEntry& Entry : List.Entries) {
    Out += BootName(Entry.Number) + "\t";
    const DecodedLoadOption& Decoded = Entry.Decoded;
    if (!Decoded.Ok) {
      Out += "error\t" + Decoded.Error + "\n";
      continue;
    }
    const uint32_t Attributes = Decoded.Option.Attributes;
    Out += (Attributes & LoadOptionActive) != 0 ? "active" : "inactive";
    if ((Attributes & LoadOptionHidden) != 0) Out += ",hidden";
    if (Holds(List.Current, Entry.Number)) Out += ",current";
    if (Holds(List.Next, Entry.Number)) Out += ",next";
    if (!Entry.InBootOrder) Out += ",unordered";
    Out += "\t" + DisplayText(Decoded.Option.Description) + "\t";
    for (size_t Index = 0; Index < Decoded.PathTexts.size(); ++Index) {
      Out += (Index == 0 ? "" : " | ") + DisplayText(Decoded.PathTexts[Index]);
    }
    Out += "\t" + OptionalDataField(Decoded.Option.OptionalData) + "\n";
  }
  return Out;
}

std::string BootListJson(const BootList& List) {
  std::string Out = "{\n  \"efivars\": " + JsonString(List.Directory) + ",\n";
  if (!List.Ok) return Out + "  \"error\": " + JsonString(List.Error) + "\n}\n";
  Out += "  \"bootCurrent\": " + NumbersJson(List.Current, true) + ",\n";
  Out += "  \"bootNext\": " + NumbersJson(List.Next, true) + ",\n";
  Out += "  \"bootOrder\": " + NumbersJson(List.Order, false) + ",\n";
  Out += "  \"errors\": [";
  bool First = true;
  for (const auto& [Name, Numbers] : {std::pair<const char*, const BootNumbers*>{"BootCurrent", &List.Current},
                                      {"BootNext", &List.Next},
                                      {"BootOrder", &List.Order}}) {
    if (Numbers->Error.empty()) continue;
    Out += (First ? "" : ", ") + JsonString(std::string(Name) + ": " + Numbers->Error);
    First = false;
  }
  Out += "],\n  \"entries\": [";
  for (size_t Index = 0; Index < List.Entries.size(); ++Index) {
    const BootEntry& Entry = List.Entries[Index];
    Out += std::string(Index == 0 ? "\n" : ",\n") + "    {\"number\":\"" + Number4(Entry.Number) +
           "\",\"variable\":\"" + BootName(Entry.Number) + "\",\"inBootOrder\":" + JsonBool(Entry.InBootOrder) +
           ",\"current\":" + JsonBool(Holds(List.Current, Entry.Number)) +
           ",\"next\":" + JsonBool(Holds(List.Next, Entry.Number)) + ",";
    Out += Entry.Decoded.Ok ? OptionJsonMembers(Entry.Decoded) + ",\"error\":null"
                            : "\"error\":" + JsonString(Entry.Decoded.Error);
    Out += "}";
  }
  Out += List.Entries.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return Out;
}

std::string LoadOptionText(const ShownLoadOption& Shown) {
  std::string Out;
  if (Shown.HasPrefix) Out += "VariableAttributes: " + Hex32(Shown.VariableAttributes) + "\n";
  const DecodedLoadOption& Decoded = Shown.Decoded;
  if (!Decoded.Ok) return Out + "error: " + Decoded.Error + "\n";
  const LoadOption& Option = Decoded.Option;
  Out += "Attributes: " + Hex32(Option.Attributes) + " (" + AttributeWords(Option.Attributes) + ")\n";
  Out += "Description: " + DisplayText(Option.Description) + "\n";
  for (const std::u16string& Path : Decoded.PathTexts) Out += "Path: " + DisplayText(Path) + "\n";
  Out += "OptionalData: " + (Option.OptionalData.empty() ? std::string("none") : HexOf(Option.OptionalData)) + "\n";
  if (const std::optional<std::u16string> Text = OptionalDataText(Option.OptionalData)) {
    Out += "OptionalDataText: " + DisplayText(*Text) + "\n";
  }
  return Out;
}

std::string LoadOptionJson(const ShownLoadOption& Shown) {
  std::string Out = "{\"attributesPrefix\":" + JsonBool(Shown.HasPrefix);
  if (Shown.HasPrefix) Out += ",\"variableAttributes\":" + std::to_string(Shown.VariableAttributes);
  if (!Shown.Decoded.Ok) return Out + ",\"error\":" + JsonString(Shown.Decoded.Error) + "}\n";
  return Out + "," + OptionJsonMembers(Shown.Decoded) + ",\"error\":null}\n";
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

// ---- the command line ----

namespace {

constexpr char BootHelp[] =
    "Usage: devpath boot list [--efivars DIR] [--display-only] [--no-shortcuts] [--json]\n"
    "       devpath boot show [--prefix | --no-prefix] [--display-only] [--no-shortcuts] [--json] FILE\n"
    "       devpath boot make --description TEXT --path PATH_TEXT [--path PATH_TEXT ...]\n"
    "                         [--optional-data HEX] [--inactive] --output FILE\n"
    "\n"
    "Boot entries: the EFI_LOAD_OPTION of a Boot#### variable. Everything is read-only\n"
    "except 'make --output', which refuses a file on efivarfs.\n"
    "Try 'devpath boot list --help' (and show, make) for each one's details.\n";

constexpr char ListHelp[] =
    "Usage: devpath boot list [--efivars DIR] [--display-only] [--no-shortcuts] [--json]\n"
    "\n"
    "Lists the boot entries of an efivarfs directory (read-only): BootCurrent, BootNext,\n"
    "BootOrder and every Boot#### variable of the global-variable GUID\n"
    "8BE4DF61-93CA-11D2-AA0D-00E098032B8C (files Boot####-8be4df61-..., each starting\n"
    "with the variable's 4-byte attributes word).\n"
    "\n"
    "Output: three lines 'BootCurrent: N', 'BootNext: N', 'BootOrder: N,N,...' (none when\n"
    "a variable is absent), then one line per entry in BootOrder order; entries that\n"
    "BootOrder does not list follow, by number, flagged 'unordered'. An entry line has\n"
    "tab-separated fields:\n"
    "  Boot####  FLAGS  DESCRIPTION  PATHS  OPTIONAL_DATA\n"
    "FLAGS is active or inactive, then ,hidden ,current ,next ,unordered where they apply.\n"
    "PATHS is the text of each device path of the option, separated by ' | '.\n"
    "OPTIONAL_DATA is empty, \"TEXT\" when it is UCS-2 text (printable ASCII, maybe\n"
    "ending with one NUL) or else hex. Control characters in texts show as \\uXXXX.\n"
    "An entry that cannot be read is the line 'Boot####<TAB>error<TAB>MESSAGE'; the\n"
    "others are still listed.\n"
    "\n"
    "  --efivars DIR    the efivarfs directory (default /sys/firmware/efi/efivars)\n"
    "  --display-only   the shorter path texts meant only for display\n"
    "  --no-shortcuts   vendor nodes in the vendor form\n"
    "  --json           one JSON object: efivars, bootCurrent, bootNext, bootOrder,\n"
    "                   errors, entries (number, variable, inBootOrder, current, next,\n"
    "                   attributes, active, hidden, description, paths, optionalData\n"
    "                   (hex), optionalDataText (or null), error (or null))\n"
    "\n"
    "Exit status: 0 when every entry was read, 1 when the directory cannot be read or\n"
    "an entry or boot variable could not (all entries are listed all the same).\n"
    "\n"
    "Example: devpath boot list --efivars /sys/firmware/efi/efivars\n";

constexpr char ShowHelp[] =
    "Usage: devpath boot show [--prefix | --no-prefix] [--display-only] [--no-shortcuts] [--json] FILE\n"
    "\n"
    "Decodes one load option file: Attributes, Description, each Path, OptionalData\n"
    "(hex, and OptionalDataText when it is UCS-2 text).\n"
    "\n"
    "The file may start with a variable's 4-byte attributes word (a copy of an efivarfs\n"
    "file) or not (as 'boot make' writes it). Unless told, show decides so: a file named\n"
    "like an efivarfs variable (NAME-xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx) has the word;\n"
    "any other file is read as a load option from its first byte, and only if that fails\n"
    "while the bytes after the first word read as a consistent load option is that word\n"
    "taken as the prefix. When the prefix is present, VariableAttributes shows it.\n"
    "\n"
    "  --prefix         the file starts with the attributes word\n"
    "  --no-prefix      the file starts with the load option\n"
    "  --display-only   the shorter path texts meant only for display\n"
    "  --no-shortcuts   vendor nodes in the vendor form\n"
    "  --json           one JSON object (attributesPrefix, variableAttributes and the\n"
    "                   members of a 'boot list --json' entry)\n"
    "\n"
    "Example: devpath boot show /sys/firmware/efi/efivars/Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8c\n";

constexpr char MakeHelp[] =
    "Usage: devpath boot make --description TEXT --path PATH_TEXT [--path PATH_TEXT ...]\n"
    "                         [--optional-data HEX] [--inactive] --output FILE\n"
    "\n"
    "Writes one load option to FILE, without the attributes word of a variable, so that\n"
    "'devpath boot show FILE' gives back what went in. Never writes to efivarfs.\n"
    "\n"
    "  --description TEXT     the description (UTF-8; characters up to U+FFFF)\n"
    "  --path PATH_TEXT       a device path text as 'devpath encode' takes it; repeat\n"
    "                         for more paths in the list (the first is the one booted)\n"
    "  --optional-data HEX    the optional data (hex digits, blanks between bytes)\n"
    "  --inactive             clear LOAD_OPTION_ACTIVE (set by default)\n"
    "  --output FILE          the file to write (not touched when the input is rejected)\n"
    "\n"
    "Example: devpath boot make --description 'Linux' --path\n"
    "  'PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/\\EFI\\linux\\grubx64.efi' --output linux.opt\n";


struct Cli {
  std::ostream& Out;
  std::ostream& Err;

  int Usage(const std::string& Command, const std::string& Message) const {
    Err << "devpath: boot " << Command << ": " << Message << " (try 'devpath boot " << Command << " --help')\n";
    return ExitUsage;
  }
  int Failure(const std::string& Message) const {
    Err << "devpath: error: " << Message << "\n";
    return ExitError;
  }
  int Written() const { return Out.flush() ? 0 : ExitError; }

  int List(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    std::string Error;
    if (!SplitArguments(Args, {"--efivars"}, {"--help", "-h", "--display-only", "--no-shortcuts", "--json"}, Parsed,
                        Error)) {
      return Usage("list", Error);
    }
    if (Parsed.Has("--help") || Parsed.Has("-h")) {
      Out << ListHelp;
      return 0;
    }
    if (!Parsed.Positional.empty()) return Usage("list", "takes no arguments");
    const std::vector<std::string> Directories = Parsed.All("--efivars");
    if (Directories.size() > 1) return Usage("list", "--efivars given twice");
    const std::string Directory = Directories.empty() ? std::string(DefaultEfivarsDirectory) : Directories[0];
    const BootList Boot = ReadBootList(Directory, Parsed.Has("--display-only"), !Parsed.Has("--no-shortcuts"));
    if (!Boot.Ok) {
      if (Parsed.Has("--json")) Out << BootListJson(Boot);
      Failure(Boot.Error);
      Out.flush();
      return ExitError;
    }
    Out << (Parsed.Has("--json") ? BootListJson(Boot) : BootListText(Boot));
    if (Written() != 0) return ExitError;
    return Boot.AllRead() ? 0 : ExitError;
  }

  int Show(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    std::string Error;
    if (!SplitArguments(Args, {},
                        {"--help", "-h", "--prefix", "--no-prefix", "--display-only", "--no-shortcuts", "--json"},
                        Parsed, Error)) {
      return Usage("show", Error);
    }
    if (Parsed.Has("--help") || Parsed.Has("-h")) {
      Out << ShowHelp;
      return 0;
    }
    if (Parsed.Positional.size() != 1) return Usage("show", "expects one FILE argument");
    if (Parsed.Has("--prefix") && Parsed.Has("--no-prefix"))
      return Usage("show", "--prefix and --no-prefix exclude each other");
    const PrefixMode Mode = Parsed.Has("--prefix")      ? PrefixMode::Present
                            : Parsed.Has("--no-prefix") ? PrefixMode::Absent
                                                        : PrefixMode::Detect;
    const std::string& FileName = Parsed.Positional[0];
    Bytes File;
    if (!ReadFile(FileName, File, Error)) return Failure(Error);
    const ShownLoadOption Shown =
        ShowLoadOption(File, FileName, Mode, Parsed.Has("--display-only"), !Parsed.Has("--no-shortcuts"));
    if (!Shown.Decoded.Ok) {
      if (Parsed.Has("--json")) {
        Out << LoadOptionJson(Shown);
        Out.flush();
      }
      return Failure(FileName + ": " + Shown.Decoded.Error);
    }
    Out << (Parsed.Has("--json") ? LoadOptionJson(Shown) : LoadOptionText(Shown));
    return Written();
  }

  int Make(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    std::string Error;
    if (!SplitArguments(Args, {"--description", "--path", "--optional-data", "--output"},
                        {"--help", "-h", "--inactive"}, Parsed, Error)) {
      return Usage("make", Error);
    }
    if (Parsed.Has("--help") || Parsed.Has("-h")) {
      Out << MakeHelp;
      return 0;
    }
    if (!Parsed.Positional.empty()) return Usage("make", "takes no arguments besides its options");
    const std::vector<std::string> Descriptions = Parsed.All("--description");
    const std::vector<std::string> Outputs = Parsed.All("--output");
    const std::vector<std::string> OptionalData = Parsed.All("--optional-data");
    if (Descriptions.size() != 1) return Usage("make", "expects --description once");
    if (Outputs.size() != 1) return Usage("make", "expects --output once");
    if (OptionalData.size() > 1) return Usage("make", "--optional-data given twice");
    if (!Parsed.Has("--path")) return Usage("make", "expects at least one --path");
    std::u16string Description;
    if (!Utf8ToUcs2(Descriptions[0], Supplementary::Refuse, Description, Error)) {
      return Failure("description: " + Error);
    }
    std::vector<std::u16string> Paths;
    for (const std::string& Utf8 : Parsed.All("--path")) {
      std::u16string Text;
      if (!Utf8ToUcs2(Utf8, Supplementary::AsSurrogatePair, Text, Error)) return Failure("path: " + Error);
      Paths.push_back(std::move(Text));
    }
    Bytes Data;
    if (!OptionalData.empty() && !ParseHexText(OptionalData[0], true, Data, Error)) {
      return Failure("optional data: " + Error);
    }
    Bytes Option;
    if (!MakeLoadOption(Description, Paths, Data, !Parsed.Has("--inactive"), Option, Error)) return Failure(Error);
    if (!WriteLoadOptionFile(Outputs[0], Option, Error)) return Failure(Error);
    return 0;
  }
};

}  // namespace

int RunBootCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  const Cli Boot{Out, Err};
  if (Args.empty()) {
    Err << "devpath: boot: missing command list, show or make (try 'devpath boot --help')\n";
    return ExitUsage;
  }
  const std::vector<std::string> Rest(Args.begin() + 1, Args.end());
  if (Args[0] == "--help" || Args[0] == "-h") {
    Out << BootHelp;
    return 0;
  }
  if (Args[0] == "list") return Boot.List(Rest);
  if (Args[0] == "show") return Boot.Show(Rest);
  if (Args[0] == "make") return Boot.Make(Rest);
  Err << "devpath: boot: unknown command " << Args[0] << " (try 'devpath boot --help')\n";
  return ExitUsage;
}

}  // namespace devpath
