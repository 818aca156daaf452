// Byte-wide x86 port I/O. The image uses the real in/out instructions
// (platform/image/PortIo.cpp); the host build links a simulated 16550 UART in
// their place (platform/host/SimUart.cpp).
#pragma once

#include "platform/Uefi.h"

extern "C" {
UINT8 PortRead8(UINT16 Port);
void PortWrite8(UINT16 Port, UINT8 Value);
}
