#include "platform/host/SimUart.h"

#include "platform/PortIo.h"

namespace {
constexpr UINT16 LineStatusPort = 0x3FD;
constexpr UINT8 ReadyStatus = 0x60;  // transmit holding register and transmitter empty
constexpr UINT8 BusyStatus = 0x00;

// The simulated device's state: port I/O has no context argument, so the stand-in
// hardware lives here, as the real UART lives on the bus.
struct SimUartState {
  LineStatusScript Script = LineStatusScript::AlwaysReady;
  unsigned NotReadyLeft = 0;
  std::vector<PortAccess> Trace;
};
SimUartState& State() {
  static SimUartState Instance;
  return Instance;
}
}  // namespace

void SimUartReset(LineStatusScript Script, unsigned NotReadyReads) {
  State() = SimUartState{Script, NotReadyReads, {}};
}

const std::vector<PortAccess>& SimUartTrace() { return State().Trace; }

extern "C" UINT8 PortRead8(UINT16 Port) {
  SimUartState& Uart = State();
  UINT8 Value = 0xFF;
  if (Port == LineStatusPort) {
    switch (Uart.Script) {
      case LineStatusScript::AlwaysReady:
        Value = ReadyStatus;
        break;
      case LineStatusScript::ReadyAfter:
        if (Uart.NotReadyLeft != 0) {
          --Uart.NotReadyLeft;
          Value = BusyStatus;
        } else {
          Value = ReadyStatus;
        }
        break;
      case LineStatusScript::NoUart:
        Value = 0xFF;
        break;
      case LineStatusScript::BitFiveOnly:
        if (Uart.NotReadyLeft != 0) {
          --Uart.NotReadyLeft;
          Value = 0xDF;
        } else {
          Value = 0x20;
        }
        break;
    }
  }
  Uart.Trace.push_back({Port, false, Value});
  return Value;
}

extern "C" void PortWrite8(UINT16 Port, UINT8 Value) { State().Trace.push_back({Port, true, Value}); }
