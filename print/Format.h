// The format engine: a format string and an argument list to UCS-2 or 8-bit text,
// always bounded and terminated, or only counted. Its directives:
//   %d %u %x %X %p   integers (32-bit, or 64-bit with l/L; p is always 64-bit)
//   %a               8-bit text          %s %S   UCS-2 text        %c  UCS-2 character
//   %g               EFI_GUID*           %t      EFI_TIME*         %r  EFI_STATUS name
// with the flags '-', '+', ' ', ',', '0', width, '.' precision and '*'.
//
// Every argument takes one 64-bit slot: a 32-bit value is the low half of its slot, and
// a caller passes a 64-bit value wherever a directive reads 64 bits (l, L, p, r, '*').
// The checked FormatWithFlags and PrintToBuffer below make the compiler hold every call
// inside the project to that (print/FormatCheck.h).
#pragma once

#include "platform/Uefi.h"
#include "print/FormatCheck.h"

// The flag word. Callers set only FMT_OUT_UCS2, FMT_IN_UCS2 and FMT_COUNT_ONLY; the
// engine clears the rest at every format character.
inline constexpr UINTN FMT_LEFT = 0x0001;
inline constexpr UINTN FMT_PLUS = 0x0002;
inline constexpr UINTN FMT_SPACE = 0x0004;
inline constexpr UINTN FMT_COMMAS = 0x0008;
inline constexpr UINTN FMT_64BIT = 0x0010;
inline constexpr UINTN FMT_ZEROS = 0x0020;
inline constexpr UINTN FMT_OUT_UCS2 = 0x0040;
inline constexpr UINTN FMT_HEX = 0x0080;
inline constexpr UINTN FMT_IN_UCS2 = 0x0100;
inline constexpr UINTN FMT_WIDTH = 0x0200;
inline constexpr UINTN FMT_ARG_UCS2 = 0x0400;
inline constexpr UINTN FMT_PRECISION = 0x0800;
inline constexpr UINTN FMT_REVERSED = 0x1000;
inline constexpr UINTN FMT_COUNT_ONLY = 0x2000;
inline constexpr UINTN FMT_UNSIGNED = 0x4000;

// Buffer sizes and format strings above this many characters are refused.
inline constexpr UINTN MaxFormatCharacters = 1000000;

extern "C" {
// "0123456789ABCDEF": digits are upper case for every radix.
extern const CHAR8 HexDigits[17];
// Names of statuses 0..5 (entries 0..5) and of errors 1..33 (entries 6..38).
extern const CHAR8* const StatusNames[39];

// Formats into Buffer (BufferSize output characters, terminator included) or, with
// FMT_COUNT_ONLY, only counts. Returns the characters written (terminator excluded),
// in count-only mode the characters unlimited room would take, and 0 for a refused
// call, which writes nothing at all.
UINTN FormatCore(VOID* Buffer, UINTN BufferSize, UINTN Flags, const VOID* Format, VA_LIST Arguments);
// FormatCore for a UCS-2 format into UCS-2 output, in one pass, for the formats node
// texts are made of: plain characters and the directives x, X, d, u with an optional
// width (and '0') and l; s and a, also with ".*"; g; c. Returns the characters written,
// exactly what FormatCore writes with room enough, or one of the two values below:
// FormatNotQuick for anything else (a directive or flag outside that set, a negative
// number, a NULL pointer, the character 0, a line end, a refused call), and
// FormatTooLong when the text and its terminator would not fit BufferSize characters.
// Either way the caller asks FormatCore; what is in Buffer then is undefined.
inline constexpr UINTN FormatNotQuick = ~UINTN{0};
inline constexpr UINTN FormatTooLong = ~UINTN{0} - 1;
UINTN FormatQuick(CHAR16* Buffer, UINTN BufferSize, const CHAR16* Format, VA_LIST Arguments);
// Length of 8-bit text: 0 for NULL, 1,000,001 for anything longer than 1,000,000.
UINTN AsciiLength(const CHAR8* String);
// Writes Character Count times while the position is below End; returns the position
// after the last character written.
UINT8* FillChars(UINT8* Buffer, UINT8* End, INTN Count, UINT16 Character, UINTN CharSize);
}

// The variadic entry points as outside callers link them (C linkage, unchecked), and as
// tests reach them with formats made at run time.
namespace Unchecked {
extern "C" {
// FormatCore with the arguments given directly.
UINTN FormatWithFlags(VOID* Buffer, UINTN BufferSize, UINTN Flags, const VOID* Format, ...);
// UCS-2 format into a UCS-2 buffer of BufferSize bytes.
UINTN PrintToBuffer(CHAR16* Buffer, UINTN BufferSize, const CHAR16* Format, ...);
}
}  // namespace Unchecked

// The checked front ends: the same calls, with the literal format matched against the
// arguments at compile time. An 8-bit format goes with Flags without FMT_IN_UCS2, a
// UCS-2 format with it.
template <typename... Arguments>
[[gnu::always_inline]] inline UINTN FormatWithFlags(VOID* Buffer, UINTN BufferSize, UINTN Flags,
                                                    CheckedFormat<CHAR8, FormatCheck::NoDeduce<Arguments>...> Format,
                                                    Arguments... Values) {
  return Unchecked::FormatWithFlags(Buffer, BufferSize, Flags, Format.Text, Values...);
}
template <typename... Arguments>
[[gnu::always_inline]] inline UINTN FormatWithFlags(VOID* Buffer, UINTN BufferSize, UINTN Flags,
                                                    CheckedFormat<CHAR16, FormatCheck::NoDeduce<Arguments>...> Format,
                                                    Arguments... Values) {
  return Unchecked::FormatWithFlags(Buffer, BufferSize, Flags, Format.Text, Values...);
}
template <typename... Arguments>
[[gnu::always_inline]] inline UINTN PrintToBuffer(CHAR16* Buffer, UINTN BufferSize,
                                                  CheckedFormat<CHAR16, FormatCheck::NoDeduce<Arguments>...> Format,
                                                  Arguments... Values) {
  return Unchecked::PrintToBuffer(Buffer, BufferSize, Format.Text, Values...);
}
