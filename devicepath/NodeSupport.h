// Helpers shared by the node families' parsers and formatters.
#pragma once

#include "devicepath/DevicePath.h"

// What the length helpers return when a string has no NUL within the node.
inline constexpr UINTN NoTerminator = ~UINTN{0};
// The largest node the 16-bit Length can describe.
inline constexpr UINTN MaxNodeLength = 0xFFFF;

extern "C" {
// NewNode for a length computed from the text: NULL when it would not fit the 16-bit
// Length (so nothing is written), otherwise NewNode's result.
EFI_DEVICE_PATH_PROTOCOL* NewSizedNode(UINT8 Type, UINT8 SubType, UINTN Length);

// True when Text and Other hold the same characters; keywords match exactly.
BOOLEAN TextEquals(const CHAR16* Text, const CHAR16* Other);

// Stores the low byte of each of the first Count characters of Text (8-bit node text).
void StoreAsciiText(VOID* Destination, const CHAR16* Text, UINTN Count);

// The number of 8-bit characters (bytes) before the first NUL byte at or after Offset
// within the node, or NoTerminator when no NUL lies before the node's end.
UINTN NodeAsciiLength(const EFI_DEVICE_PATH_PROTOCOL* Node, UINTN Offset);
// The same for UCS-2 text: characters before the first NUL character whose both bytes
// lie within the node.
UINTN NodeUcs2Length(const EFI_DEVICE_PATH_PROTOCOL* Node, UINTN Offset);

// Appends Count bytes as two upper-case hexadecimal digits each (the text of "%02x" per
// byte), in pieces rather than one append per byte: the buffer grows by about twice
// each append, so byte-sized appends would copy a long text over and over.
void AppendHexBytes(TextBuffer* Buffer, const UINT8* Bytes, UINTN Count);

// A formatter's guard: when the node is shorter than MinLength, appends its generic
// form and returns TRUE, and the formatter returns at once.
BOOLEAN AppendGenericIfShort(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, UINTN MinLength);
}

// The node's bytes, for offset arithmetic.
inline const UINT8* NodeBytes(const EFI_DEVICE_PATH_PROTOCOL* Node) { return reinterpret_cast<const UINT8*>(Node); }
inline UINT8* NodeBytes(EFI_DEVICE_PATH_PROTOCOL* Node) { return reinterpret_cast<UINT8*>(Node); }
