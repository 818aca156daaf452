// Little-endian access to fields at any byte offset. Device path fields are packed
// with no alignment, so every multi-byte field is read and written through these.
#pragma once

#include "platform/Uefi.h"

inline UINT16 ReadUnaligned16(const VOID* Address) {
  const auto* Byte = static_cast<const UINT8*>(Address);
  // Lower address holds the low byte: 0x34, 0x12 reads as 0x1234.
  return static_cast<UINT16>(Byte[0] | (Byte[1] << 8));
}

inline UINT32 ReadUnaligned32(const VOID* Address) {
  const auto* Byte = static_cast<const UINT8*>(Address);
  // Each byte is widened to UINT32 before its shift; left as an int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<UINT32>(Byte[0]) | (static_cast<UINT32>(Byte[1]) << 8) | (static_cast<UINT32>(Byte[2]) << 16) |
         (static_cast<UINT32>(Byte[3]) << 24);
}

inline UINT64 ReadUnaligned64(const VOID* Address) {
  const auto* Byte = static_cast<const UINT8*>(Address);
  // The upper half must be 64 bits wide before the shift, because shifting a 32-bit value by 32 is
  // undefined.
  return static_cast<UINT64>(ReadUnaligned32(Byte)) | (static_cast<UINT64>(ReadUnaligned32(Byte + 4)) << 32);
}

inline void WriteUnaligned16(VOID* Address, UINT16 Value) {
  auto* Byte = static_cast<UINT8*>(Address);
  Byte[0] = static_cast<UINT8>(Value);
  Byte[1] = static_cast<UINT8>(Value >> 8);
}

inline void WriteUnaligned32(VOID* Address, UINT32 Value) {
  auto* Byte = static_cast<UINT8*>(Address);
  for (int Index = 0; Index < 4; ++Index) {
    // The cast keeps the low 8 bits, so Index 1 of 0x11223344 stores 0x33.
    Byte[Index] = static_cast<UINT8>(Value >> (8 * Index));
  }
}

inline void WriteUnaligned64(VOID* Address, UINT64 Value) {
  // Drops the upper half here; the next call stores it at offset 4.
  WriteUnaligned32(Address, static_cast<UINT32>(Value));
  WriteUnaligned32(static_cast<UINT8*>(Address) + 4, static_cast<UINT32>(Value >> 32));
}
