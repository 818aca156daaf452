// The driver: its image entry point and the COM1 debug port it installs.
#pragma once

#include "platform/BootServices.h"
#include "platform/Uefi.h"

extern "C" {
// The protocol instance installed on the image handle: Reset, Read and Poll are
// DebugPortNoOp, Write is DebugPortWrite. Constant; it holds no per-instance state.
extern const EFI_DEBUGPORT_PROTOCOL DebugPortInterface;

// Image entry point: records SystemTable->BootServices, installs DebugPortInterface
// under EFI_DEBUGPORT_PROTOCOL_GUID on ImageHandle and returns that call's status.
EFI_STATUS EFIAPI DebugPortDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);

// Sends *BufferSize bytes of Buffer to COM1, waiting for the transmitter to empty
// before every burst of up to 16 bytes. *BufferSize is never written.
EFI_STATUS EFIAPI DebugPortWrite(EFI_DEBUGPORT_PROTOCOL* This, UINT32 Timeout, UINTN* BufferSize, VOID* Buffer);

// Reset, Read and Poll: succeed and touch nothing.
EFI_STATUS EFIAPI DebugPortNoOp(EFI_DEBUGPORT_PROTOCOL* This, UINT32 Timeout, UINTN* BufferSize, VOID* Buffer);
}
