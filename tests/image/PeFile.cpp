/*
 * Turns the bytes of a PE32+ image into a PeFile, header by header: MZ magic, PE signature, COFF
 * header, optional header, data directories, section table. ReadPeFile loads a file and hands its
 * bytes to ParsePeFile, which resets the result first and fills it as it goes, so after a failed
 * parse File may be partly filled while its Bytes are empty. SectionAt afterwards searches the
 * sections that parsing stored.
 */
#include "image/PeFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {
template <typename T>
bool Read(const std::vector<uint8_t>& Bytes, uint64_t Offset, T& Value) {
  // The subtraction runs only once Offset is known to lie within the file, so it cannot wrap as
  // Offset + sizeof(T) could. In 64 bytes a uint32_t at 60 fits, at 61 it does not.
  if (Offset > Bytes.size() || Bytes.size() - Offset < sizeof(T)) {
    return false;
  }
  std::memcpy(&Value, Bytes.data() + Offset, sizeof(T));
  return true;
}
}  // namespace

const PeSection* PeFile::SectionAt(uint32_t Rva) const {
  for (const PeSection& Section : Sections) {
    // Memory past the raw data and raw data past the virtual size both count as the section, hence
    // the larger size.
    uint32_t Extent = Section.VirtualSize > Section.RawSize ? Section.VirtualSize : Section.RawSize;
    // Comparing the distance avoids overflow in VirtualAddress + Extent. With 0x1000 and an extent
    // of 0x200, 0x11FF is inside and 0x1200 is not.
    if (Rva >= Section.VirtualAddress && Rva - Section.VirtualAddress < Extent) {
      return &Section;
    }
  }
  return nullptr;
}

bool ParsePeFile(std::vector<uint8_t> Bytes, PeFile& File, std::string& Error) {
  File = PeFile{};
  uint16_t DosMagic = 0;
  uint32_t PeOffset = 0;
  if (!Read(Bytes, 0, DosMagic) || DosMagic != 0x5A4D) {
    Error = "no MZ header";
    return false;
  }
  uint32_t Signature = 0;
  if (!Read(Bytes, 0x3C, PeOffset) || !Read(Bytes, PeOffset, Signature) || Signature != 0x00004550) {
    Error = "no PE signature";
    return false;
  }
  const uint64_t Coff = uint64_t{PeOffset} + 4;
  uint16_t SectionCount = 0, OptionalSize = 0;
  if (!Read(Bytes, Coff, File.Machine) || !Read(Bytes, Coff + 2, SectionCount) ||
      !Read(Bytes, Coff + 4, File.TimeDateStamp) || !Read(Bytes, Coff + 16, OptionalSize) ||
      !Read(Bytes, Coff + 18, File.Characteristics)) {
    Error = "truncated COFF header";
    return false;
  }
  const uint64_t Optional = Coff + 20;
  if (!Read(Bytes, Optional, File.Magic)) {
    Error = "truncated optional header";
    return false;
  }
  // The offsets below hold for PE32+ only; PE32 has a 4-byte ImageBase at another place.
  if (File.Magic != 0x20B) {
    Error = "not a PE32+ image (optional header magic is not 0x20B)";
    return false;
  }
  uint32_t DirectoryCount = 0;
  if (OptionalSize < 112 || !Read(Bytes, Optional + 16, File.EntryPoint) ||
      !Read(Bytes, Optional + 24, File.ImageBase) || !Read(Bytes, Optional + 32, File.SectionAlignment) ||
      !Read(Bytes, Optional + 56, File.SizeOfImage) || !Read(Bytes, Optional + 60, File.SizeOfHeaders) ||
      !Read(Bytes, Optional + 68, File.Subsystem) || !Read(Bytes, Optional + 70, File.DllCharacteristics) ||
      !Read(Bytes, Optional + 108, DirectoryCount)) {
    Error = "truncated optional header";
    return false;
  }
  // The directories start at 112 and take 8 bytes each, so 16 of them need an OptionalSize of at
  // least 240.
  if (DirectoryCount > 16 || 112 + uint64_t{DirectoryCount} * 8 > OptionalSize) {
    Error = "bad data directory count";
    return false;
  }
  for (uint32_t Index = 0; Index < DirectoryCount; ++Index) {
    PeDataDirectory Directory{};
    if (!Read(Bytes, Optional + 112 + Index * 8, Directory)) {
      Error = "truncated data directories";
      return false;
    }
    File.Directories.push_back(Directory);
  }
  const uint64_t SectionTable = Optional + OptionalSize;
  File.PeOffset = PeOffset;
  File.OptionalOffset = static_cast<uint32_t>(Optional);
  File.SectionTableOffset = static_cast<uint32_t>(SectionTable);
  for (uint16_t Index = 0; Index < SectionCount; ++Index) {
    const uint64_t Header = SectionTable + uint64_t{Index} * 40;
    char Name[9] = {};
    PeSection Section{};
    // This one check covers the whole 40-byte header, so the results of the reads below need no
    // test.
    if (Header + 40 > Bytes.size()) {
      Error = "truncated section table";
      return false;
    }
    // An 8-character name has no NUL in the file; the ninth byte of Name supplies it.
    std::memcpy(Name, Bytes.data() + Header, 8);
    Section.Name = Name;
    Read(Bytes, Header + 8, Section.VirtualSize);
    Read(Bytes, Header + 12, Section.VirtualAddress);
    Read(Bytes, Header + 16, Section.RawSize);
    Read(Bytes, Header + 20, Section.RawOffset);
    Read(Bytes, Header + 36, Section.Characteristics);
    if (uint64_t{Section.RawOffset} + Section.RawSize > Bytes.size()) {
      Error = "section " + Section.Name + " runs past the end of the file";
      return false;
    }
    if (uint64_t{Section.VirtualAddress} + Section.VirtualSize > File.SizeOfImage ||
        uint64_t{Section.VirtualAddress} + Section.RawSize > uint64_t{File.SizeOfImage} + File.SectionAlignment) {
      Error = "section " + Section.Name + " lies outside SizeOfImage";
      return false;
    }
    File.Sections.push_back(Section);
  }
  // Moved last, because every read above still needs the bytes.
  File.Bytes = std::move(Bytes);
  return true;
}

bool ReadPeFile(const std::string& Path, PeFile& File, std::string& Error) {
  std::ifstream Stream(Path, std::ios::binary);
  if (!Stream) {
    Error = "cannot open " + Path;
    return false;
  }
  std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
  return ParsePeFile(std::move(Bytes), File, Error);
}
