// The loader itself: the built image loads away from its preferred base with its
// relocations applied and its map matching, and damaged images are refused with a
// message naming what is wrong.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "devicepath/DevicePath.h"
#include "image/ImageTestSupport.h"

namespace {
// Overwrites a field of sizeof(T) bytes. The assertion returns from this function alone, so an
// offset past the end writes nothing and marks the test as failed while the caller goes on.
template <typename T>
void Store(std::vector<uint8_t>& Bytes, uint64_t Offset, T Value) {
  ASSERT_LE(Offset + sizeof(T), Bytes.size());
  std::memcpy(Bytes.data() + Offset, &Value, sizeof(T));
}

// The file offset of a relative virtual address inside a section's raw data.
uint64_t FileOffset(const PeFile& File, uint32_t Rva) {
  const PeSection* Section = File.SectionAt(Rva);
  EXPECT_NE(Section, nullptr) << "no section holds " << Rva;
  // An address 0x10 bytes into a section lies 0x10 bytes past that section's RawOffset in the
  // file.
  return Section == nullptr ? 0 : Section->RawOffset + (Rva - Section->VirtualAddress);
}

// Locates the first relocation block in the file. Its page address is at +0, its size at +4 and
// its first entry at +8, which are the places the damage cases overwrite.
uint64_t RelocationOffset(const PeFile& File) {
  return FileOffset(File, File.Directories[PeBaseRelocationDirectory].VirtualAddress);
}

// A failed read is only a non-fatal failure here, so the caller still has to check that it
// received any bytes.
PeFile BuiltImage() {
  PeFile File;
  std::string Error;
  EXPECT_TRUE(ReadPeFile(BuiltImagePath, File, Error)) << Error;
  return File;
}
}  // namespace

TEST_F(DriverImageTest, LoadsAwayFromItsPreferredBaseWithRelocationsApplied) {
  EXPECT_NE(reinterpret_cast<uintptr_t>(Image.Base), File.ImageBase);
  // Without this check, an image whose relocation blocks held nothing but padding entries would
  // pass as relocated.
  EXPECT_GT(Image.RelocationsApplied, 0u);
  // The map's entry symbol is the header's entry point.
  uint64_t EntryRva = 0;
  std::string Error;
  ASSERT_TRUE(Map.Rva("DebugPortDriverEntry", EntryRva, Error)) << Error;
  EXPECT_EQ(EntryRva, File.EntryPoint);
  // Every pointer in the dispatch tables was relocated: keywords into the image, the
  // converters into its code.
  const auto* Parsers = Symbol<NodeParserRow>("NodeParserTable");
  const auto* Formatters = Symbol<NodeFormatterRow>("NodeFormatterTable");
  ASSERT_NE(Parsers, nullptr);
  ASSERT_NE(Formatters, nullptr);
  for (UINTN Row = 0; Row < NodeParserCount; ++Row) {
    EXPECT_TRUE(Image.Contains(reinterpret_cast<uintptr_t>(Parsers[Row].Keyword))) << "parser row " << Row;
    EXPECT_TRUE(Image.InCode(reinterpret_cast<uintptr_t>(Parsers[Row].Parser))) << "parser row " << Row;
  }
  // The closing row of nulls sits at index NodeParserCount, so the loop above has covered every
  // row before it.
  EXPECT_EQ(Parsers[NodeParserCount].Keyword, nullptr);
  EXPECT_EQ(Parsers[NodeParserCount].Parser, nullptr);
  for (UINTN Row = 0; Row < NodeFormatterCount; ++Row) {
    EXPECT_TRUE(Image.InCode(reinterpret_cast<uintptr_t>(Formatters[Row].Formatter))) << "formatter row " << Row;
  }
  EXPECT_EQ(Formatters[NodeFormatterCount].Formatter, nullptr);
  // Before the entry point runs the module variable is NULL, as the loader left .bss.
  EXPECT_EQ(ImageDriverBootServices(), nullptr);
}

TEST(ImageLoader, RefusesMalformedImages) {
  const PeFile Good = BuiltImage();
  ASSERT_FALSE(Good.Bytes.empty());
  ASSERT_GE(Good.Sections.size(), 2u);
  // The COFF header follows the 4-byte PE signature, and the machine type is its first field.
  const uint64_t Coff = Good.PeOffset + 4;
  const uint64_t Optional = Good.OptionalOffset;
  const uint64_t Sections = Good.SectionTableOffset;
  const uint64_t Relocations = RelocationOffset(Good);
  // Damage edits a copy of the good file in place, and Message is a part of the error text
  // expected for it.
  struct Case {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Damage;
    const char* Message;
  };
  // The offsets are those of the PE32+ layout. In the optional header the entry point is at 16,
  // the section alignment at 32, SizeOfImage at 56, the subsystem at 68 and the data directories
  // from 112, 8 bytes each. A section header takes 40 bytes, with its virtual address at 12 and
  // its raw data offset at 20, so Sections + 40 + 12 is the second section's address.
  const Case Cases[] = {
      {"no MZ signature", [](auto& B) { B[0] = 'X'; }, "no MZ header"},
      {"cut before the PE header", [](auto& B) { B.resize(0x40); }, "no PE signature"},
      {"cut inside the section table", [&](auto& B) { B.resize(Sections + 20); }, "truncated section table"},
      {"32-bit x86 machine", [&](auto& B) { Store<uint16_t>(B, Coff, 0x14C); }, "not x86-64"},
      {"PE32 optional header", [&](auto& B) { Store<uint16_t>(B, Optional, 0x10B); }, "not a PE32+ image"},
      {"application subsystem", [&](auto& B) { Store<uint16_t>(B, Optional + 68, 10); }, "subsystem is 10"},
      {"entry point in the headers", [&](auto& B) { Store<uint32_t>(B, Optional + 16, 0x10); }, "entry point"},
      {"SizeOfImage too small", [&](auto& B) { Store<uint32_t>(B, Optional + 56, 0x1000); },
       "lies outside SizeOfImage"},
      {"SizeOfImage of 4 GiB", [&](auto& B) { Store<uint32_t>(B, Optional + 56, 0xFFFFF000); }, "implausibly large"},
      {"section alignment below a page", [&](auto& B) { Store<uint32_t>(B, Optional + 32, 0x200); },
       "section alignment"},
      {"section data past the end of the file", [&](auto& B) { Store<uint32_t>(B, Sections + 20, 0x7FFFFFF0); },
       "runs past the end of the file"},
      {"overlapping sections",
       [&](auto& B) { Store<uint32_t>(B, Sections + 40 + 12, Good.Sections[0].VirtualAddress); }, "overlaps"},
      {"an import directory",
       [&](auto& B) {
         Store<uint32_t>(B, Optional + 112 + 8 * PeImportDirectory, Good.Sections[1].VirtualAddress);
         // The size follows the address in a directory entry. CheckLoadable looks at the size
         // alone, so this second store is what makes the import directory count as present.
         Store<uint32_t>(B, Optional + 112 + 8 * PeImportDirectory + 4, 40);
       },
       "imports symbols"},
      {"no base relocations",
       [&](auto& B) { Store<uint32_t>(B, Optional + 112 + 8 * PeBaseRelocationDirectory + 4, 0); },
       "no base relocations"},
      {"relocation block size below its header", [&](auto& B) { Store<uint32_t>(B, Relocations + 4, 6); },
       "base relocation block"},
      {"relocation block larger than the directory", [&](auto& B) { Store<uint32_t>(B, Relocations + 4, 0x100000); },
       "base relocation block"},
      {"32-bit relocation", [&](auto& B) { Store<uint16_t>(B, Relocations + 8, 0x3000); },
       "unsupported base relocation type 3"},
      {"relocation outside the image", [&](auto& B) { Store<uint32_t>(B, Relocations, 0x7FFFF000); },
       "lies outside the image"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.What);
    // Each case starts from the undamaged bytes, so the message can only come from its own damage.
    std::vector<uint8_t> Bytes = Good.Bytes;
    Each.Damage(Bytes);
    PeFile Damaged;
    LoadedImage Loaded;
    std::string Error;
    const bool Parsed = ParsePeFile(Bytes, Damaged, Error);
    // Either stage may refuse the file. The loader is skipped when parsing fails, so Error keeps
    // the message of the stage that refused.
    const bool Loadable = Parsed && LoadImage(Damaged, Loaded, Error);
    EXPECT_FALSE(Loadable);
    EXPECT_NE(Error.find(Each.Message), std::string::npos) << "message: " << Error;
    // The relocation cases fail after memory has been mapped, so this also checks that no pointer
    // to the discarded mapping is handed out.
    EXPECT_EQ(Loaded.Base, nullptr);
    // Does nothing for a refused image, and releases the mapping if a damaged one was loaded after
    // all.
    UnloadImage(Loaded);
  }
  // The undamaged bytes load.
  PeFile Copy;
  LoadedImage Loaded;
  std::string Error;
  ASSERT_TRUE(ParsePeFile(Good.Bytes, Copy, Error)) << Error;
  // The good bytes take the same route as the damaged ones, which shows that the refusals come
  // from the damage and not from the route.
  EXPECT_TRUE(LoadImage(Copy, Loaded, Error)) << Error;
  UnloadImage(Loaded);
}

TEST(ImageLoader, RefusesAMapThatIsNoLinkerMap) {
  LinkerMap Map;
  std::string Error;
  EXPECT_FALSE(ParseLinkerMap("hello\n", Map, Error));
  EXPECT_NE(Error.find("not a linker map"), std::string::npos) << Error;
  // A small map with one name listed twice and one listed once, both under the heading that
  // ParseLinkerMap waits for before it accepts symbol rows.
  const std::string Text =
      " Timestamp is 6b2ac717 (x)\n Preferred load address is 0000000140000000\n"
      "  Address         Publics by Value              Rva+Base               Lib:Object\n"
      " 0001:00000000       Twice                      0000000140001000     a.obj\n"
      " 0001:00000010       Twice                      0000000140001010     b.obj\n"
      " 0001:00000020       Once                       0000000140001020     b.obj\n";
  ASSERT_TRUE(ParseLinkerMap(Text, Map, Error)) << Error;
  uint64_t Rva = 0;
  EXPECT_TRUE(Map.Rva("Once", Rva, Error));
  // 0x140001020 less the base 0x140000000.
  EXPECT_EQ(Rva, 0x1020u);
  // The duplicate did not stop the parse above; only asking for that name fails.
  EXPECT_FALSE(Map.Rva("Twice", Rva, Error));
  EXPECT_NE(Error.find("more than once"), std::string::npos) << Error;
  EXPECT_FALSE(Map.Rva("Missing", Rva, Error));
  // The word after "Timestamp is" is not 8 hexadecimal digits, so the map counts as having no
  // timestamp although its base is valid.
  EXPECT_FALSE(ParseLinkerMap(" Timestamp is zz\n Preferred load address is 0000000140000000\n", Map, Error));
}

TEST(PortInstructionDecoder, DecodesInAndOutWithImmediateAndDxPorts) {
  struct Case {
    std::vector<uint8_t> Code;
    bool Valid;
    bool IsWrite;
    unsigned Width;
    bool PortInDx;
    uint8_t Immediate;
    unsigned Length;
  };
  // In these opcodes bit 0 selects a byte or a wider access, bit 1 selects in or out, and bit 3
  // takes the port from DX instead of an immediate byte. The prefix 0x66 narrows the wider access
  // from 4 bytes to 2. Length counts prefix, opcode and immediate, so 0x66 0xE5 0x10 has length 3.
  const Case Cases[] = {
      {{0xEC}, true, false, 1, true, 0, 1},            // in al, dx
      {{0xEE}, true, true, 1, true, 0, 1},             // out dx, al
      {{0xE4, 0x61}, true, false, 1, false, 0x61, 2},  // in al, 0x61
      {{0xE6, 0x80}, true, true, 1, false, 0x80, 2},   // out 0x80, al
      {{0xED}, true, false, 4, true, 0, 1},            // in eax, dx
      {{0x66, 0xEF}, true, true, 2, true, 0, 2},       // out dx, ax
      {{0x66, 0xE5, 0x10}, true, false, 2, false, 0x10, 3},
      {{0xE4}, false, false, 0, false, 0, 0},        // immediate missing
      {{0x66, 0xEC}, false, false, 0, false, 0, 0},  // size prefix on a byte access
      {{0x6E}, false, false, 0, false, 0, 0},        // outsb is not emulated
      {{0x90}, false, false, 0, false, 0, 0},
      {{}, false, false, 0, false, 0, 0},
  };
  for (const Case& Each : Cases) {
    PortInstruction Op{};
    SCOPED_TRACE(testing::PrintToString(Each.Code));
    // The vector's size is passed as the limit, so the lone 0xE4 and the empty sequence check that
    // the decoder does not read past the bytes it was given.
    ASSERT_EQ(DecodePortInstruction(Each.Code.data(), Each.Code.size(), Op), Each.Valid);
    // After a refusal only the return value is checked, not the fields of Op.
    if (!Each.Valid) continue;
    EXPECT_EQ(Op.IsWrite, Each.IsWrite);
    EXPECT_EQ(Op.Width, Each.Width);
    EXPECT_EQ(Op.PortInDx, Each.PortInDx);
    EXPECT_EQ(Op.Immediate, Each.Immediate);
    EXPECT_EQ(Op.Length, Each.Length);
  }
}

TEST(ImageFirmware, EveryOtherBootServiceFailsTheTestAndNamesItsSlot) {
  FirmwareReset();
  using AnyService = EFI_STATUS(EFIAPI*)();
  // Views the services behind the table header as an array of pointers, so that a loop can reach
  // each one by its slot number.
  auto* Slots = reinterpret_cast<VOID**>(reinterpret_cast<char*>(&Firmware().BootServices) + sizeof(EFI_TABLE_HEADER));
  std::vector<std::string> Called;
  for (std::size_t Slot = 0; Slot < EFI_BOOT_SERVICES_SLOT_COUNT; ++Slot) {
    const std::string Name = BootServiceName(Slot);
    ASSERT_NE(Slots[Slot], nullptr) << Name;
    // These three have working implementations that take arguments, so they must not be called
    // through AnyService.
    if (Name == "AllocatePool" || Name == "FreePool" || Name == "InstallProtocolInterface") continue;
    auto Service = reinterpret_cast<AnyService>(Slots[Slot]);
    // Starts as success so that the comparison below fails unless the call really returned
    // EFI_UNSUPPORTED.
    EFI_STATUS Status = EFI_SUCCESS;
    // The macro catches the failure raised by the stub, so this test passes only if exactly one
    // non-fatal failure with that text occurs. Unlike the fatal form, it allows the statement to
    // use local variables.
    EXPECT_NONFATAL_FAILURE(Status = Service(), "boot service " + Name + " (slot");
    EXPECT_EQ(Status, EFI_UNSUPPORTED);
    Called.push_back(Name);
  }
  EXPECT_EQ(Firmware().UnexpectedServices, Called);
  // Confirms that exactly three slots were skipped, so a misspelt or repeated name in
  // BootServiceName would show up here.
  EXPECT_EQ(Called.size(), EFI_BOOT_SERVICES_SLOT_COUNT - 3);
  // Ties the array view to the named fields: LocateProtocol lies 320 bytes into the table, and
  // (320 - 24) / 8 is 37 with a 24-byte header.
  EXPECT_EQ(reinterpret_cast<VOID*>(Firmware().BootServices.LocateProtocol), Slots[37]);
  FirmwareReset();
}

TEST(ImageFirmware, PoolRecordsBlocksAndRefusesUnknownFrees) {
  FirmwareReset();
  EFI_BOOT_SERVICES& Services = Firmware().BootServices;
  VOID* Block = nullptr;
  ASSERT_EQ(Services.AllocatePool(EfiBootServicesData, 10, &Block), EFI_SUCCESS);
  ASSERT_EQ(Firmware().Live.size(), 1u);
  // The block is recorded with the size requested, not a rounded one.
  EXPECT_EQ(Firmware().Live.begin()->second.Size, 10u);
  EXPECT_EQ(Services.FreePool(Block), EFI_SUCCESS);
  // The first free removed the block from Live, so the same pointer is now unknown and the call is
  // refused.
  EXPECT_EQ(Services.FreePool(Block), EFI_INVALID_PARAMETER);
  VOID* Other = nullptr;
  // A wrong pool type is noted as an error, yet the allocation succeeds and has to be freed like
  // any other.
  ASSERT_EQ(Services.AllocatePool(EfiLoaderData, 1, &Other), EFI_SUCCESS);
  EXPECT_EQ(Services.FreePool(Other), EFI_SUCCESS);
  EXPECT_EQ(Firmware().PoolErrors.size(), 2u) << "a double free and a wrong pool type";
  EXPECT_TRUE(Firmware().Live.empty());
  // Clears the two errors provoked on purpose, since the firmware's records are shared by all
  // tests in the process.
  FirmwareReset();
}
