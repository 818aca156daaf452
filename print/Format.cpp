// Not built yet.
#include "print/Format.h"
const CHAR8 HexDigits[17] = "0123456789ABCDEF";
const CHAR8* const StatusNames[39] = {};
UINTN FormatCore(VOID*, UINTN, UINTN, const VOID*, VA_LIST) { return 0; }
UINTN FormatWithFlags(VOID*, UINTN, UINTN, const VOID*, ...) { return 0; }
UINTN PrintToBuffer(CHAR16*, UINTN, const CHAR16*, ...) { return 0; }
UINTN AsciiLength(const CHAR8*) { return 0; }
UINT8* FillChars(UINT8* Buffer, UINT8*, INTN, UINT16, UINTN) { return Buffer; }
