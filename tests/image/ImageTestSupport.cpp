/*
 * Builds the surroundings of each image test and judges afterwards what the image did in them. The
 * firmware's records belong to the whole process, so they are reset on both sides of a test.
 * Symbols are reached by adding the linker map's relative addresses to the place where the image
 * was loaded.
 */
#include "image/ImageTestSupport.h"

#include <cstring>

#include "platform/host/SimUart.h"

void DirtyStack() {
  unsigned char Area[8192];
  std::memset(Area, 0xA5, sizeof(Area));
  __asm__ __volatile__("" : : "r"(Area) : "memory");  // the stores must happen
}

void DriverImageTest::SetUp() {
  std::string Error;
  ASSERT_TRUE(ReadPeFile(BuiltImagePath, File, Error)) << BuiltImagePath << ": " << Error;
  ASSERT_TRUE(ReadLinkerMap(BuiltMapPath, Map, Error)) << BuiltMapPath << ": " << Error;
  // Both comparisons come before any symbol lookup, since addresses from another link would point
  // at the wrong code or data.
  ASSERT_EQ(Map.PreferredBase, File.ImageBase) << "the linker map does not belong to the image";
  ASSERT_EQ(Map.Timestamp, File.TimeDateStamp) << "the linker map is from another link than the image";
  FirmwareReset();
  ASSERT_TRUE(LoadImage(File, Image, Error)) << BuiltImagePath << ": " << Error;
  // The trap is given the loaded image, so loading has to come first.
  ASSERT_TRUE(InstallPortTrap(Image, Error)) << Error;
  SimUartReset();
}

void DriverImageTest::TearDown() {
  // The trap goes before the image it covers is unmapped. GoogleTest also runs TearDown after a
  // fatal failure in SetUp, when Image may still be empty.
  RemovePortTrap();
  const FirmwareState& Fw = Firmware();
  EXPECT_TRUE(Fw.UnexpectedServices.empty())
      << "the image called " << Fw.UnexpectedServices.size() << " boot service(s) it must not call, first "
      << (Fw.UnexpectedServices.empty() ? "" : Fw.UnexpectedServices[0]);
  for (const std::string& Fault : Fw.PoolErrors) {
    ADD_FAILURE() << "pool misuse through the image's boot services: " << Fault;
  }
  EXPECT_EQ(Fw.Live.size(), 0u) << "blocks of the image's pool left live";
  EXPECT_EQ(PortTrapCounts().WideAccesses, 0u) << "the image made a port access wider than a byte";
  UnloadImage(Image);
  FirmwareReset();
}

void* DriverImageTest::SymbolAddress(const std::string& Name) {
  uint64_t Rva = 0;
  std::string Error;
  if (!Map.Rva(Name, Rva, Error)) {
    ADD_FAILURE() << Error;
    return nullptr;
  }
  if (Rva >= Image.SizeOfImage) {
    ADD_FAILURE() << Name << " lies outside the image";
    return nullptr;
  }
  return Image.At(Rva);
}

EFI_STATUS DriverImageTest::RunEntry() {
  auto Entry = reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(Image.At(Image.EntryPoint));
  return Entry(ImageHandle, &Firmware().SystemTable);
}

EFI_BOOT_SERVICES* DriverImageTest::ImageDriverBootServices() {
  // The symbol is the variable's address, so one more dereference gives its value. A missing
  // symbol also yields nullptr, but with a test failure recorded.
  auto** Variable = Symbol<EFI_BOOT_SERVICES*>("DriverBootServices");
  return Variable != nullptr ? *Variable : nullptr;
}
