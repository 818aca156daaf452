/*
 * Turns boot lists, decoded load options and variable changes that are already in memory into text
 * or JSON strings; it touches no files and keeps no state between calls. The list reports walk the
 * Boot entries and then each option group, and build every entry from shared helpers for flags,
 * numbers and option members. Strings reach the output through DisplayText, PathDisplayText or
 * JsonString, according to the format and to whether they were escaped before. Each report looks
 * at Ok, Damaged and HeaderRead to decide how much of an option it may show beside the error. The
 * text line of an entry and the values in a change report both come from LoadOptionFields, so the
 * two read alike.
 */
#include "tools/devpath/BootRender.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace devpath {
namespace {

std::string Hex32(uint32_t Value) {
  // Room for "0x", eight digits and the terminating NUL: 1 becomes 0x00000001.
  char Text[11];
  std::snprintf(Text, sizeof(Text), "0x%08x", Value);
  return Text;
}

// Text for one tab-separated field or line: control characters (tab and line ends
// among them) are escaped as in path texts (^{0009}), so that one entry stays one line.
// Path texts come escaped from DecodePath.
std::string DisplayText(std::u16string_view Text) { return Ucs2ToUtf8(EscapeControls(Text)); }
std::string PathDisplayText(std::u16string_view Path) { return Ucs2ToUtf8(Path); }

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
    // Drops whatever the failed conversion left and starts again byte by byte. Every byte from
    // 0x80 up gives its own U+FFFD, also those of well-formed characters: the bytes C3 A9 FF
    // become three of them, while the ASCII part stays readable.
    Text.clear();
    for (const char C : Utf8) Text.push_back(static_cast<unsigned char>(C) < 0x80 ? char16_t(C) : u'\uFFFD');
  }
  return JsonString(std::u16string_view(Text));
}

std::string JsonBool(bool Value) { return Value ? "true" : "false"; }

// The words after the hex value in LoadOptionText. The first is always "active" or "inactive"; the
// rest appear only for bits that are set. A category of zero is not mentioned, and one without a
// word here is printed as the masked bits in their place, not shifted down.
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

// True only for a variable that was read without error and holds exactly one number. A missing
// BootCurrent or BootNext has no numbers and so matches no entry, not even Boot0000.
bool Holds(const BootNumbers& Numbers, uint16_t Number) {
  return Numbers.Error.empty() && Numbers.Numbers.size() == 1 && Numbers.Numbers[0] == Number;
}

// Keeps three cases apart: "none" for a missing variable, "empty" for one that holds no numbers,
// and an error. Numbers read before the error stay in front of it: three bytes of which the first
// two are the number 1 give "0001 error: holds 3 bytes, an odd count (the last byte is ignored)".
std::string NumbersText(const BootNumbers& Numbers) {
  std::string Text;
  for (const uint16_t Number : Numbers.Numbers) Text += (Text.empty() ? "" : ",") + BootNumberText(Number);
  if (!Numbers.Error.empty()) return (Text.empty() ? "" : Text + " ") + "error: " + Numbers.Error;
  if (!Numbers.Present) return "none";
  return Text.empty() ? "empty" : Text;
}

// Unlike the boot numbers, the timeout is a count and is printed in decimal, not as four hex
// digits.
std::string TimeoutText(const BootNumbers& Timeout) {
  if (!Timeout.Error.empty()) return "error: " + Timeout.Error;
  if (!Timeout.Present || Timeout.Numbers.empty()) return "none";
  return std::to_string(Timeout.Numbers[0]);
}

// With One, the result is a single quoted number, or null when there is none to show; the first
// test is what makes Numbers[0] valid in the second. Without One, null means a missing variable
// and [] a variable without numbers. The error text is not included here; BootListJson puts it in
// its "errors" array.
std::string NumbersJson(const BootNumbers& Numbers, bool One) {
  if (!Numbers.Present || (One && Numbers.Numbers.empty())) return "null";
  if (One) return "\"" + BootNumberText(Numbers.Numbers[0]) + "\"";
  std::string Text = "[";
  // A size of 1 means that only the opening bracket is there, so the first number gets no comma.
  for (const uint16_t Number : Numbers.Numbers)
    Text += (Text.size() == 1 ? "\"" : ",\"") + BootNumberText(Number) + "\"";
  return Text + "]";
}

// The quotes tell text from bytes: data that OptionalDataText can read is quoted, and anything
// else is bare hex.
std::string OptionalDataField(const Bytes& Data) {
  if (const std::optional<std::u16string> Text = OptionalDataText(Data)) return "\"" + DisplayText(*Text) + "\"";
  return HexOf(Data);
}

// The JSON members of the fields read before an error in the rest of the option.
std::string HeaderJsonMembers(const DecodedLoadOption& Decoded) {
  // Leaves out "paths", "optionalData" and "optionalDataText" instead of giving them empty, so a
  // reader can tell a field that was not read from one that is empty.
  const LoadOption& Option = Decoded.Option;
  return "\"attributes\":" + std::to_string(Option.Attributes) +
         ",\"active\":" + JsonBool((Option.Attributes & LoadOptionActive) != 0) +
         ",\"hidden\":" + JsonBool((Option.Attributes & LoadOptionHidden) != 0) +
         ",\"description\":" + JsonString(std::u16string_view(Option.Description));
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
  // The hex is given even when the data reads as text, so the exact bytes can be recovered;
  // "optionalDataText" is null when they do not read as text.
  Out += "],\"optionalData\":\"" + HexOf(Option.OptionalData) +
         "\",\"optionalDataText\":" + (Text ? JsonString(std::u16string_view(*Text)) : std::string("null"));
  return Out;
}

}  // namespace

std::string BootListText(const BootList& List) {
  if (!List.Ok) return "error: " + List.Error + "\n";
  // Boot is true only for the Boot entries. BootCurrent and BootNext number those alone, so
  // without it Driver0001 would be flagged as current whenever Boot0001 is.
  auto EntryLines = [&](const std::vector<BootEntry>& Entries, bool Boot) {
    std::string Lines;
    for (const BootEntry& Entry : Entries) {
      std::string Flags;
      if (Boot && Holds(List.Current, Entry.Number)) Flags += ",current";
      if (Boot && Holds(List.Next, Entry.Number)) Flags += ",next";
      // Platform recovery entries never get this flag, since ReadBootList marks them all as in
      // order.
      if (!Entry.InBootOrder) Flags += ",unordered";
      if (Entry.LowerCaseName) Flags += ",lower-case-name";
      Lines += Entry.Name + "\t";
      Lines += LoadOptionFields(Entry.Decoded, Flags);
      Lines += "\n";
    }
    return Lines;
  };
  std::string Out;
  if ((List.Kinds & ListBoot) != 0) {
    Out += "BootCurrent: " + NumbersText(List.Current) + "\n";
    Out += "BootNext: " + NumbersText(List.Next) + "\n";
    Out += "BootOrder: " + NumbersText(List.Order) + "\n";
    Out += "Timeout: " + TimeoutText(List.Timeout) + "\n";
    Out += EntryLines(List.Entries, true);
  }
  for (const OptionGroup& Group : List.Groups) {
    if (!Group.OrderName.empty()) Out += Group.OrderName + ": " + NumbersText(Group.Order) + "\n";
    Out += EntryLines(Group.Entries, false);
  }
  return Out;
}

std::string BootListJson(const BootList& List) {
  std::string Out = "{\n  \"efivars\": " + JsonString(List.Directory) + ",\n";
  if (!List.Ok) return Out + "  \"error\": " + JsonString(List.Error) + "\n}\n";
  auto EntriesJson = [&](const std::vector<BootEntry>& Entries, bool Boot) {
    std::string Text = "[";
    for (size_t Index = 0; Index < Entries.size(); ++Index) {
      const BootEntry& Entry = Entries[Index];
      Text += std::string(Index == 0 ? "\n" : ",\n") + "    {\"number\":\"" + BootNumberText(Entry.Number) +
              "\",\"variable\":" + JsonString(Entry.Name) + ",\"inBootOrder\":" + JsonBool(Entry.InBootOrder);
      if (Boot) {
        Text += ",\"current\":" + JsonBool(Holds(List.Current, Entry.Number)) +
                ",\"next\":" + JsonBool(Holds(List.Next, Entry.Number));
      }
      Text += ",";
      // An "error" member closes every entry, null when the option decoded in full. Damaged is
      // tested before HeaderRead, so an option with both set still shows its paths and optional
      // data.
      Text += Entry.Decoded.Ok ? OptionJsonMembers(Entry.Decoded) + ",\"error\":null"
              : Entry.Decoded.Damaged
                  ? OptionJsonMembers(Entry.Decoded) + ",\"error\":" + JsonString(Entry.Decoded.Error)
              : Entry.Decoded.HeaderRead
                  ? HeaderJsonMembers(Entry.Decoded) + ",\"error\":" + JsonString(Entry.Decoded.Error)
                  : "\"error\":" + JsonString(Entry.Decoded.Error);
      Text += "}";
    }
    return Text + (Entries.empty() ? "]" : "\n  ]");
  };
  std::vector<std::string> Errors;
  if ((List.Kinds & ListBoot) != 0) {
    Out += "  \"bootCurrent\": " + NumbersJson(List.Current, true) + ",\n";
    Out += "  \"bootNext\": " + NumbersJson(List.Next, true) + ",\n";
    Out += "  \"bootOrder\": " + NumbersJson(List.Order, false) + ",\n";
    Out += "  \"timeout\": " +
           (List.Timeout.Present && List.Timeout.Numbers.size() == 1 ? std::to_string(List.Timeout.Numbers[0])
                                                                     : std::string("null")) +
           ",\n";
    // The first element spells out the pair type because the braced ones after it give the
    // compiler nothing to deduce it from. Pointers keep the number lists from being copied into
    // the initializer list.
    for (const auto& [Name, Numbers] : {std::pair<const char*, const BootNumbers*>{"BootCurrent", &List.Current},
                                        {"BootNext", &List.Next},
                                        {"BootOrder", &List.Order},
                                        {"Timeout", &List.Timeout}}) {
      if (!Numbers->Error.empty()) Errors.push_back(std::string(Name) + ": " + Numbers->Error);
    }
  }
  for (const OptionGroup& Group : List.Groups) {
    if (!Group.Order.Error.empty()) Errors.push_back(Group.OrderName + ": " + Group.Order.Error);
  }
  auto Strings = [](const std::vector<std::string>& Items) {
    std::string Text = "[";
    for (size_t Index = 0; Index < Items.size(); ++Index) Text += (Index == 0 ? "" : ", ") + JsonString(Items[Index]);
    return Text + "]";
  };
  // Only errors of whole variables are gathered here; an entry that failed to decode carries its
  // own "error" member.
  Out += "  \"errors\": " + Strings(Errors) + ",\n";
  // The warnings of standard error: the list's, then each entry's under its name.
  std::vector<std::string> Warnings = List.Warnings;
  auto EntryWarnings = [&](const std::vector<BootEntry>& Entries) {
    for (const BootEntry& Entry : Entries) {
      for (const std::string& Warning : Entry.Decoded.Warnings) Warnings.push_back(Entry.Name + ": " + Warning);
    }
  };
  EntryWarnings(List.Entries);
  for (const OptionGroup& Group : List.Groups) EntryWarnings(Group.Entries);
  // Ends without a comma: each member below brings its own in front, so the object stays valid
  // JSON whichever kinds were read.
  Out += "  \"warnings\": " + Strings(Warnings);
  if ((List.Kinds & ListBoot) != 0) Out += ",\n  \"entries\": " + EntriesJson(List.Entries, true);
  for (const OptionGroup& Group : List.Groups) {
    std::string Key = Group.Prefix;
    // Lowers the first letter to make the key, so Driver gives "driverOrder" and "driverEntries".
    // This relies on Prefix starting with an ASCII capital. PlatformRecovery has no order variable
    // and gives only "platformRecoveryEntries".
    Key[0] = static_cast<char>(Key[0] - 'A' + 'a');
    if (!Group.OrderName.empty()) Out += ",\n  \"" + Key + "Order\": " + NumbersJson(Group.Order, false);
    Out += ",\n  \"" + Key + "Entries\": " + EntriesJson(Group.Entries, false);
  }
  return Out + "\n}\n";
}

std::string LoadOptionFields(const DecodedLoadOption& Decoded, const std::string& MoreFlags) {
  // Nothing of the option can be shown, so MoreFlags is dropped as well.
  if (!Decoded.Ok && !Decoded.Damaged && !Decoded.HeaderRead) return "error\t" + Decoded.Error;
  const uint32_t Attributes = Decoded.Option.Attributes;
  std::string Out = (Attributes & LoadOptionActive) != 0 ? "active" : "inactive";
  if ((Attributes & LoadOptionHidden) != 0) Out += ",hidden";
  Out += MoreFlags + "\t" + DisplayText(Decoded.Option.Description) + "\t";
  // Only the header read: the paths and optional data stay empty, the reason follows.
  if (!Decoded.Ok && !Decoded.Damaged) return Out + "\t\terror: " + Decoded.Error;
  for (size_t Index = 0; Index < Decoded.PathTexts.size(); ++Index) {
    Out += (Index == 0 ? "" : " | ") + PathDisplayText(Decoded.PathTexts[Index]);
  }
  Out += "\t" + OptionalDataField(Decoded.Option.OptionalData);
  // The error is the fifth field here and in the header-only case above, where two empty fields
  // hold the places of the paths and the optional data.
  if (Decoded.Damaged) Out += "\terror: " + Decoded.Error;
  return Out;
}

std::string VariableValueText(std::string_view Name, const std::optional<Variable>& Value) {
  if (!Value) return "none";
  // The data is read from its first byte, so it must be the value alone, without the attributes
  // word that starts a variable file.
  const Bytes& Data = Value->Data;
  auto Numbers = [&] {
    std::string Text;
    for (size_t Offset = 0; Offset + 2 <= Data.size(); Offset += 2) {
      Text += (Text.empty() ? "" : ",") + BootNumberText(Read16(Data.data() + Offset));
    }
    // Three bytes give one number and this note, as in "0001 and an odd byte"; a single byte gives
    // the note alone.
    if (Data.size() % 2 != 0) Text += (Text.empty() ? "" : " ") + std::string("and an odd byte");
    return Text.empty() ? std::string("empty") : Text;
  };
  if (Name == "Timeout") {
    // A timeout of any size but two bytes is shown as raw hex, since it cannot be read as one
    // number.
    return Data.size() == 2 ? Counted(Read16(Data.data()), "second", "seconds") : "hex " + HexOf(Data);
  }
  // The length test comes first because substr would throw on a name shorter than five characters,
  // where the subtraction wraps around. The suffix covers BootOrder, DriverOrder and SysPrepOrder
  // alike; any other name is decoded as a load option.
  if (Name == "BootNext" || (Name.size() > 5 && Name.substr(Name.size() - 5) == "Order")) return Numbers();
  return LoadOptionFields(DecodeLoadOption(Data, false, true), "");
}

std::string ChangeReport(const std::vector<VariableChange>& Changes, bool DryRun) {
  std::string Out;
  for (const VariableChange& Change : Changes) {
    // A change without an old value is a creation, one without a new value a deletion. Only the
    // sides that exist are printed below, so a created variable has just its "new" line.
    const char* What = !Change.Old   ? (DryRun ? "would be created" : "created")
                       : !Change.New ? (DryRun ? "would be deleted" : "deleted")
                                     : (DryRun ? "would change" : "changed");
    Out += Change.Name + ": " + What + "\n";
    if (Change.Old) Out += "  old: " + VariableValueText(Change.Name, Change.Old) + "\n";
    if (Change.New) Out += "  new: " + VariableValueText(Change.Name, Change.New) + "\n";
  }
  if (DryRun) Out += "dry run: nothing was written\n";
  return Out;
}

std::string LoadOptionText(const ShownLoadOption& Shown) {
  std::string Out;
  if (Shown.HasPrefix) Out += "VariableAttributes: " + Hex32(Shown.VariableAttributes) + "\n";
  const DecodedLoadOption& Decoded = Shown.Decoded;
  // An option of which only the header was read gives just the error here, while LoadOptionFields
  // still shows its flags and description.
  if (!Decoded.Ok && !Decoded.Damaged) return Out + "error: " + Decoded.Error + "\n";
  const LoadOption& Option = Decoded.Option;
  Out += "Attributes: " + Hex32(Option.Attributes) + " (" + AttributeWords(Option.Attributes) + ")\n";
  Out += "Description: " + DisplayText(Option.Description) + "\n";
  for (const std::u16string& Path : Decoded.PathTexts) Out += "Path: " + PathDisplayText(Path) + "\n";
  Out += "OptionalData: " + (Option.OptionalData.empty() ? std::string("none") : HexOf(Option.OptionalData)) + "\n";
  if (const std::optional<std::u16string> Text = OptionalDataText(Option.OptionalData)) {
    Out += "OptionalDataText: " + DisplayText(*Text) + "\n";
  }
  if (Decoded.Damaged) Out += "error: " + Decoded.Error + "\n";
  return Out;
}

std::string LoadOptionJson(const ShownLoadOption& Shown) {
  std::string Out = "{\"attributesPrefix\":" + JsonBool(Shown.HasPrefix);
  if (Shown.HasPrefix) Out += ",\"variableAttributes\":" + std::to_string(Shown.VariableAttributes);
  // Tested before Ok, as a damaged option that is not Ok would otherwise lose its fields and keep
  // only the error.
  if (Shown.Decoded.Damaged) {
    return Out + "," + OptionJsonMembers(Shown.Decoded) + ",\"error\":" + JsonString(Shown.Decoded.Error) + "}\n";
  }
  if (!Shown.Decoded.Ok) return Out + ",\"error\":" + JsonString(Shown.Decoded.Error) + "}\n";
  return Out + "," + OptionJsonMembers(Shown.Decoded) + ",\"error\":null}\n";
}

}  // namespace devpath
