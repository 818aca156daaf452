// The image entry point. It records the boot-services table and publishes the debug
// port on the driver's own image handle; it calls nothing of the library.
#include "driver/DebugPort.h"

EFI_STATUS EFIAPI DebugPortDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  DriverBootServices = SystemTable->BootServices;
  // A non-NULL handle makes the protocol land on the image handle itself.
  EFI_HANDLE Handle = ImageHandle;
  return DriverBootServices->InstallProtocolInterface(&Handle, &EFI_DEBUGPORT_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                                      const_cast<EFI_DEBUGPORT_PROTOCOL*>(&DebugPortInterface));
}
