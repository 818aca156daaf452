#include "platform/host/SimBootServices.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/BootServices.h"

namespace {
struct Block {
  std::size_t Size;
  EFI_MEMORY_TYPE Type;
};

// The live blocks by address, in one open-addressed table (linear probing, deletion by
// moving later entries back), so that recording a block allocates nothing and costs a
// probe or two: the simulated pool should cost what a firmware pool costs, not the
// several allocations of a node-based map.
class LiveBlocks {
 public:
  void Insert(const VOID* Address, Block Info) {
    if ((Count + 1) * 2 > Slots.size()) Grow();
    Entry& Slot = Slots[Probe(Address)];
    if (Slot.Address == nullptr) ++Count;
    Slot = {Address, Info};
  }
  const Block* Find(const VOID* Address) const {
    if (Slots.empty() || Address == nullptr) return nullptr;
    const Entry& Slot = Slots[Probe(Address)];
    return Slot.Address == Address ? &Slot.Info : nullptr;
  }
  bool Erase(const VOID* Address) {
    if (Slots.empty() || Address == nullptr) return false;
    std::size_t Hole = Probe(Address);
    if (Slots[Hole].Address != Address) return false;
    const std::size_t Mask = Slots.size() - 1;
    // Entries after the hole whose home lies at or before it move back into it.
    for (std::size_t Next = (Hole + 1) & Mask; Slots[Next].Address != nullptr; Next = (Next + 1) & Mask) {
      const std::size_t Home = HomeOf(Slots[Next].Address);
      const bool StaysAfterHole = Hole <= Next ? (Hole < Home && Home <= Next) : (Hole < Home || Home <= Next);
      if (!StaysAfterHole) {
        Slots[Hole] = Slots[Next];
        Hole = Next;
      }
    }
    Slots[Hole] = {};
    --Count;
    return true;
  }
  std::size_t Size() const { return Count; }
  template <typename Visit>
  void ForEach(Visit&& Each) const {
    for (const Entry& Slot : Slots) {
      if (Slot.Address != nullptr) Each(Slot.Address, Slot.Info);
    }
  }
  void Clear() {
    Slots.assign(Slots.size(), Entry{});
    Count = 0;
  }

 private:
  struct Entry {
    const VOID* Address = nullptr;  // NULL: free
    Block Info{};
  };
  std::size_t HomeOf(const VOID* Address) const {
    const auto Bits = reinterpret_cast<std::uintptr_t>(Address) >> 4;
    return static_cast<std::size_t>((Bits * 0x9E3779B97F4A7C15ULL) >> 20) & (Slots.size() - 1);
  }
  // The slot holding Address, or the free slot where it would go.
  std::size_t Probe(const VOID* Address) const {
    const std::size_t Mask = Slots.size() - 1;
    std::size_t At = HomeOf(Address);
    while (Slots[At].Address != nullptr && Slots[At].Address != Address) At = (At + 1) & Mask;
    return At;
  }
  void Grow() {
    std::vector<Entry> Old(Slots.empty() ? 64 : Slots.size() * 2);
    Old.swap(Slots);
    Count = 0;
    for (const Entry& Slot : Old) {
      if (Slot.Address != nullptr) Insert(Slot.Address, Slot.Info);
    }
  }
  std::vector<Entry> Slots;
  std::size_t Count = 0;
};

// The simulated firmware's state. Boot services take no context pointer, so, as in
// real firmware, the table and its pool are one instance for the whole process.
struct SimState {
  EFI_BOOT_SERVICES Table{};
  EFI_SYSTEM_TABLE System{};
  LiveBlocks Live;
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
  Sim.Live.Insert(Memory, {Size, PoolType});
  *Buffer = Memory;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SimFreePool(VOID* Buffer) {
  SimState& Sim = State();
  if (!Sim.Live.Erase(Buffer)) {
    Sim.Faults.push_back({PoolFault::DoubleOrUnknownFree, Buffer});
    return EFI_INVALID_PARAMETER;
  }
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
  Sim.Live.ForEach([](const VOID* Address, const Block&) { std::free(const_cast<VOID*>(Address)); });
  Sim.Live.Clear();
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
std::size_t SimPoolLiveBlocks() { return State().Live.Size(); }
std::size_t SimPoolAllocationCount() { return State().Allocations; }
std::size_t SimPoolFailedAllocations() { return State().Failed; }
std::size_t SimPoolBlockSize(const VOID* Block) {
  const struct Block* Found = State().Live.Find(Block);
  return Found == nullptr ? 0 : Found->Size;
}
const std::vector<PoolFault>& SimPoolFaults() { return State().Faults; }
void SimPoolFailAllocation(std::size_t K) { State().FailAt = K == 0 ? 0 : State().Allocations + K; }
void SimPoolFailEvery(bool Fail) { State().FailEvery = Fail; }
const std::vector<InstallRecord>& SimInstallCalls() { return State().Installs; }
void SimInstallResult(EFI_STATUS Status) { State().InstallResult = Status; }
