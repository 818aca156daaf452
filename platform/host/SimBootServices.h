// Stand-in boot services for the host build: a pool that records every live block
// (size and pool type), catches double and unknown frees and can be told to fail the
// k-th allocation or every one; and an InstallProtocolInterface that records what it
// was given and returns a chosen status. Every other slot stays NULL.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/Uefi.h"

struct InstallRecord {
  EFI_HANDLE Handle;
  EFI_GUID Protocol;
  EFI_INTERFACE_TYPE InterfaceType;
  VOID* Interface;
};

struct PoolFault {
  enum Kind { DoubleOrUnknownFree, WrongPoolType } What;
  const VOID* Address;
};

// Resets the simulation and points DriverBootServices at its table.
void SimBootServicesInstall();
EFI_BOOT_SERVICES* SimBootServicesTable();
EFI_SYSTEM_TABLE* SimSystemTable();

// Pool registry.
std::size_t SimPoolLiveBlocks();
std::size_t SimPoolAllocationCount();  // successful and failed AllocatePool calls since the last install
std::size_t SimPoolFailedAllocations();  // AllocatePool calls that returned an error since the last install
std::size_t SimPoolBlockSize(const VOID* Block);  // 0 when the block is not live
const std::vector<PoolFault>& SimPoolFaults();
void SimPoolFailAllocation(std::size_t K);  // the K-th AllocatePool call from now (1-based) fails; 0 disables
void SimPoolFailEvery(bool Fail);           // every AllocatePool call fails while set

// InstallProtocolInterface recording.
const std::vector<InstallRecord>& SimInstallCalls();
void SimInstallResult(EFI_STATUS Status);
