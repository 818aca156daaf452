/*
 * Provides the boot services and system table that the image under test calls into, and records
 * what it does with them. FirmwareReset builds both tables: every service slot first gets a stub
 * that fails the test, then pool allocation, pool release and protocol installation get working
 * versions. Those services and the stubs write to one shared state, which tests read, and steer
 * through InstallResult, by way of Firmware(). The state starts out zeroed, so FirmwareReset has
 * to run before the image is given the tables.
 */
#include "image/Firmware.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// Indexed by slot, so the order must match the order of the function pointers in
// EFI_BOOT_SERVICES.
constexpr const char* SlotNames[EFI_BOOT_SERVICES_SLOT_COUNT] = {
    "RaiseTPL",
    "RestoreTPL",
    "AllocatePages",
    "FreePages",
    "GetMemoryMap",
    "AllocatePool",
    "FreePool",
    "CreateEvent",
    "SetTimer",
    "WaitForEvent",
    "SignalEvent",
    "CloseEvent",
    "CheckEvent",
    "InstallProtocolInterface",
    "ReinstallProtocolInterface",
    "UninstallProtocolInterface",
    "HandleProtocol",
    "Reserved",
    "RegisterProtocolNotify",
    "LocateHandle",
    "LocateDevicePath",
    "InstallConfigurationTable",
    "LoadImage",
    "StartImage",
    "Exit",
    "UnloadImage",
    "ExitBootServices",
    "GetNextMonotonicCount",
    "Stall",
    "SetWatchdogTimer",
    "ConnectController",
    "DisconnectController",
    "OpenProtocol",
    "CloseProtocol",
    "OpenProtocolInformation",
    "ProtocolsPerHandle",
    "LocateHandleBuffer",
    "LocateProtocol",
    "InstallMultipleProtocolInterfaces",
    "UninstallMultipleProtocolInterfaces",
    "CalculateCrc32",
    "CopyMem",
    "SetMem",
    "CreateEventEx",
};
constexpr std::size_t AllocatePoolSlot = 5;
constexpr std::size_t FreePoolSlot = 6;
constexpr std::size_t InstallProtocolInterfaceSlot = 13;
// These assertions tie the slot numbers to the real structure layout. With the 24-byte header and
// 8-byte pointers, AllocatePool at slot 5 lies at offset 64.
static_assert(__builtin_offsetof(EFI_BOOT_SERVICES, AllocatePool) ==
              sizeof(EFI_TABLE_HEADER) + AllocatePoolSlot * sizeof(VOID*));
static_assert(__builtin_offsetof(EFI_BOOT_SERVICES, FreePool) ==
              sizeof(EFI_TABLE_HEADER) + FreePoolSlot * sizeof(VOID*));
static_assert(__builtin_offsetof(EFI_BOOT_SERVICES, InstallProtocolInterface) ==
              sizeof(EFI_TABLE_HEADER) + InstallProtocolInterfaceSlot * sizeof(VOID*));

FirmwareState& State() {
  static FirmwareState Instance{};
  return Instance;
}

EFI_STATUS EFIAPI ImageAllocatePool(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID** Buffer) {
  FirmwareState& Fw = State();
  // Counted before any check, so failed requests count as well.
  ++Fw.Allocations;
  if (Buffer == nullptr) {
    Fw.PoolErrors.push_back("AllocatePool without a place for the block");
    return EFI_INVALID_PARAMETER;
  }
  if (PoolType != EfiBootServicesData) {
    // A wrong pool type is noted as an error, but the request is still served so the image can
    // carry on.
    Fw.PoolErrors.push_back("AllocatePool of pool type " + std::to_string(PoolType));
  }
  // malloc(0) may return null, which would look like exhausted memory, so an empty request takes
  // one byte. The record below keeps the requested size of 0.
  VOID* Memory = std::malloc(Size == 0 ? 1 : Size);
  if (Memory == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  Fw.Live[Memory] = {Size, PoolType};
  *Buffer = Memory;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ImageFreePool(VOID* Buffer) {
  FirmwareState& Fw = State();
  ++Fw.Frees;
  // Only addresses in Live reach free. A null pointer is never stored there, so freeing null is
  // reported as an error too.
  auto Found = Fw.Live.find(Buffer);
  if (Found == Fw.Live.end()) {
    Fw.PoolErrors.push_back("FreePool of a block the pool did not hand out (or freed twice)");
    return EFI_INVALID_PARAMETER;
  }
  Fw.Live.erase(Found);
  std::free(Buffer);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ImageInstallProtocolInterface(EFI_HANDLE* Handle, const EFI_GUID* Protocol,
                                                EFI_INTERFACE_TYPE InterfaceType, VOID* Interface) {
  FirmwareState& Fw = State();
  FirmwareInstall Call{};
  // Tells a null Handle argument apart from a pointer to a null handle, since both leave
  // Call.Handle null.
  Call.HandleWasNull = Handle == nullptr;
  Call.Handle = Handle != nullptr ? *Handle : nullptr;
  if (Protocol != nullptr) {
    Call.Protocol = *Protocol;
  }
  Call.InterfaceType = InterfaceType;
  Call.Interface = Interface;
  // The call is recorded even when InstallResult is a failure. No handle is created and *Handle is
  // never written.
  Fw.Installs.push_back(Call);
  return Fw.InstallResult;
}

// A slot the driver has no business calling. The Microsoft convention leaves the
// arguments to the caller, so one signature serves every slot.
template <std::size_t Slot>
EFI_STATUS EFIAPI UnexpectedService() {
  // Each slot has its own instantiation, which is how a stub knows its name without looking at
  // arguments. The failure is not fatal to the run: the image gets EFI_UNSUPPORTED back and
  // continues.
  State().UnexpectedServices.push_back(SlotNames[Slot]);
  ADD_FAILURE() << "the image called the boot service " << SlotNames[Slot] << " (slot " << Slot << ")";
  return EFI_UNSUPPORTED;
}

template <std::size_t... Slot>
void FillUnexpected(VOID** Slots, std::index_sequence<Slot...>) {
  ((Slots[Slot] = reinterpret_cast<VOID*>(&UnexpectedService<Slot>)), ...);
}
}  // namespace

const char* BootServiceName(std::size_t Index) {
  return Index < EFI_BOOT_SERVICES_SLOT_COUNT ? SlotNames[Index] : "(no such slot)";
}

FirmwareState& Firmware() { return State(); }

void FirmwareReset() {
  FirmwareState& Fw = State();
  // Releases blocks the image never freed, so pointers from before a reset must not be used
  // afterwards.
  for (auto& [Block, Info] : Fw.Live) {
    std::free(const_cast<VOID*>(Block));
  }
  Fw.Live.clear();
  Fw.Installs.clear();
  Fw.UnexpectedServices.clear();
  Fw.PoolErrors.clear();
  Fw.Allocations = 0;
  Fw.Frees = 0;
  Fw.InstallResult = EFI_SUCCESS;

  Fw.BootServices = EFI_BOOT_SERVICES{};
  Fw.BootServices.Hdr.Signature = 0x56524553544f4f42ULL;  // "BOOTSERV"
  // The major revision is in the upper 16 bits and the minor in the lower, giving 0x00020046.
  Fw.BootServices.Hdr.Revision = (2 << 16) | 70;
  Fw.BootServices.Hdr.HeaderSize = sizeof(EFI_BOOT_SERVICES);
  VOID* Slots[EFI_BOOT_SERVICES_SLOT_COUNT];
  // The stubs must go in first, because this fills every slot and would overwrite the three
  // working services.
  FillUnexpected(Slots, std::make_index_sequence<EFI_BOOT_SERVICES_SLOT_COUNT>{});
  Slots[AllocatePoolSlot] = reinterpret_cast<VOID*>(&ImageAllocatePool);
  Slots[FreePoolSlot] = reinterpret_cast<VOID*>(&ImageFreePool);
  Slots[InstallProtocolInterfaceSlot] = reinterpret_cast<VOID*>(&ImageInstallProtocolInterface);
  // Copies the pointers in just past the header, which keeps the fields set above.
  std::memcpy(reinterpret_cast<char*>(&Fw.BootServices) + sizeof(EFI_TABLE_HEADER), Slots, sizeof(Slots));

  Fw.SystemTable = EFI_SYSTEM_TABLE{};
  Fw.SystemTable.Hdr.Signature = 0x5453595320494249ULL;  // "IBI SYST"
  Fw.SystemTable.Hdr.Revision = (2 << 16) | 70;
  Fw.SystemTable.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
  // Points into the static state, so the address stays the same across resets.
  Fw.SystemTable.BootServices = &Fw.BootServices;
}
