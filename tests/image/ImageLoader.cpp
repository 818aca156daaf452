/*
 * Turns a parsed PE file into runnable memory in this process. LoadImage calls CheckLoadable
 * first, because the copying that follows relies on the bounds proved there. It then copies
 * headers and sections into a writable mapping, patches the pointers there through
 * ApplyBaseRelocations, and only afterwards gives the pages their final protection. Base is set as
 * the last stage, so a refused image leaves it null, and UnloadImage has nothing to unmap.
 */
#include "image/ImageLoader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr uint16_t MachineX64 = 0x8664;
constexpr uint16_t SubsystemBootServiceDriver = 11;
constexpr uint16_t RelocationAbsolute = 0;  // padding entry
constexpr uint16_t RelocationDir64 = 10;
constexpr uint64_t PageSize = 4096;
constexpr uint32_t MaxImageSize = 64 << 20;  // the driver is a few pages; refuse to map gigabytes

std::string Hex(uint64_t Value) {
  char Text[32];
  std::snprintf(Text, sizeof(Text), "0x%llx", static_cast<unsigned long long>(Value));
  return Text;
}

// Leaves a multiple of To unchanged, so 0x1000 stays 0x1000 and 0 stays 0, while 0x1001 becomes
// 0x2000 for a 4096-byte page. To must not be 0.
uint64_t RoundUp(uint64_t Value, uint64_t To) { return (Value + To - 1) / To * To; }

// A section's extent in memory: its virtual size, or its raw size when the linker left
// the virtual size 0.
uint64_t MemorySize(const PeSection& Section) {
  return Section.VirtualSize != 0 ? Section.VirtualSize : Section.RawSize;
}

// Copies the bytes instead of casting the pointer, since a field inside the image need not be
// aligned for T.
template <typename T>
T Load(const uint8_t* From) {
  T Value;
  std::memcpy(&Value, From, sizeof(T));
  return Value;
}
}  // namespace

// The bytes left are found by subtracting from End, so a huge Size cannot wrap the sum. In a range
// 0x1000 to 0x1010, address 0x100F passes with Size 1 and fails with Size 2. A span crossing from
// one section into the next is refused even if both are code.
bool LoadedImage::InCode(uintptr_t Address, size_t Size) const {
  for (const CodeRange& Range : Code) {
    if (Address >= Range.Begin && Address < Range.End && Range.End - Address >= Size) {
      return true;
    }
  }
  return false;
}

bool CheckLoadable(const PeFile& File, std::string& Error) {
  if (File.Machine != MachineX64) {
    Error = "machine is " + Hex(File.Machine) + ", not x86-64 (0x8664)";
    return false;
  }
  if (File.Magic != 0x20B) {
    Error = "not a PE32+ image";
    return false;
  }
  if (File.Subsystem != SubsystemBootServiceDriver) {
    Error = "subsystem is " + std::to_string(File.Subsystem) + ", not 11 (EFI boot service driver)";
    return false;
  }
  // mprotect works on whole pages, so each section has to start on a page of its own. The test for
  // 0 also protects the modulo by SectionAlignment further down.
  if (File.SectionAlignment == 0 || File.SectionAlignment % PageSize != 0) {
    Error = "section alignment " + Hex(File.SectionAlignment) + " is not a multiple of the page size";
    return false;
  }
  if (File.SizeOfImage > MaxImageSize) {
    Error = "SizeOfImage " + Hex(File.SizeOfImage) + " is implausibly large for this driver";
    return false;
  }
  // LoadImage copies SizeOfHeaders bytes, so they must fit both the file they come from and the
  // mapping they go to.
  if (File.SizeOfImage == 0 || File.SizeOfHeaders == 0 || File.SizeOfHeaders > File.SizeOfImage ||
      File.SizeOfHeaders > File.Bytes.size()) {
    Error = "SizeOfHeaders " + Hex(File.SizeOfHeaders) + " does not fit the file and SizeOfImage";
    return false;
  }
  if (File.Sections.empty()) {
    Error = "no sections";
    return false;
  }
  std::vector<const PeSection*> Ordered;
  for (const PeSection& Section : File.Sections) {
    Ordered.push_back(&Section);
  }
  // Once sorted by address, each section needs comparing only with the one before it. Sorting
  // pointers leaves File.Sections in its own order.
  std::sort(Ordered.begin(), Ordered.end(),
            [](const PeSection* A, const PeSection* B) { return A->VirtualAddress < B->VirtualAddress; });
  // Previous is the first page still free: headers of 0x400 bytes take the whole first page, so no
  // section may start below 0x1000.
  uint64_t Previous = RoundUp(File.SizeOfHeaders, PageSize);
  for (const PeSection* Section : Ordered) {
    if (Section->VirtualAddress % File.SectionAlignment != 0) {
      Error = "section " + Section->Name + " at " + Hex(Section->VirtualAddress) + " is not section-aligned";
      return false;
    }
    if (Section->VirtualAddress < Previous) {
      Error = "section " + Section->Name + " overlaps the headers or the section before it";
      return false;
    }
    // The sum is made in 64 bits, because a high address plus a large size would wrap in 32 bits
    // and pass the check.
    const uint64_t End = uint64_t{Section->VirtualAddress} + MemorySize(*Section);
    if (End > File.SizeOfImage) {
      Error = "section " + Section->Name + " lies outside SizeOfImage";
      return false;
    }
    // A section at 0x1000 of 0x1234 bytes ends at 0x2234, and the next may start at 0x3000.
    // Sharing a page would let one section's protection replace the other's.
    Previous = RoundUp(End, PageSize);
  }
  const PeSection* EntrySection = File.SectionAt(File.EntryPoint);
  if (EntrySection == nullptr || !EntrySection->Executable()) {
    Error = "entry point " + Hex(File.EntryPoint) + " lies in no executable section";
    return false;
  }
  if (File.Directories.size() > PeImportDirectory && File.Directories[PeImportDirectory].Size != 0) {
    Error = "the image imports symbols, which nothing here provides";
    return false;
  }
  return true;
}

// On failure Mapped may be partly patched, with Applied counting the pointers already changed;
// LoadImage then discards the mapping.
bool ApplyBaseRelocations(const PeFile& File, uint8_t* Mapped, uint64_t LoadAddress, size_t& Applied,
                          std::string& Error) {
  Applied = 0;
  // Unsigned arithmetic also covers a load address below the preferred base. From 0x140000000 to
  // 0x10000000 the difference wraps to 0xFFFFFFFED0000000, and adding it to 0x140001000 wraps back
  // to 0x10001000.
  const uint64_t Delta = LoadAddress - File.ImageBase;
  if (File.Directories.size() <= PeBaseRelocationDirectory || File.Directories[PeBaseRelocationDirectory].Size == 0) {
    if (Delta == 0) {
      return true;
    }
    Error = "no base relocations: the image cannot run away from its preferred base";
    return false;
  }
  const PeDataDirectory Directory = File.Directories[PeBaseRelocationDirectory];
  if (uint64_t{Directory.VirtualAddress} + Directory.Size > File.SizeOfImage) {
    Error = "base relocation directory lies outside the image";
    return false;
  }
  // The directory is given as a virtual address, so it is read from the mapped copy; the sections
  // must be in place before this runs.
  const uint8_t* Block = Mapped + Directory.VirtualAddress;
  uint64_t Left = Directory.Size;
  while (Left != 0) {
    if (Left < 8) {
      Error = "truncated base relocation block";
      return false;
    }
    const uint32_t PageRva = Load<uint32_t>(Block);
    const uint32_t BlockSize = Load<uint32_t>(Block + 4);
    // The minimum of 8 guarantees that the outer loop advances, and an even size keeps the last
    // 2-byte entry inside the block.
    if (BlockSize < 8 || BlockSize % 2 != 0 || BlockSize > Left) {
      Error = "base relocation block of size " + std::to_string(BlockSize) + " does not fit the directory";
      return false;
    }
    for (uint32_t Offset = 8; Offset < BlockSize; Offset += 2) {
      const uint16_t Entry = Load<uint16_t>(Block + Offset);
      // The top 4 bits hold the type and the low 12 the offset in the page: 0xA010 in a block for
      // page 0x2000 is type 10 at 0x2010.
      const uint16_t Type = Entry >> 12;
      const uint64_t Target = uint64_t{PageRva} + (Entry & 0xFFF);
      if (Type == RelocationAbsolute) {
        continue;
      }
      if (Type != RelocationDir64) {
        Error = "unsupported base relocation type " + std::to_string(Type) + " at " + Hex(Target);
        return false;
      }
      if (Target + 8 > File.SizeOfImage) {
        Error = "base relocation at " + Hex(Target) + " lies outside the image";
        return false;
      }
      const uint64_t Value = Load<uint64_t>(Mapped + Target) + Delta;
      std::memcpy(Mapped + Target, &Value, sizeof(Value));
      ++Applied;
    }
    Block += BlockSize;
    Left -= BlockSize;
  }
  return true;
}

bool LoadImage(const PeFile& File, LoadedImage& Image, std::string& Error) {
  // This forgets an earlier mapping without unmapping it, so an image still loaded must go through
  // UnloadImage first.
  Image = LoadedImage{};
  if (!CheckLoadable(File, Error)) {
    return false;
  }
  const size_t Size = RoundUp(File.SizeOfImage, PageSize);
  // Anonymous memory starts zeroed, which gives .bss and any section tail without file data its
  // required zeros.
  void* Memory = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Memory == MAP_FAILED) {
    Error = "cannot map " + std::to_string(Size) + " bytes";
    return false;
  }
  auto* Base = static_cast<uint8_t*>(Memory);
  std::memcpy(Base, File.Bytes.data(), File.SizeOfHeaders);
  for (const PeSection& Section : File.Sections) {
    // Raw data is padded to the file alignment and can exceed the virtual size: with 0x200 raw and
    // 0x123 virtual bytes, only 0x123 are copied.
    const size_t Copy = std::min<uint64_t>(Section.RawSize, MemorySize(Section));
    std::memcpy(Base + Section.VirtualAddress, File.Bytes.data() + Section.RawOffset, Copy);
  }
  if (!ApplyBaseRelocations(File, Base, reinterpret_cast<uintptr_t>(Base), Image.RelocationsApplied, Error)) {
    munmap(Memory, Size);
    return false;
  }
  // Headers read-only; each section as its characteristics say, never writable code.
  bool Protected = mprotect(Base, RoundUp(File.SizeOfHeaders, PageSize), PROT_READ) == 0;
  for (const PeSection& Section : File.Sections) {
    const uint64_t Length = RoundUp(MemorySize(Section), PageSize);
    int Protection = PROT_READ;
    // A section marked both executable and writable takes this branch and stays unwritable.
    if (Section.Executable()) {
      Protection |= PROT_EXEC;
      Image.Code.push_back({reinterpret_cast<uintptr_t>(Base + Section.VirtualAddress),
                            reinterpret_cast<uintptr_t>(Base + Section.VirtualAddress + MemorySize(Section))});
    } else if (Section.Writable()) {
      Protection |= PROT_WRITE;
    }
    if (Length != 0) {
      Protected = Protected && mprotect(Base + Section.VirtualAddress, Length, Protection) == 0;
    }
  }
  if (!Protected) {
    munmap(Memory, Size);
    Error = "cannot set the sections' page protection";
    return false;
  }
  Image.Base = Base;
  Image.MappedSize = Size;
  Image.PreferredBase = File.ImageBase;
  Image.SizeOfImage = File.SizeOfImage;
  Image.EntryPoint = File.EntryPoint;
  return true;
}

void UnloadImage(LoadedImage& Image) {
  if (Image.Base != nullptr) {
    munmap(Image.Base, Image.MappedSize);
  }
  Image = LoadedImage{};
}
