// Shared pieces of the libFuzzer targets: the simulated boot services, a check that
// an input left no pool block live, and UCS-2 text made from fuzz bytes in a block of
// exactly its size, so the sanitizers catch any access past its terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/host/SimBootServices.h"

inline void FuzzFail(const char* What) {
  std::fprintf(stderr, "fuzz finding: %s\n", What);
  std::abort();
}

// Call once per input before the library runs; FuzzCheckPool after it.
inline void FuzzResetPool() {
  static bool Installed = false;
  if (!Installed) {
    SimBootServicesInstall();
    Installed = true;
  }
}

inline void FuzzCheckPool() {
  if (SimPoolLiveBlocks() != 0) FuzzFail("a pool block was left live");
  if (!SimPoolFaults().empty()) FuzzFail("a double, unknown or wrong-type pool operation");
}

// Bytes taken two at a time as UCS-2 code units (an odd last byte is dropped), NUL
// appended; Count excludes the NUL.
struct FuzzText {
  std::unique_ptr<char16_t[]> Text;
  size_t Count = 0;
};

inline FuzzText MakeUcs2(const uint8_t* Data, size_t Size) {
  FuzzText Out;
  Out.Count = Size / 2;
  Out.Text.reset(new char16_t[Out.Count + 1]);
  for (size_t Index = 0; Index < Out.Count; ++Index) {
    Out.Text[Index] = static_cast<char16_t>(Data[2 * Index] | (Data[2 * Index + 1] << 8));
  }
  Out.Text[Out.Count] = 0;
  return Out;
}
