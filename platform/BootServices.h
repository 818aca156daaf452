// The boot-services table that the image's code calls through. The driver's entry point
// records it from its system table; an application linked with the library, or the
// host build's simulated firmware, sets it the same way. It lives here, below the
// driver and the library, so that neither has to reach into the other for it.
#pragma once

#include "platform/Uefi.h"

extern "C" {
// NULL until an entry point (or the simulation) sets it; the pool services read it.
extern EFI_BOOT_SERVICES* DriverBootServices;
}
