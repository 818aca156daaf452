// A simulated 16550 UART behind the host build's port I/O. It records every access
// in order and answers line-status reads from a script, so tests can check the exact
// port trace of the debug port.
#pragma once

#include <vector>

#include "platform/Uefi.h"

struct PortAccess {
  UINT16 Port;
  bool IsWrite;
  UINT8 Value;
  bool operator==(const PortAccess&) const = default;
};

enum class LineStatusScript {
  AlwaysReady,  // bit 5 set on every read
  ReadyAfter,   // bit 5 clear for the first NotReadyReads reads, then set
  NoUart,       // every read gives 0xFF, as with nothing on the bus
  BitFiveOnly,  // every bit but 5 set (0xDF) for the first NotReadyReads reads, then bit 5 alone (0x20)
};

// Clears the trace and sets the line-status script for the next test.
void SimUartReset(LineStatusScript Script = LineStatusScript::AlwaysReady, unsigned NotReadyReads = 0);
const std::vector<PortAccess>& SimUartTrace();
