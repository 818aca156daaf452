// Bounded text length and decimal and hexadecimal conversion of UCS-2 text.
// Texts are NUL-terminated; a conversion refuses a text over MaxTextLength characters
// as a whole, before interpreting any of it.
#pragma once

#include "platform/Uefi.h"

inline constexpr UINTN MaxTextLength = 1000000;

extern "C" {
// Characters before the first NUL, examining at most MaxCount characters (MaxCount
// when none of them is NUL). A NULL Text gives 0.
UINTN TextLength(const CHAR16* Text, UINTN MaxCount);

// Value 0..15 of a hexadecimal digit (either case), 0xFF for any other character.
UINTN HexDigitValue(CHAR16 Char);

// Decimal or hexadecimal text to a 64-bit value, after skipping blanks (space, tab)
// and leading zeros; ParseHex also takes a 0x or 0X after a zero.
//   EFI_INVALID_PARAMETER  NULL Text or Value, or text over MaxTextLength: nothing written.
//   EFI_UNSUPPORTED        overflow: Value all ones, End at the digit that overflowed.
//   EFI_SUCCESS            Value converted (0 without digits), End at the first non-digit.
// End is optional.
EFI_STATUS ParseDecimal(const CHAR16* Text, const CHAR16** End, UINTN* Value);
EFI_STATUS ParseHex(const CHAR16* Text, const CHAR16** End, UINTN* Value);

// ParseDecimal for a caller that has already measured the whole text against
// MaxTextLength, so that a text holding many numbers is measured once, not once per
// number. Text and Value must not be NULL.
EFI_STATUS ConvertDecimal(const CHAR16* Text, const CHAR16** End, UINTN* Value);

// The value ParseHex would store; 0 for a NULL or over-long text.
UINTN ParseHexLoose(const CHAR16* Text);
}
