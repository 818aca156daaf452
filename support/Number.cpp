// Bounded text length and decimal and hexadecimal conversion of UCS-2 text. The
// conversions are strict about their input (length limit, exact overflow, a status)
// and lenient about the text (leading blanks and zeros, trailing characters).
#include "support/Number.h"

namespace {
constexpr UINTN AllOnes = 0xFFFFFFFFFFFFFFFFULL;

constexpr bool IsBlank(CHAR16 Char) { return Char == u' ' || Char == u'\t'; }
constexpr bool IsDecimalDigit(CHAR16 Char) { return Char >= u'0' && Char <= u'9'; }
// The digit value of every 8-bit character, NotHexDigit where it is none: one load per
// digit instead of a chain of range tests.
constexpr UINT8 NotHexDigit = 0xFF;
struct HexDigitTable {
  UINT8 Values[256];
};
constexpr HexDigitTable MakeHexDigitTable() {
  HexDigitTable Table{};
  for (UINTN Char = 0; Char < 256; ++Char) {
    Table.Values[Char] = Char >= '0' && Char <= '9'   ? static_cast<UINT8>(Char - '0')
                         : Char >= 'A' && Char <= 'F' ? static_cast<UINT8>(Char - 'A' + 10)
                         : Char >= 'a' && Char <= 'f' ? static_cast<UINT8>(Char - 'a' + 10)
                                                      : NotHexDigit;
  }
  return Table;
}
constexpr HexDigitTable HexDigitValues = MakeHexDigitTable();
static_assert(HexDigitValues.Values[u'f'] == 15 && HexDigitValues.Values[u'G'] == NotHexDigit);

// The digit's value, or NotHexDigit for any other character.
constexpr UINTN DigitValue(CHAR16 Char) { return Char < 256 ? HexDigitValues.Values[Char] : NotHexDigit; }

// One more than the limit, so that a text of exactly MaxTextLength characters still fits.
bool TextTooLong(const CHAR16* Text) { return TextLength(Text, MaxTextLength + 1) > MaxTextLength; }

// Blanks first, then zeros: "0 x10" stops at the blank after the zero.
const CHAR16* SkipBlanksAndZeros(const CHAR16* Text, bool* SkippedZero) {
  while (IsBlank(*Text)) {
    ++Text;
  }
  *SkippedZero = *Text == u'0';
  while (*Text == u'0') {
    ++Text;
  }
  return Text;
}

// ParseHex without the operand checks. Returns EFI_SUCCESS or EFI_UNSUPPORTED (overflow)
// and always sets *Value; *End is left at Text when an 'x' follows no zero ("x10").
EFI_STATUS ConvertHex(const CHAR16* Text, const CHAR16** End, UINTN* Value) {
  bool SkippedZero;
  const CHAR16* Cursor = SkipBlanksAndZeros(Text, &SkippedZero);
  if (*Cursor == u'x' || *Cursor == u'X') {
    if (!SkippedZero) {
      *End = Text;
      *Value = 0;
      return EFI_SUCCESS;
    }
    ++Cursor;
  }
  UINTN Result = 0;
  for (UINTN Digit; (Digit = DigitValue(*Cursor)) != NotHexDigit; ++Cursor) {
    // Exact: refused only when Result * 16 + Digit would pass 2^64 - 1.
    if (Result > (AllOnes - Digit) >> 4) {
      *End = Cursor;
      *Value = AllOnes;
      return EFI_UNSUPPORTED;
    }
    Result = Result * 16 + Digit;
  }
  *End = Cursor;
  *Value = Result;
  return EFI_SUCCESS;
}
}  // namespace

UINTN TextLength(const CHAR16* Text, UINTN MaxCount) {
  if (Text == nullptr) {
    return 0;
  }
  UINTN Length = 0;
  while (Length < MaxCount && Text[Length] != 0) {
    ++Length;
  }
  return Length;
}

UINTN HexDigitValue(CHAR16 Char) { return DigitValue(Char); }

EFI_STATUS ParseDecimal(const CHAR16* Text, const CHAR16** End, UINTN* Value) {
  if (Text == nullptr || Value == nullptr || TextTooLong(Text)) {
    return EFI_INVALID_PARAMETER;
  }
  return ConvertDecimal(Text, End, Value);
}

EFI_STATUS ConvertDecimal(const CHAR16* Text, const CHAR16** End, UINTN* Value) {
  bool SkippedZero;
  const CHAR16* Cursor = SkipBlanksAndZeros(Text, &SkippedZero);
  UINTN Result = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  for (; IsDecimalDigit(*Cursor); ++Cursor) {
    const UINTN Digit = static_cast<UINTN>(*Cursor - u'0');
    // Exact: refused only when Result * 10 + Digit would pass 2^64 - 1.
    if (Result > (AllOnes - Digit) / 10) {
      Result = AllOnes;
      Status = EFI_UNSUPPORTED;
      break;
    }
    Result = Result * 10 + Digit;
  }
  if (End != nullptr) {
    *End = Cursor;
  }
  *Value = Result;
  return Status;
}

EFI_STATUS ParseHex(const CHAR16* Text, const CHAR16** End, UINTN* Value) {
  if (Text == nullptr || Value == nullptr || TextTooLong(Text)) {
    return EFI_INVALID_PARAMETER;
  }
  const CHAR16* Stop;
  const EFI_STATUS Status = ConvertHex(Text, &Stop, Value);
  if (End != nullptr) {
    *End = Stop;
  }
  return Status;
}

UINTN ParseHexLoose(const CHAR16* Text) {
  UINTN Value;
  // A NULL or over-long text has no value; 0 stands for it.
  return ParseHex(Text, nullptr, &Value) == EFI_INVALID_PARAMETER ? 0 : Value;
}
