#include "tools/devpath/ParameterCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "tools/devpath/PathText.h"

namespace devpath {
namespace {

constexpr size_t QuotedLimit = 60;  // characters of a parameter shown in a note

std::vector<std::u16string_view> SplitParameters(std::u16string_view Text) {
  std::vector<std::u16string_view> Parameters;
  for (;;) {
    const size_t Comma = Text.find(u',');
    Parameters.push_back(Text.substr(0, Comma));
    if (Comma == std::u16string_view::npos) return Parameters;
    Text.remove_prefix(Comma + 1);
  }
}

std::u16string_view Trimmed(std::u16string_view Text) {
  while (!Text.empty() && Text.front() == u' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == u' ') Text.remove_suffix(1);
  return Text;
}

char16_t Lower(char16_t C) { return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C - u'A' + u'a') : C; }

int DigitValue(char16_t C, unsigned Base) {
  C = Lower(C);
  const int Value = C >= u'0' && C <= u'9' ? C - u'0' : C >= u'a' && C <= u'f' ? C - u'a' + 10 : -1;
  return Value >= 0 && static_cast<unsigned>(Value) < Base ? Value : -1;
}

// Whether a number text (already trimmed) starts with 0x or 0X and goes on after it.
bool HexPrefixed(std::u16string_view Text) { return Text.size() > 2 && Text[0] == u'0' && Lower(Text[1]) == u'x'; }

// Digits of Base to a value; nullopt when Text is empty, holds anything else or
// overflows 64 bits.
std::optional<uint64_t> DigitsValue(std::u16string_view Text, unsigned Base) {
  if (Text.empty()) return std::nullopt;
  uint64_t Value = 0;
  for (const char16_t C : Text) {
    const int Digit = DigitValue(C, Base);
    if (Digit < 0 || Value > (UINT64_MAX - static_cast<unsigned>(Digit)) / Base) return std::nullopt;
    Value = Value * Base + static_cast<unsigned>(Digit);
  }
  return Value;
}

// A whole number parameter: 0x and hexadecimal digits, or decimal digits.
std::optional<uint64_t> NumberValue(std::u16string_view Text) {
  Text = Trimmed(Text);
  if (HexPrefixed(Text)) return DigitsValue(Text.substr(2), 16);
  return DigitsValue(Text, 10);
}

// A number text too big for 64 bits, which the parsers read as all ones.
bool TooBigNumber(std::u16string_view Text) {
  Text = Trimmed(Text);
  const bool Hex = HexPrefixed(Text);
  if (Hex) Text.remove_prefix(2);
  if (Text.empty() || DigitsValue(Text, Hex ? 16 : 10)) return false;
  for (const char16_t C : Text) {
    if (DigitValue(C, Hex ? 16 : 10) < 0) return false;
  }
  return true;
}

bool IsWord(std::u16string_view Text) {
  if (Text.empty()) return false;
  for (const char16_t C : Text) {
    if (!((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_')) return false;
  }
  return true;
}

std::optional<std::array<uint64_t, 4>> Ipv4Value(std::u16string_view Text) {
  std::array<uint64_t, 4> Value{};
  const std::vector<std::u16string_view> Parts = [&] {
    std::vector<std::u16string_view> Out;
    for (;;) {
      const size_t Dot = Text.find(u'.');
      Out.push_back(Text.substr(0, Dot));
      if (Dot == std::u16string_view::npos) return Out;
      Text.remove_prefix(Dot + 1);
    }
  }();
  if (Parts.size() != 4) return std::nullopt;
  for (size_t Index = 0; Index < 4; ++Index) {
    const std::optional<uint64_t> Part = Parts[Index].size() <= 3 ? DigitsValue(Parts[Index], 10) : std::nullopt;
    if (!Part || *Part > 255) return std::nullopt;
    Value[Index] = *Part;
  }
  return Value;
}

// Eight groups of one to four hexadecimal digits, or fewer with one "::" standing for
// the groups of zeros left out; the last two groups may be written as a dotted quad.
std::optional<std::array<uint64_t, 8>> Ipv6Value(std::u16string_view Text) {
  auto Groups = [](std::u16string_view Part, std::vector<uint64_t>& Out, bool Last) {
    if (Part.empty()) return true;
    for (;;) {
      const size_t Colon = Part.find(u':');
      const std::u16string_view Group = Part.substr(0, Colon);
      if (Last && Colon == std::u16string_view::npos && Group.find(u'.') != std::u16string_view::npos) {
        const auto Quad = Ipv4Value(Group);
        if (!Quad) return false;
        Out.push_back((*Quad)[0] << 8 | (*Quad)[1]);
        Out.push_back((*Quad)[2] << 8 | (*Quad)[3]);
        return true;
      }
      const std::optional<uint64_t> Value = Group.size() <= 4 ? DigitsValue(Group, 16) : std::nullopt;
      if (!Value) return false;
      Out.push_back(*Value);
      if (Colon == std::u16string_view::npos) return true;
      Part.remove_prefix(Colon + 1);
    }
  };
  std::vector<uint64_t> Head, Tail;
  const size_t Gap = Text.find(u"::");
  if (Gap == std::u16string_view::npos) {
    if (!Groups(Text, Head, true) || Head.size() != 8) return std::nullopt;
  } else if (!Groups(Text.substr(0, Gap), Head, false) || !Groups(Text.substr(Gap + 2), Tail, true) ||
             Head.size() + Tail.size() > 7) {
    return std::nullopt;
  }
  std::array<uint64_t, 8> Value{};
  for (size_t Index = 0; Index < Head.size(); ++Index) Value[Index] = Head[Index];
  for (size_t Index = 0; Index < Tail.size(); ++Index) Value[8 - Tail.size() + Index] = Tail[Index];
  return Value;
}

// Groups of hexadecimal digits joined by '-', as an NVMe EUI-64 or a GUID is written:
// the value of each group, so that 1-2-3 and 01-02-03 compare equal.
std::optional<std::vector<uint64_t>> DashedHexValue(std::u16string_view Text) {
  if (Text.find(u'-') == std::u16string_view::npos) return std::nullopt;
  std::vector<uint64_t> Groups;
  for (;;) {
    const size_t Dash = Text.find(u'-');
    const std::u16string_view Group = Text.substr(0, Dash);
    const std::optional<uint64_t> Value = Group.size() <= 16 ? DigitsValue(Group, 16) : std::nullopt;
    if (!Value) return std::nullopt;
    Groups.push_back(*Value);
    if (Dash == std::u16string_view::npos) return Groups;
    Text.remove_prefix(Dash + 1);
  }
}

bool SameValue(std::u16string_view Written, std::u16string_view Back) {
  if (EqualsIgnoringCase(Written, Back)) return true;
  if (const auto A = DashedHexValue(Written), B = DashedHexValue(Back); A && B) return *A == *B;
  if (const auto A = NumberValue(Written), B = NumberValue(Back); A && B) return *A == *B;
  if (const auto A = Ipv4Value(Written), B = Ipv4Value(Back); A && B) return *A == *B;
  if (const auto A = Ipv6Value(Written), B = Ipv6Value(Back); A && B) return *A == *B;
  return false;
}

// Whether Back is Written cut to the low 8, 16 or 32 bits of a field.
bool Truncated(std::optional<uint64_t> Written, std::optional<uint64_t> Back) {
  if (!Written || !Back || *Written <= *Back) return false;
  for (const uint64_t Mask : {UINT64_C(0xFF), UINT64_C(0xFFFF), UINT64_C(0xFFFFFFFF)}) {
    if ((*Written & Mask) == *Back) return true;
  }
  return false;
}

// What a number written where the text reads back as a word lost, found by building the
// node again with the number changed (in the form it was written): a field that gives
// the same node for the number with its lowest bit flipped does not read numbers, and
// one that gives it for the number without its highest bit does not hold all of it.
// A field that reads only words gives its default to any other text, 0 included, so a
// number there does not convert even where it equals that default (iSCSI's protocol 1).
enum class NumberFate { Kept, NotRead, TooWide };
NumberFate FateOfNumber(std::u16string_view Written, std::u16string_view Parameter, uint64_t Value,
                        const SameNodeFrom& SameNode) {
  const bool Hex = HexPrefixed(Trimmed(Parameter));
  auto SameWith = [&](uint64_t Other) {
    std::string Digits = Hex ? "0x" : "";
    if (Hex) {
      char Buffer[17];
      const int Count = std::snprintf(Buffer, sizeof(Buffer), "%llx", static_cast<unsigned long long>(Other));
      Digits.append(Buffer, static_cast<size_t>(Count));
    } else {
      Digits += std::to_string(Other);
    }
    const size_t Start = static_cast<size_t>(Parameter.data() - Written.data());
    std::u16string Params(Written.substr(0, Start));
    Params.append(Digits.begin(), Digits.end());
    Params += Written.substr(Start + Parameter.size());
    return SameNode(Params);
  };
  if (SameWith(Value ^ 1)) return NumberFate::NotRead;
  uint64_t HighestBit = UINT64_C(1) << 63;
  while (HighestBit > Value) HighestBit >>= 1;
  if (Value > 1 && SameWith(Value & ~HighestBit)) return NumberFate::TooWide;
  return NumberFate::Kept;
}

// The probes build a node again from at most this many parameters, which no parser but
// those of lists (Dns, AcpiAdr) reads past, so that a text of many parameters does not
// cost a parse of all of it for each one.
constexpr size_t ProbedParameters = 16;

// The parameter text the probes change: Written itself, or its first ProbedParameters
// parameters when those alone give the same node; nullopt when they do not (a list).
// Asked once, on the first probe.
class ProbeBase {
 public:
  ProbeBase(std::u16string_view Written, const std::vector<std::u16string_view>& Parameters,
            const SameNodeFrom& SameNode)
      : Written(Written), Parameters(Parameters), SameNode(SameNode) {}

  // The fate of the number Value written as parameter Index; Kept where no probe runs.
  NumberFate Fate(size_t Index, uint64_t Value) {
    if (Index >= ProbedParameters) return NumberFate::Kept;
    if (!Asked) {
      Asked = true;
      if (Parameters.size() > ProbedParameters) {
        const std::u16string_view Last = Parameters[ProbedParameters - 1];
        const std::u16string_view Head =
            Written.substr(0, static_cast<size_t>(Last.data() + Last.size() - Written.data()));
        Base = SameNode(Head) ? std::optional<std::u16string_view>(Head) : std::nullopt;
      } else {
        Base = Written;
      }
    }
    return Base ? FateOfNumber(*Base, Parameters[Index], Value, SameNode) : NumberFate::Kept;
  }

 private:
  std::u16string_view Written;
  const std::vector<std::u16string_view>& Parameters;
  const SameNodeFrom& SameNode;
  bool Asked = false;
  std::optional<std::u16string_view> Base;
};

std::string Shown(std::u16string_view Text) {
  if (Text.size() <= QuotedLimit) return Quoted(Text);
  return Quoted(Text.substr(0, QuotedLimit)) + "...";
}

}  // namespace

void CompareParameters(std::u16string_view Written, std::u16string_view ReadBack, const SameNodeFrom& SameNode,
                       std::vector<std::string>& Notes) {
  const std::vector<std::u16string_view> Mine = SplitParameters(Written);
  const std::vector<std::u16string_view> Back = SplitParameters(ReadBack);
  ProbeBase Probes(Written, Mine, SameNode);
  for (size_t Index = 0; Index < Mine.size(); ++Index) {
    const std::u16string_view Parameter = Mine[Index];
    if (Parameter.empty()) continue;  // left to its default
    const std::string Name = "parameter " + std::to_string(Index + 1) + " " + Shown(Parameter);
    if (Index >= Back.size() || Back[Index].empty()) {
      Notes.push_back(Name + " is ignored" +
                      (Index >= Back.size() && Index > 0 ? " (every ',' ends a parameter)" : ""));
      continue;
    }
    const std::u16string_view Returned = Back[Index];
    if (SameValue(Parameter, Returned)) continue;
    if (Returned.size() == Parameter.size() + 2 && Returned.front() == u'"' && Returned.back() == u'"' &&
        Returned.substr(1, Parameter.size()) == Parameter) {
      continue;  // a text the formatter writes in quotes
    }
    const std::string AsRead = " (reads back as " + Shown(Returned) + ")";
    if (const std::optional<uint64_t> Number = NumberValue(Parameter); Number && IsWord(Returned)) {
      // A word's number, such as 0 for Primary, unless the field lost it.
      switch (Probes.Fate(Index, *Number)) {
        case NumberFate::Kept:
          break;
        case NumberFate::NotRead:
          Notes.push_back(Name + " does not convert" + AsRead);
          break;
        case NumberFate::TooWide:
          Notes.push_back(Name + " does not fit its field" + AsRead);
          break;
      }
      continue;
    }
    // A number first: 0xFFF kept as 0xFF looks like a text cut short, and so does
    // 0x1234 read back as 0; a text of digits (a MAC address) may be cut.
    const bool HexNumber = NumberValue(Parameter) && HexPrefixed(Trimmed(Parameter));
    if (Truncated(NumberValue(Parameter), NumberValue(Returned)) ||
        (TooBigNumber(Parameter) && NumberValue(Returned))) {
      Notes.push_back(Name + " does not fit its field" + AsRead);
    } else if (Returned.size() < Parameter.size() && EqualsIgnoringCase(Parameter.substr(0, Returned.size()), Returned) &&
               !(HexNumber && NumberValue(Returned))) {
      Notes.push_back(Name + " is cut to " + Counted(Returned.size(), "character", "characters") + AsRead);
    } else {
      Notes.push_back(Name + " does not convert" + AsRead);
    }
  }
}

void CheckNumbers(std::u16string_view Written, std::u16string_view NodeText, const SameNodeFrom& SameNode,
                  std::vector<std::string>& Notes) {
  const std::vector<std::u16string_view> Mine = SplitParameters(Written);
  ProbeBase Probes(Written, Mine, SameNode);
  for (size_t Index = 0; Index < std::min(Mine.size(), ProbedParameters); ++Index) {
    const std::optional<uint64_t> Number = NumberValue(Mine[Index]);
    if (!Number) continue;
    const NumberFate Fate = Probes.Fate(Index, *Number);
    if (Fate == NumberFate::Kept) continue;
    Notes.push_back("parameter " + std::to_string(Index + 1) + " " + Shown(Mine[Index]) +
                    (Fate == NumberFate::NotRead ? " is not read" : " does not fit its field") +
                    " (the node reads back as " + Shown(NodeText) + ")");
  }
}

}  // namespace devpath
