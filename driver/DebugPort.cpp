// The COM1 debug port: a write-only channel to the 16550 UART at 0x3F8. The UART is
// never programmed; its line settings are whatever the platform left.
#include "driver/DebugPort.h"

#include "platform/PortIo.h"

namespace {
constexpr UINT16 TransmitHoldingPort = 0x3F8;  // base + 0
constexpr UINT16 LineStatusPort = 0x3FD;       // base + 5
constexpr UINT8 TransmitterEmpty = 0x20;       // line status bit 5
constexpr UINTN BurstSize = 16;                // one 16550 transmit FIFO
}  // namespace

EFI_STATUS EFIAPI DebugPortWrite(EFI_DEBUGPORT_PROTOCOL* This, UINT32 Timeout, UINTN* BufferSize, VOID* Buffer) {
  // A NULL count would fault the caller's firmware; refuse it before any port access.
  if (BufferSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN Remaining = *BufferSize;
  if (Buffer == nullptr) {
    return EFI_SUCCESS;
  }
  const auto* Next = static_cast<const UINT8*>(Buffer);
  while (Remaining != 0) {
    // An empty transmit holding register means the whole FIFO is free, so one wait
    // covers a burst of 16. The wait has no limit; Timeout is not used.
    while ((PortRead8(LineStatusPort) & TransmitterEmpty) == 0) {
    }
    for (UINTN Burst = 0; Burst < BurstSize && Remaining != 0; ++Burst, --Remaining) {
      PortWrite8(TransmitHoldingPort, *Next++);
    }
  }
  return EFI_SUCCESS;
}

// Reset and Poll take only This, Read takes four arguments; one routine serves all three
// slots. Under the Microsoft x64 convention the first four arguments travel in registers,
// the caller always reserves their stack home and pops the stack itself, so a routine
// that reads none of its arguments returns correctly whichever slot called it. C++ has
// no type for that, so the sanitizer's call-type check is waived for this routine alone
// (it stays on for every other indirect call).
__attribute__((no_sanitize("function"))) EFI_STATUS EFIAPI DebugPortNoOp(EFI_DEBUGPORT_PROTOCOL* This, UINT32 Timeout,
                                                                         UINTN* BufferSize, VOID* Buffer) {
  return EFI_SUCCESS;
}

const EFI_DEBUGPORT_PROTOCOL DebugPortInterface = {
    reinterpret_cast<EFI_DEBUGPORT_RESET>(DebugPortNoOp),
    DebugPortWrite,
    DebugPortNoOp,
    reinterpret_cast<EFI_DEBUGPORT_POLL>(DebugPortNoOp),
};
