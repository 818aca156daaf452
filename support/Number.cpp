// Not built yet, but for TextLength.
#include "support/Number.h"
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
UINTN HexDigitValue(CHAR16) { return 0; }
EFI_STATUS ParseDecimal(const CHAR16*, const CHAR16**, UINTN*) { return EFI_UNSUPPORTED; }
EFI_STATUS ParseHex(const CHAR16*, const CHAR16**, UINTN*) { return EFI_UNSUPPORTED; }
UINTN ParseHexLoose(const CHAR16*) { return 0; }
