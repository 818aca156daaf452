#include "support/Memory.h"

#include "platform/BootServices.h"

namespace {
// One eight-byte word at any alignment; the compiler turns this into a plain move.
inline void CopyWord(UINT8* To, const UINT8* From) {
  UINT64 Word;
  __builtin_memcpy(&Word, From, sizeof(Word));
  __builtin_memcpy(To, &Word, sizeof(Word));
}
}  // namespace

VOID* MemCopy(VOID* Destination, const VOID* Source, UINTN Length) {
  auto* To = static_cast<UINT8*>(Destination);
  const auto* From = static_cast<const UINT8*>(Source);
  if (Length == 0) {
    return Destination;
  }
  // Forward unless the destination starts inside the source: a forward word copy is
  // safe below an overlapping source, since each word is read before it is overwritten.
  const UINTN FromAddress = reinterpret_cast<UINTN>(From);
  const UINTN ToAddress = reinterpret_cast<UINTN>(To);
  if (FromAddress >= ToAddress || FromAddress + (Length - 1) < ToAddress) {
    UINTN Index = 0;
    for (; Length - Index >= 8; Index += 8) {
      CopyWord(To + Index, From + Index);
    }
    for (; Index < Length; ++Index) {
      To[Index] = From[Index];
    }
  } else {
    for (UINTN Index = Length; Index-- != 0;) {
      To[Index] = From[Index];
    }
  }
  return Destination;
}

VOID* MemZero(VOID* Buffer, UINTN Length) {
  auto* To = static_cast<UINT8*>(Buffer);
  const UINT64 Zero = 0;
  UINTN Index = 0;
  for (; Length - Index >= 8; Index += 8) {
    __builtin_memcpy(To + Index, &Zero, sizeof(Zero));
  }
  for (; Index < Length; ++Index) {
    To[Index] = 0;
  }
  return Buffer;
}

VOID* PoolAlloc(UINTN Size) {
  VOID* Block = nullptr;
  // A warning status still delivers a block; only an error means none.
  if (EfiError(DriverBootServices->AllocatePool(EfiBootServicesData, Size, &Block))) {
    return nullptr;
  }
  return Block;
}

VOID* PoolAllocZeroed(UINTN Size) {
  VOID* Block = PoolAlloc(Size);
  if (Block != nullptr && Size != 0) {
    MemZero(Block, Size);
  }
  return Block;
}

VOID* PoolDuplicate(UINTN Size, const VOID* Source) {
  VOID* Block = PoolAlloc(Size);
  if (Block != nullptr && Size != 0 && Block != Source) {
    MemCopy(Block, Source, Size);
  }
  return Block;
}

VOID* PoolResize(UINTN OldSize, UINTN NewSize, VOID* OldBuffer) {
  VOID* Block = PoolAllocZeroed(NewSize);
  if (Block == nullptr) {
    return nullptr;  // the caller keeps OldBuffer as it was
  }
  if (OldBuffer == nullptr) {
    return Block;
  }
  const UINTN Kept = OldSize < NewSize ? OldSize : NewSize;
  if (Kept != 0 && Block != OldBuffer) {
    MemCopy(Block, OldBuffer, Kept);
  }
  DriverBootServices->FreePool(OldBuffer);
  return Block;
}

void PoolFree(VOID* Block) {
  if (Block != nullptr) {
    DriverBootServices->FreePool(Block);
  }
}
