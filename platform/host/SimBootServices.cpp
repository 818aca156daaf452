#include "platform/host/SimBootServices.h"

#include <cstdlib>
#include <unordered_map>

#include "platform/BootServices.h"

namespace {
struct Block {
  std::size_t Size;
  EFI_MEMORY_TYPE Type;
};

// The simulated firmware's state. Boot services take no context pointer, so, as in
// real firmware, the table and its pool are one instance for the whole process.
struct SimState {
  EFI_BOOT_SERVICES Table{};
  EFI_SYSTEM_TABLE System{};
  std::unordered_map<const VOID*, Block> Live;
  std::vector<PoolFault> Faults;
  std::size_t Allocations = 0;
  std::size_t Failed = 0;  // allocations that returned an error
  std::size_t FailAt = 0;
  bool FailEvery = false;
  std::vector<InstallRecord> Installs;
  EFI_STATUS InstallResult = EFI_SUCCESS;
};
SimState& State() {
  static SimState Instance;
  return Instance;
}

EFI_STATUS EFIAPI SimAllocatePool(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID** Buffer) {
  SimState& Sim = State();
  ++Sim.Allocations;
  if (Buffer == nullptr) {
    ++Sim.Failed;
    return EFI_INVALID_PARAMETER;
  }
  if (Sim.FailEvery || (Sim.FailAt != 0 && Sim.Allocations == Sim.FailAt)) {
    ++Sim.Failed;
    return EFI_OUT_OF_RESOURCES;
  }
  if (PoolType != EfiBootServicesData) {
    Sim.Faults.push_back({PoolFault::WrongPoolType, nullptr});
  }
  // Never a zero-byte malloc, so every block has a distinct address.
  VOID* Memory = std::malloc(Size == 0 ? 1 : Size);
  if (Memory == nullptr) {
    ++Sim.Failed;
    return EFI_OUT_OF_RESOURCES;
  }
  Sim.Live[Memory] = {Size, PoolType};
  *Buffer = Memory;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SimFreePool(VOID* Buffer) {
  SimState& Sim = State();
  auto Found = Sim.Live.find(Buffer);
  if (Found == Sim.Live.end()) {
    Sim.Faults.push_back({PoolFault::DoubleOrUnknownFree, Buffer});
    return EFI_INVALID_PARAMETER;
  }
  Sim.Live.erase(Found);
  std::free(Buffer);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SimInstallProtocolInterface(EFI_HANDLE* Handle, const EFI_GUID* Protocol,
                                              EFI_INTERFACE_TYPE InterfaceType, VOID* Interface) {
  SimState& Sim = State();
  Sim.Installs.push_back({Handle != nullptr ? *Handle : nullptr, Protocol != nullptr ? *Protocol : EFI_GUID{},
                          InterfaceType, Interface});
  return Sim.InstallResult;
}
}  // namespace

void SimBootServicesInstall() {
  SimState& Sim = State();
  for (auto& [Address, Info] : Sim.Live) {
    std::free(const_cast<VOID*>(Address));
  }
  Sim.Live.clear();
  Sim.Faults.clear();
  Sim.Installs.clear();
  Sim.Allocations = 0;
  Sim.Failed = 0;
  Sim.FailAt = 0;
  Sim.FailEvery = false;
  Sim.InstallResult = EFI_SUCCESS;
  Sim.Table = EFI_BOOT_SERVICES{};
  Sim.Table.Hdr.Signature = 0x56524553544f4f42ULL;  // "BOOTSERV"
  Sim.Table.Hdr.HeaderSize = sizeof(EFI_BOOT_SERVICES);
  Sim.Table.AllocatePool = SimAllocatePool;
  Sim.Table.FreePool = SimFreePool;
  Sim.Table.InstallProtocolInterface = SimInstallProtocolInterface;
  Sim.System = EFI_SYSTEM_TABLE{};
  Sim.System.Hdr.Signature = 0x5453595320494249ULL;  // "IBI SYST"
  Sim.System.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
  Sim.System.BootServices = &Sim.Table;
  DriverBootServices = &Sim.Table;
}

EFI_BOOT_SERVICES* SimBootServicesTable() { return &State().Table; }
EFI_SYSTEM_TABLE* SimSystemTable() { return &State().System; }
std::size_t SimPoolLiveBlocks() { return State().Live.size(); }
std::size_t SimPoolAllocationCount() { return State().Allocations; }
std::size_t SimPoolFailedAllocations() { return State().Failed; }
std::size_t SimPoolBlockSize(const VOID* Block) {
  auto Found = State().Live.find(Block);
  return Found == State().Live.end() ? 0 : Found->second.Size;
}
const std::vector<PoolFault>& SimPoolFaults() { return State().Faults; }
void SimPoolFailAllocation(std::size_t K) { State().FailAt = K == 0 ? 0 : State().Allocations + K; }
void SimPoolFailEvery(bool Fail) { State().FailEvery = Fail; }
const std::vector<InstallRecord>& SimInstallCalls() { return State().Installs; }
void SimInstallResult(EFI_STATUS Status) { State().InstallResult = Status; }
