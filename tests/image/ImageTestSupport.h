// The fixture of the image tests: each test gets the built driver image freshly loaded
// (so its module variable is NULL again), a fresh firmware, the port trap over the
// image's code and a cleared simulated UART. TearDown fails the test when the image
// called a boot service it has no business with, misused the pool or left a block live.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "image/Firmware.h"
#include "image/ImageLoader.h"
#include "image/LinkerMap.h"
#include "image/PeFile.h"
#include "image/PortTrap.h"
#include "platform/Uefi.h"

#ifndef DEBUGPATH_EFI_IMAGE
#error "DEBUGPATH_EFI_IMAGE must name the built driver image"
#endif
#ifndef DEBUGPATH_EFI_MAP
#error "DEBUGPATH_EFI_MAP must name the image's linker map"
#endif

inline constexpr const char* BuiltImagePath = DEBUGPATH_EFI_IMAGE;
inline constexpr const char* BuiltMapPath = DEBUGPATH_EFI_MAP;

// Fills the stack below the caller with a pattern, so that a call made next finds it in
// every slot it does not write itself. A narrow value passed where a 64-bit variadic
// slot is read then shows the pattern in its upper bytes, whatever earlier calls left
// there: the comparison of the two builds catches it every time.
__attribute__((noinline)) void DirtyStack();

class DriverImageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The image's copy of a public symbol, found through the linker map and relocated to
  // where the image lies; nullptr (and a test failure) when the map lacks it.
  void* SymbolAddress(const std::string& Name);
  template <typename T>
  T* Symbol(const std::string& Name) {
    return static_cast<T*>(SymbolAddress(Name));
  }

  // Calls the image's entry point as a dispatcher does.
  EFI_STATUS RunEntry();
  // The image's DriverBootServices variable.
  EFI_BOOT_SERVICES* ImageDriverBootServices();

  PeFile File;
  LinkerMap Map;
  LoadedImage Image;
  int HandleObject = 0;  // the image handle is its address
  EFI_HANDLE ImageHandle = &HandleObject;
};
