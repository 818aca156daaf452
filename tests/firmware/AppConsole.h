// Console output for the firmware tests' applications: the firmware's own text console
// (ConOut), which on the test machine is the same COM1 line the driver writes to. The
// host side reads these texts as markers and verdicts.
#pragma once

#include "platform/Uefi.h"

struct AppConsole {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Out;
};

// Writes an ASCII text (widened to UCS-2 in pieces, so any length is fine).
void ConsolePrint(const AppConsole& Console, const CHAR8* Text);
// Writes Value in hexadecimal with a 0x prefix.
void ConsolePrintHex(const AppConsole& Console, UINT64 Value);
// Writes Value in decimal.
void ConsolePrintDecimal(const AppConsole& Console, UINT64 Value);
