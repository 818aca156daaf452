// The driver: its image entry point and the COM1 debug port it installs.
#pragma once

#include "platform/BootServices.h"
#include "platform/Uefi.h"

extern "C" {
// The protocol instance installed on the image handle: DebugPortReset, DebugPortWrite,
// DebugPortRead and DebugPortPoll. Constant; it holds no per-instance state.
extern const EFI_DEBUGPORT_PROTOCOL DebugPortInterface;

// Image entry point: records SystemTable->BootServices, installs DebugPortInterface
// under EFI_DEBUGPORT_PROTOCOL_GUID on ImageHandle and returns that call's status.
EFI_STATUS EFIAPI DebugPortDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);

// Sends *BufferSize bytes of Buffer to COM1, waiting for the transmitter to empty
// before every burst of up to 16 bytes. *BufferSize is never written.
EFI_STATUS EFIAPI DebugPortWrite(EFI_DEBUGPORT_PROTOCOL* This, UINT32 Timeout, UINTN* BufferSize, VOID* Buffer);

// Nothing to reset: returns EFI_SUCCESS.
EFI_STATUS EFIAPI DebugPortReset(EFI_DEBUGPORT_PROTOCOL* This);

// The port is write-only, so no byte ever arrives: a count of 0 gives EFI_SUCCESS, any
// other count is set to 0 with EFI_TIMEOUT, a NULL BufferSize gives
// EFI_INVALID_PARAMETER. Buffer is never written.
EFI_STATUS EFIAPI DebugPortRead(EFI_DEBUGPORT_PROTOCOL* This, UINT32 Timeout, UINTN* BufferSize, VOID* Buffer);

// No byte is ever waiting: returns EFI_NOT_READY.
EFI_STATUS EFIAPI DebugPortPoll(EFI_DEBUGPORT_PROTOCOL* This);
}
