// Not built yet.
#include "support/Number.h"
UINTN TextLength(const CHAR16*, UINTN) { return 0; }
UINTN HexDigitValue(CHAR16) { return 0; }
EFI_STATUS ParseDecimal(const CHAR16*, const CHAR16**, UINTN*) { return EFI_UNSUPPORTED; }
EFI_STATUS ParseHex(const CHAR16*, const CHAR16**, UINTN*) { return EFI_UNSUPPORTED; }
UINTN ParseHexLoose(const CHAR16*) { return 0; }
