// A reader of PE32+ images (the PE/COFF image format) for checking
// and loading the driver image in tests. It validates every offset it follows against
// the file's size and reports the first problem as a message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeSection {
  std::string Name;
  uint32_t VirtualAddress;
  uint32_t VirtualSize;
  uint32_t RawOffset;
  uint32_t RawSize;
  uint32_t Characteristics;
  bool Executable() const { return (Characteristics & 0x20000000) != 0; }
  bool Writable() const { return (Characteristics & 0x80000000) != 0; }
};

struct PeDataDirectory {
  uint32_t VirtualAddress;
  uint32_t Size;
};

struct PeFile {
  std::vector<uint8_t> Bytes;
  // File offsets of the headers, for tests that damage an image on purpose.
  uint32_t PeOffset = 0;            // "PE\0\0"
  uint32_t OptionalOffset = 0;      // optional header
  uint32_t SectionTableOffset = 0;  // first section header (40 bytes each)
  uint16_t Machine = 0;
  uint32_t TimeDateStamp = 0;
  uint16_t Magic = 0;
  uint16_t Subsystem = 0;
  uint16_t Characteristics = 0;
  uint16_t DllCharacteristics = 0;
  uint64_t ImageBase = 0;
  uint32_t EntryPoint = 0;  // relative virtual address
  uint32_t SizeOfImage = 0;
  uint32_t SectionAlignment = 0;
  uint32_t SizeOfHeaders = 0;
  std::vector<PeDataDirectory> Directories;
  std::vector<PeSection> Sections;

  // The section that holds Rva, or nullptr.
  const PeSection* SectionAt(uint32_t Rva) const;
};

inline constexpr unsigned PeImportDirectory = 1;
inline constexpr unsigned PeBaseRelocationDirectory = 5;

// Parses Bytes; on failure returns false and sets Error.
bool ParsePeFile(std::vector<uint8_t> Bytes, PeFile& File, std::string& Error);
bool ReadPeFile(const std::string& Path, PeFile& File, std::string& Error);
