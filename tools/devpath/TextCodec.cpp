/*
 * Decodes and encodes text one character or code unit at a time, on top of a few private helpers.
 * The UTF-8 readers go through NextUtf8, which checks a whole sequence before it moves the index,
 * and AppendUcs2 then stores the character; the writers end in AppendUtf8, which checks nothing,
 * so they deal with surrogates first. No state outlives a call. The parsers clear their output,
 * fill it as they go and stop at the first fault, so a failed call can leave a partial result
 * behind.
 */
#include "tools/devpath/TextCodec.h"

namespace devpath {
namespace {

constexpr char HexDigits[] = "0123456789abcdef";
constexpr char UpperHexDigits[] = "0123456789ABCDEF";

// Returns -1 for a non-digit, so callers must test the sign before they shift the value into a
// byte or code unit.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

bool IsSurrogate(char32_t C) { return C >= 0xD800 && C <= 0xDFFF; }

// Whether Text[At] is a high surrogate and Text[At + 1] the low one that completes it.
bool PairStartsAt(std::u16string_view Text, size_t At) {
  return At + 1 < Text.size() && Text[At] >= 0xD800 && Text[At] <= 0xDBFF && Text[At + 1] >= 0xDC00 &&
         Text[At + 1] <= 0xDFFF;
}

// Decodes one UTF-8 character at Text[At], advancing At. False on a malformed sequence.
bool NextUtf8(std::string_view Text, size_t& At, char32_t& Char) {
  const auto Lead = static_cast<uint8_t>(Text[At]);
  size_t Count;
  // Smallest character that needs this sequence length. Without it C0 AF would pass as '/', a
  // second spelling of the one byte 2F.
  char32_t Min;
  if (Lead < 0x80) {
    Char = Lead;
    ++At;
    return true;
  } else if ((Lead & 0xE0) == 0xC0) {
    Count = 1, Min = 0x80, Char = Lead & 0x1F;
  } else if ((Lead & 0xF0) == 0xE0) {
    Count = 2, Min = 0x800, Char = Lead & 0x0F;
  } else if ((Lead & 0xF8) == 0xF0) {
    Count = 3, Min = 0x10000, Char = Lead & 0x07;
  } else {
    return false;
  }
  // Count is the number of continuation bytes, so Count + 1 bytes must remain; this keeps the loop
  // below inside Text.
  if (Text.size() - At <= Count) return false;
  for (size_t Index = 1; Index <= Count; ++Index) {
    const auto Next = static_cast<uint8_t>(Text[At + Index]);
    if ((Next & 0xC0) != 0x80) return false;
    Char = (Char << 6) | (Next & 0x3F);
  }
  // These tests need the assembled value: ED A0 80 has well-formed bytes but yields the surrogate
  // U+D800, and F4 90 80 80 yields 0x110000, past the last character.
  if (Char < Min || Char > 0x10FFFF || IsSurrogate(Char)) return false;
  At += Count + 1;
  return true;
}

// Char must be no surrogate and at most 0x10FFFF. A surrogate would come out as three bytes that
// NextUtf8 rejects.
void AppendUtf8(std::string& Out, char32_t Char) {
  if (Char < 0x80) {
    Out.push_back(static_cast<char>(Char));
  } else if (Char < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (Char >> 6)));
    Out.push_back(static_cast<char>(0x80 | (Char & 0x3F)));
  } else if (Char < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (Char >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((Char >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Char & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (Char >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((Char >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((Char >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Char & 0x3F)));
  }
}

// Appends Char as UCS-2, or fails for a character above U+FFFF under Refuse.
bool AppendUcs2(std::u16string& Out, char32_t Char, Supplementary Policy, size_t At, std::string& Error) {
  if (Char <= 0xFFFF) {
    Out.push_back(static_cast<char16_t>(Char));
    return true;
  }
  if (Policy == Supplementary::Refuse) {
    Error = "character above U+FFFF at byte " + std::to_string(At);
    return false;
  }
  // Leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, giving D83D and DE00.
  Char -= 0x10000;
  Out.push_back(static_cast<char16_t>(0xD800 + (Char >> 10)));
  Out.push_back(static_cast<char16_t>(0xDC00 + (Char & 0x3FF)));
  return true;
}

}  // namespace

bool Utf8ToUcs2(std::string_view Text, Supplementary Policy, std::u16string& Out, std::string& Error) {
  Out.clear();
  Out.reserve(Text.size());
  for (size_t At = 0, Column = 1; At < Text.size(); ++Column) {
    char32_t Char;
    if (!NextUtf8(Text, At, Char)) {
      Error = "malformed UTF-8 at column " + std::to_string(Column);
      return false;
    }
    // Tested here, ahead of AppendUcs2, so that the message counts characters instead of bytes.
    // After this test the call below cannot fail, which is why its result is ignored and its
    // offset is 0.
    if (Char > 0xFFFF && Policy == Supplementary::Refuse) {
      Error = "character above U+FFFF at column " + std::to_string(Column);
      return false;
    }
    AppendUcs2(Out, Char, Policy, 0, Error);
  }
  return true;
}

std::string Ucs2ToUtf8(std::u16string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t At = 0; At < Text.size(); ++At) {
    const char32_t Unit = Text[At];
    if (PairStartsAt(Text, At)) {
      AppendUtf8(Out, 0x10000 + ((Unit - 0xD800) << 10) + (Text[At + 1] - 0xDC00));
      // Skips the low half, which the pair has already used up; otherwise it would be written
      // again as U+FFFD.
      ++At;
    } else {
      AppendUtf8(Out, IsSurrogate(Unit) ? 0xFFFD : Unit);
    }
  }
  return Out;
}

std::string HexOf(const uint8_t* Data, size_t Size) {
  std::string Out(2 * Size, '0');
  for (size_t Index = 0; Index < Size; ++Index) {
    Out[2 * Index] = HexDigits[Data[Index] >> 4];
    Out[2 * Index + 1] = HexDigits[Data[Index] & 0xF];
  }
  return Out;
}

bool ParseHexText(std::string_view Text, bool Loose, Bytes& Out, std::string& Error) {
  auto Column = [](size_t Index) { return "column " + std::to_string(Index + 1); };
  Out.clear();
  Out.reserve(Text.size() / 2);
  size_t At = 0;
  if (Loose) {
    while (At < Text.size() && IsBlank(Text[At])) ++At;
    // Accepted once, before the first byte. Columns in later messages still count the prefix, and
    // "0x" alone gives an empty result with success.
    if (Text.size() - At >= 2 && Text[At] == '0' && (Text[At + 1] == 'x' || Text[At + 1] == 'X')) At += 2;
  }
  // Holds the index and not just a flag, so that a trailing ':' can be reported at its own column
  // after the loop.
  size_t Colon = std::string_view::npos;  // a ':' since the last byte
  bool AfterByte = false;
  while (At < Text.size()) {
    if (Loose && IsBlank(Text[At])) {
      ++At;
      continue;
    }
    if (Loose && Text[At] == ':') {
      // Refuses a ':' before the first byte and a second one with no byte in between. Blanks do
      // not reset this, so "01 : 02" passes while "01: :02" fails at column 5.
      if (!AfterByte || Colon != std::string_view::npos) {
        Error = "':' at " + Column(At) + " does not stand between two bytes";
        return false;
      }
      Colon = At++;
      continue;
    }
    const int High = HexValue(Text[At]);
    if (High < 0) {
      Error = "not a hexadecimal digit at " + Column(At);
      return false;
    }
    // In loose text a separator after one digit counts as a cut byte: "1 23" reports column 1. In
    // strict text the separator falls through to the digit test below and is reported there.
    if (At + 1 >= Text.size() || (Loose && (IsBlank(Text[At + 1]) || Text[At + 1] == ':'))) {
      Error = "odd number of hexadecimal digits (a byte is cut short at " + Column(At) + ")";
      return false;
    }
    const int Low = HexValue(Text[At + 1]);
    if (Low < 0) {
      Error = "not a hexadecimal digit at " + Column(At + 1);
      return false;
    }
    Out.push_back(static_cast<uint8_t>(High << 4 | Low));
    At += 2;
    AfterByte = true;
    Colon = std::string_view::npos;
  }
  // A ':' still pending here had no byte after it: "01:" fails at column 3.
  if (Colon != std::string_view::npos) {
    Error = "':' at " + Column(Colon) + " does not stand between two bytes";
    return false;
  }
  return true;
}

std::string Counted(size_t Count, std::string_view One, std::string_view Many) {
  return std::to_string(Count) + " " + std::string(Count == 1 ? One : Many);
}

bool EqualsIgnoringCase(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  // Folds only A to Z, whatever the locale, so other letters must match exactly.
  auto Lower = [](char16_t C) { return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C - u'A' + u'a') : C; };
  for (size_t Index = 0; Index < A.size(); ++Index) {
    if (Lower(A[Index]) != Lower(B[Index])) return false;
  }
  return true;
}

size_t ColumnOf(std::u16string_view Text, size_t Index) {
  size_t Column = 1;
  for (size_t At = 0; At < Index && At < Text.size(); ++At) {
    // The low half of a pair adds no column. In a text of 'a', a surrogate pair and 'b', index 3
    // (the 'b') is column 3.
    if (At == 0 || !PairStartsAt(Text, At - 1)) ++Column;
  }
  return Column;
}

std::u16string EscapeControls(std::u16string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  for (size_t At = 0; At < Text.size(); ++At) {
    const char16_t Unit = Text[At];
    const bool Control = Unit < 0x20 || (Unit >= 0x7F && Unit <= 0x9F);
    // Escaping the '^' is enough, since the '{' after it is then plain text: "^{" becomes
    // "^{005E}{", which UnescapeControls turns back into "^{".
    const bool Introducer = Unit == u'^' && At + 1 < Text.size() && Text[At + 1] == u'{';
    if (!Control && !Introducer) {
      Out.push_back(Unit);
      continue;
    }
    const char16_t Code[] = {u'^',
                             u'{',
                             char16_t(UpperHexDigits[Unit >> 12]),
                             char16_t(UpperHexDigits[(Unit >> 8) & 0xF]),
                             char16_t(UpperHexDigits[(Unit >> 4) & 0xF]),
                             char16_t(UpperHexDigits[Unit & 0xF]),
                             u'}'};
    // Code has no terminating zero, so its length must be passed.
    Out.append(Code, sizeof(Code) / sizeof(Code[0]));
  }
  return Out;
}

bool UnescapeControls(std::u16string_view Text, std::u16string& Out, size_t& BadIndex) {
  Out.clear();
  Out.reserve(Text.size());
  for (size_t At = 0; At < Text.size();) {
    if (Text[At] != u'^' || At + 1 >= Text.size() || Text[At + 1] != u'{') {
      Out.push_back(Text[At++]);
      continue;
    }
    size_t Digits = 0;
    unsigned Unit = 0;
    for (; Digits < 4 && At + 2 + Digits < Text.size(); ++Digits) {
      const char16_t Char = Text[At + 2 + Digits];
      // The range test comes before the narrowing cast; without it U+0141 would be cut to 0x41 and
      // read as the digit 'A'.
      const int Digit = Char < 0x80 ? HexValue(static_cast<char>(Char)) : -1;
      if (Digit < 0) break;
      Unit = Unit << 4 | static_cast<unsigned>(Digit);
    }
    // Fails for no digits, for text that ends before the '}', and for a fifth digit, which stands
    // where the '}' must be.
    if (Digits == 0 || At + 2 + Digits >= Text.size() || Text[At + 2 + Digits] != u'}') {
      BadIndex = At;
      return false;
    }
    Out.push_back(static_cast<char16_t>(Unit));
    // Steps over "^{", the digits and '}', so a '^' produced by an escape is never read again as
    // the start of another.
    At += 3 + Digits;
  }
  return true;
}

bool Unescape(std::string_view Text, std::u16string& Out, std::string& Error) {
  Out.clear();
  Out.reserve(Text.size());
  for (size_t At = 0; At < Text.size();) {
    // Kept for the messages, because NextUtf8 has already moved At when AppendUcs2 refuses a
    // character.
    const size_t Start = At;
    // Printable ASCII but the backslash stands for itself.
    if (Text[At] >= 0x20 && Text[At] < 0x7F && Text[At] != '\\') {
      Out.push_back(static_cast<char16_t>(Text[At++]));
      continue;
    }
    if (Text[At] != '\\') {
      char32_t Char;
      if (!NextUtf8(Text, At, Char)) {
        Error = "malformed UTF-8 at byte " + std::to_string(Start);
        return false;
      }
      if (!AppendUcs2(Out, Char, Supplementary::Refuse, Start, Error)) return false;
      continue;
    }
    // A backslash at the very end yields '\0', which matches no case and so ends in the error of
    // the default branch.
    const char Kind = At + 1 < Text.size() ? Text[At + 1] : '\0';
    switch (Kind) {
      case '\\':
        Out.push_back(u'\\');
        At += 2;
        continue;
      case 't':
        Out.push_back(u'\t');
        At += 2;
        continue;
      case 'n':
        Out.push_back(u'\n');
        At += 2;
        continue;
      case 'r':
        Out.push_back(u'\r');
        At += 2;
        continue;
      case 'u': {
        unsigned Unit = 0;
        // Six units are the backslash, the 'u' and four digits. A short text skips the loop and
        // fails below.
        bool Good = Text.size() - At >= 6;
        for (size_t Index = 2; Good && Index < 6; ++Index) {
          const int Digit = HexValue(Text[At + Index]);
          Good = Digit >= 0;
          Unit = Unit << 4 | static_cast<unsigned>(Digit);
        }
        if (!Good) {
          Error = "bad \\u escape at byte " + std::to_string(Start) + " (four hexadecimal digits needed)";
          return false;
        }
        // The value is stored unchecked, so a lone surrogate or U+0000 can enter this way, though
        // a raw surrogate in UTF-8 is refused.
        Out.push_back(static_cast<char16_t>(Unit));
        At += 6;
        continue;
      }
      default:
        Error = "bad escape at byte " + std::to_string(Start);
        return false;
    }
  }
  return true;
}

// Adds to Out without clearing it, so a caller can build a line from several pieces.
void AppendEscaped(std::string& Out, std::u16string_view Text) {
  Out.reserve(Out.size() + Text.size());
  for (const char16_t Unit : Text) {
    // Printable ASCII but the backslash stands for itself: most of every node text.
    if (Unit >= 0x20 && Unit < 0x7F && Unit != u'\\') {
      Out.push_back(static_cast<char>(Unit));
      continue;
    }
    switch (Unit) {
      case u'\\':
        Out += "\\\\";
        continue;
      case u'\t':
        Out += "\\t";
        continue;
      case u'\n':
        Out += "\\n";
        continue;
      case u'\r':
        Out += "\\r";
        continue;
      default:
        break;
    }
    if (Unit < 0x20 || Unit == 0x7F || IsSurrogate(Unit)) {
      const char Code[] = {'\\',
                           'u',
                           HexDigits[Unit >> 12],
                           HexDigits[(Unit >> 8) & 0xF],
                           HexDigits[(Unit >> 4) & 0xF],
                           HexDigits[Unit & 0xF]};
      Out.append(Code, sizeof(Code));
    } else {
      AppendUtf8(Out, Unit);
    }
  }
}

std::string Escape(std::u16string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  AppendEscaped(Out, Text);
  return Out;
}

}  // namespace devpath
