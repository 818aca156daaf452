// A minimal firmware for the loaded driver image: an EFI_SYSTEM_TABLE and an
// EFI_BOOT_SERVICES of the standard layout whose AllocatePool, FreePool and
// InstallProtocolInterface (Microsoft x64 convention, as the image calls them) record
// what they were given. Every other slot of the table is a stub that records its own
// name and fails the running test.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/Uefi.h"

struct FirmwareInstall {
  EFI_HANDLE Handle;  // *Handle as passed
  bool HandleWasNull;
  EFI_GUID Protocol;
  EFI_INTERFACE_TYPE InterfaceType;
  VOID* Interface;
};

struct FirmwareBlock {
  UINTN Size;
  EFI_MEMORY_TYPE Type;
};

struct FirmwareState {
  EFI_BOOT_SERVICES BootServices;
  EFI_SYSTEM_TABLE SystemTable;
  EFI_STATUS InstallResult;
  std::vector<FirmwareInstall> Installs;
  std::vector<std::string> UnexpectedServices;  // slot names, in call order
  std::map<const VOID*, FirmwareBlock> Live;
  std::size_t Allocations;
  std::size_t Frees;
  std::vector<std::string> PoolErrors;  // wrong pool type, NULL out pointer, unknown or double free
};

// Builds fresh tables and forgets everything recorded. Boot services take no context
// pointer, so, as in real firmware, there is one instance for the process.
void FirmwareReset();
FirmwareState& Firmware();

// The name of boot-services slot Index (0 is RaiseTPL), as the UEFI specification
// names it.
const char* BootServiceName(std::size_t Index);
