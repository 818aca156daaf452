// Bounded text length and decimal and hexadecimal conversion of UCS-2 text. The
// conversions are strict about their input (length limit, exact overflow, a status)
// and lenient about the text (leading blanks and zeros, trailing characters).
#include "support/Number.h"

namespace {
constexpr UINTN AllOnes = 0xFFFFFFFFFFFFFFFFULL;

constexpr bool IsBlank(CHAR16 Char) { return Char == u' ' || Char == u'\t'; }
constexpr bool IsDecimalDigit(CHAR16 Char) { return Char >= u'0' && Char <= u'9'; }
constexpr bool IsHexDigit(CHAR16 Char) {
  return IsDecimalDigit(Char) || (Char >= u'A' && Char <= u'F') || (Char >= u'a' && Char <= u'f');
}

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
  for (; IsHexDigit(*Cursor); ++Cursor) {
    const UINTN Digit = HexDigitValue(*Cursor);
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

UINTN HexDigitValue(CHAR16 Char) {
  if (IsDecimalDigit(Char)) {
    return static_cast<UINTN>(Char - u'0');
  }
  if (Char >= u'a' && Char <= u'z') {
    Char = static_cast<CHAR16>(Char - u'a' + u'A');
  }
  return static_cast<UINTN>(Char - u'A' + 10);
}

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
