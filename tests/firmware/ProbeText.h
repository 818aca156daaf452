// The texts the probe writes through the debug port, shared with the host side that
// looks for them on the serial line: Length bytes of letters and digits (never a
// bracket, which the markers around them use) from a generator seeded by the length,
// so no text repeats inside another and a doubled or lost burst cannot pass unseen.
#pragma once

#include "platform/Uefi.h"

inline constexpr UINTN ProbeWriteLengths[] = {0, 1, 16, 17, 40, 100, 4096};
inline constexpr UINTN ProbeLongestWrite = 4096;

// Fills Text with the Length bytes of that length's text.
constexpr void ProbeTextFill(UINTN Length, CHAR8* Text) {
  constexpr CHAR8 Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  UINT64 State = 0x9E3779B97F4A7C15ULL ^ Length;
  for (UINTN Index = 0; Index < Length; ++Index) {
    State = State * 6364136223846793005ULL + 1442695040888963407ULL;
    Text[Index] = Alphabet[(State >> 33) % 36];
  }
}
