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

// The port has no receive side: nothing is ever ready, and a read ends with no data, as
// one whose timeout ran out would. None of these touches the UART.
EFI_STATUS EFIAPI DebugPortReset(EFI_DEBUGPORT_PROTOCOL* This) { return EFI_SUCCESS; }

EFI_STATUS EFIAPI DebugPortRead(EFI_DEBUGPORT_PROTOCOL* This, UINT32 Timeout, UINTN* BufferSize, VOID* Buffer) {
  if (BufferSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // Asking for nothing is met at once; any other request gets no bytes, and the count
  // says so, so the caller never takes its buffer's old contents for input.
  if (*BufferSize == 0) {
    return EFI_SUCCESS;
  }
  *BufferSize = 0;
  return EFI_TIMEOUT;
}

EFI_STATUS EFIAPI DebugPortPoll(EFI_DEBUGPORT_PROTOCOL* This) { return EFI_NOT_READY; }

const EFI_DEBUGPORT_PROTOCOL DebugPortInterface = {
    DebugPortReset,
    DebugPortWrite,
    DebugPortRead,
    DebugPortPoll,
};
