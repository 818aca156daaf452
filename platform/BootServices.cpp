// The one module variable: set once by whoever starts the image, before anything can
// allocate, and never changed afterwards.
#include "platform/BootServices.h"

EFI_BOOT_SERVICES* DriverBootServices = nullptr;
