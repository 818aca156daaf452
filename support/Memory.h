// Byte copying and zeroing, and blocks of boot-services pool (EfiBootServicesData).
// Every block the library hands out comes from here; its receiver owns it and
// releases it with DriverBootServices->FreePool.
#pragma once

#include "platform/Uefi.h"

extern "C" {
// Copies Length bytes; overlapping ranges are copied correctly. Returns Destination.
VOID* MemCopy(VOID* Destination, const VOID* Source, UINTN Length);
// Zeroes Length bytes. Returns Buffer.
VOID* MemZero(VOID* Buffer, UINTN Length);

// A new block of Size bytes, or NULL. Its contents are undefined.
VOID* PoolAlloc(UINTN Size);
// A new block of Size zero bytes, or NULL.
VOID* PoolAllocZeroed(UINTN Size);
// A new block holding a copy of the Size bytes at Source, or NULL.
VOID* PoolDuplicate(UINTN Size, const VOID* Source);
// A new zero-filled block of NewSize bytes holding the first min(OldSize, NewSize)
// bytes of OldBuffer (which may be NULL). On success OldBuffer is released; on
// failure NULL is returned and OldBuffer is left intact with the caller.
VOID* PoolResize(UINTN OldSize, UINTN NewSize, VOID* OldBuffer);
}

// Releases a block from the pool services; a NULL block is ignored.
void PoolFree(VOID* Block);
