// Loads the driver image into this process the way a firmware's dispatcher would:
// checks the headers a loader relies on, maps every section at its virtual address in
// fresh memory (never at the preferred base), applies the base relocations and gives
// each section its own page protection. A malformed image is refused with a message
// naming the first problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/PeFile.h"

struct CodeRange {
  uintptr_t Begin;
  uintptr_t End;  // one past the last byte
};

struct LoadedImage {
  uint8_t* Base = nullptr;  // where the image lies in this process
  size_t MappedSize = 0;
  uint64_t PreferredBase = 0;
  uint32_t SizeOfImage = 0;
  uint32_t EntryPoint = 0;      // relative virtual address
  std::vector<CodeRange> Code;  // the executable sections as mapped
  size_t RelocationsApplied = 0;

  // The image's address for a relative virtual address.
  void* At(uint64_t Rva) const { return Base + Rva; }
  // True when [Address, Address + Size) lies inside an executable section.
  bool InCode(uintptr_t Address, size_t Size = 1) const;
  bool Contains(uintptr_t Address) const {
    return Address >= reinterpret_cast<uintptr_t>(Base) && Address - reinterpret_cast<uintptr_t>(Base) < SizeOfImage;
  }
};

// Checks File for what loading it needs (x86-64, PE32+, subsystem 11, page-aligned
// sections that do not overlap, an entry point in code, no imports). On failure returns
// false and sets Error.
bool CheckLoadable(const PeFile& File, std::string& Error);

// Applies File's base relocations to Mapped, a copy of the image laid out at its
// virtual addresses (SizeOfImage bytes) that will run at LoadAddress. Counts the
// relocations applied in Applied. Refuses a malformed relocation directory.
bool ApplyBaseRelocations(const PeFile& File, uint8_t* Mapped, uint64_t LoadAddress, size_t& Applied,
                          std::string& Error);

// CheckLoadable, then maps, relocates and protects. Image must be unloaded with
// UnloadImage.
bool LoadImage(const PeFile& File, LoadedImage& Image, std::string& Error);
void UnloadImage(LoadedImage& Image);
