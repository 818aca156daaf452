// The firmware tests' probe: an EFI application started after the driver. It finds
// the debug port the driver installed and drives every member. The texts it writes,
// and the windows in which nothing may reach the UART, are framed by markers on the
// firmware's console ("[write 17]" ... "[end]"), so the host can find them on the
// serial line and in the UART trace. Its verdict is the image's exit status, and a
// line per failed check.
#include "platform/Uefi.h"
#include "tests/firmware/AppConsole.h"
#include "tests/firmware/ProbeText.h"

namespace {
struct Failure {
  const CHAR8* What;
  UINT64 Got;
};

struct Probe {
  AppConsole Console;
  EFI_BOOT_SERVICES* Services;
  Failure Pending[32];
  UINTN PendingCount;
  UINTN Failures;
};

// Failures are printed only once a marked window is closed, so that the window holds
// nothing but the driver's own port accesses.
void Check(Probe& State, bool Holds, const CHAR8* What, UINT64 Got) {
  if (Holds) return;
  ++State.Failures;
  if (State.PendingCount < sizeof(State.Pending) / sizeof(State.Pending[0])) {
    State.Pending[State.PendingCount++] = {What, Got};
  }
}

void Flush(Probe& State) {
  for (UINTN Index = 0; Index < State.PendingCount; ++Index) {
    ConsolePrint(State.Console, "probe: FAIL ");
    ConsolePrint(State.Console, State.Pending[Index].What);
    ConsolePrint(State.Console, " (got ");
    ConsolePrintHex(State.Console, State.Pending[Index].Got);
    ConsolePrint(State.Console, ")\r\n");
  }
  State.PendingCount = 0;
}

void Open(Probe& State, const CHAR8* Marker, UINTN Number, bool WithNumber) {
  ConsolePrint(State.Console, "\r\n[");
  ConsolePrint(State.Console, Marker);
  if (WithNumber) {
    ConsolePrint(State.Console, " ");
    ConsolePrintDecimal(State.Console, Number);
  }
  ConsolePrint(State.Console, "]");
}

void Close(Probe& State) {
  ConsolePrint(State.Console, "[end]\r\n");
  Flush(State);
}

CHAR8 Text[ProbeLongestWrite];

// The protocol's handle: exactly one, and it is a loaded boot-service driver image.
EFI_DEBUGPORT_PROTOCOL* FindDebugPort(Probe& State) {
  UINTN Count = 0;
  EFI_HANDLE* Handles = nullptr;
  EFI_STATUS Status =
      State.Services->LocateHandleBuffer(ByProtocol, &EFI_DEBUGPORT_PROTOCOL_GUID, nullptr, &Count, &Handles);
  if (EfiError(Status)) {
    ConsolePrint(State.Console, "probe: no handle carries the debug port protocol (status ");
    ConsolePrintHex(State.Console, Status);
    ConsolePrint(State.Console, "); was the driver loaded first?\r\n");
    return nullptr;
  }
  Check(State, Count == 1, "exactly one handle carries the debug port", Count);
  EFI_HANDLE Handle = Count != 0 ? Handles[0] : nullptr;
  State.Services->FreePool(Handles);
  if (Handle == nullptr) return nullptr;

  EFI_LOADED_IMAGE_PROTOCOL* Loaded = nullptr;
  Status = State.Services->HandleProtocol(Handle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&Loaded));
  Check(State, Status == EFI_SUCCESS, "the debug port's handle is a loaded image", Status);
  if (Status == EFI_SUCCESS) {
    Check(State, Loaded->ImageCodeType == EfiBootServicesCode, "the image is a boot-service driver (code type)",
          Loaded->ImageCodeType);
  }
  EFI_DEBUGPORT_PROTOCOL* Port = nullptr;
  Status = State.Services->HandleProtocol(Handle, &EFI_DEBUGPORT_PROTOCOL_GUID, reinterpret_cast<VOID**>(&Port));
  Check(State, Status == EFI_SUCCESS && Port != nullptr, "HandleProtocol gives the debug port", Status);
  VOID* Located = nullptr;
  Status = State.Services->LocateProtocol(&EFI_DEBUGPORT_PROTOCOL_GUID, nullptr, &Located);
  Check(State, Status == EFI_SUCCESS && Located == Port, "LocateProtocol gives the same interface", Status);
  Flush(State);
  return Port;
}

void CheckWrites(Probe& State, EFI_DEBUGPORT_PROTOCOL* Port) {
  for (UINTN Length : ProbeWriteLengths) {
    ProbeTextFill(Length, Text);
    UINTN Size = Length;
    Open(State, "write", Length, true);
    const EFI_STATUS Status = Port->Write(Port, 0, &Size, Text);
    Close(State);
    Check(State, Status == EFI_SUCCESS, "Write returns EFI_SUCCESS", Status);
    Check(State, Size == Length, "Write leaves *BufferSize as it was", Size);
    Flush(State);
  }
  Open(State, "null size", 0, false);
  const EFI_STATUS Status = Port->Write(Port, 0, nullptr, Text);
  Close(State);
  Check(State, Status == EFI_INVALID_PARAMETER, "Write with a NULL BufferSize is EFI_INVALID_PARAMETER", Status);
  Flush(State);
}

// Reset, Read and Poll: their answers, and (the host checks the window) no port access.
void CheckQuietMembers(Probe& State, EFI_DEBUGPORT_PROTOCOL* Port) {
  UINT8 Input[8];
  for (UINT8& Byte : Input) Byte = 0x5A;
  Open(State, "quiet", 0, false);
  const EFI_STATUS Reset = Port->Reset(Port);
  UINTN EmptySize = 0;
  const EFI_STATUS EmptyRead = Port->Read(Port, 1000, &EmptySize, Input);
  UINTN Size = sizeof(Input);
  const EFI_STATUS Read = Port->Read(Port, 1000, &Size, Input);
  const EFI_STATUS NullRead = Port->Read(Port, 1000, nullptr, Input);
  const EFI_STATUS Poll = Port->Poll(Port);
  Close(State);
  Check(State, Reset == EFI_SUCCESS, "Reset returns EFI_SUCCESS", Reset);
  Check(State, EmptyRead == EFI_SUCCESS, "Read of 0 bytes returns EFI_SUCCESS", EmptyRead);
  Check(State, EmptySize == 0, "Read of 0 bytes leaves the count 0", EmptySize);
  Check(State, Read == EFI_TIMEOUT, "Read returns EFI_TIMEOUT (no data arrives)", Read);
  Check(State, Size == 0, "Read sets *BufferSize to 0", Size);
  Check(State, NullRead == EFI_INVALID_PARAMETER, "Read with a NULL BufferSize is EFI_INVALID_PARAMETER", NullRead);
  Check(State, Poll == EFI_NOT_READY, "Poll returns EFI_NOT_READY", Poll);
  bool Untouched = true;
  for (UINT8 Byte : Input) Untouched = Untouched && Byte == 0x5A;
  Check(State, Untouched, "Read leaves the buffer unwritten", 0);
  Flush(State);
}
}  // namespace

extern "C" EFI_STATUS EFIAPI DebugPortProbeEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  Probe State{};
  State.Console.Out = static_cast<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*>(SystemTable->ConOut);
  State.Services = SystemTable->BootServices;
  ConsolePrint(State.Console, "\r\nprobe: start\r\n");
  EFI_DEBUGPORT_PROTOCOL* Port = FindDebugPort(State);
  if (Port == nullptr) {
    ConsolePrint(State.Console, "probe: failed, no debug port\r\n");
    return EFI_NOT_FOUND;
  }
  // An empty window first: what the console's own accesses look like between two
  // markers, for the host to hold the quiet windows against.
  Open(State, "control", 0, false);
  Close(State);
  CheckWrites(State, Port);
  CheckQuietMembers(State, Port);
  if (State.Failures != 0) {
    ConsolePrint(State.Console, "probe: failed, ");
    ConsolePrintDecimal(State.Console, State.Failures);
    ConsolePrint(State.Console, " checks\r\n");
    return EFI_DEVICE_ERROR;
  }
  ConsolePrint(State.Console, "probe: all checks passed\r\n");
  return EFI_SUCCESS;
}
