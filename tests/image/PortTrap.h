// Port I/O emulation for the loaded image. The image's in and out instructions fault
// in a user process (no I/O privilege is ever asked for, so no real port is touched):
// a SIGSEGV handler decodes the instruction at the faulting address, performs the
// access on the host build's simulated 16550 (PortRead8/PortWrite8 of
// platform/host/SimUart.cpp) and steps over it. A fault anywhere else, or an
// instruction that is not a port access, goes to the handler that was installed before.
//
// Under AddressSanitizer the handler replaces the sanitizer's (it allows that by
// default) and hands every fault that is not a port access back to it, so the
// sanitizer still reports real crashes; the image's own code is not instrumented, and
// the handler runs no sanitizer-sensitive code beyond the recording below.
//
// The accesses arrive synchronously, from the image's own code, which holds no lock of
// this process, so the handler may call into the simulated UART and its recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/ImageLoader.h"

struct PortTrapStats {
  std::size_t Emulated;       // byte-wide in/out performed on the simulated UART
  std::size_t WideAccesses;   // 16- or 32-bit accesses: the UART is byte-wide, so these are faults
  uintptr_t LastWideAddress;  // where the last one was
};

// Installs the handler for Image's executable sections; RemovePortTrap puts the
// previous handler back. At most one trap at a time.
bool InstallPortTrap(const LoadedImage& Image, std::string& Error);
void RemovePortTrap();
PortTrapStats PortTrapCounts();

// The decoder on its own: the port instruction at Code (Available bytes readable), or
// false when it is none of in/out AL/AX/EAX with an immediate or DX port.
struct PortInstruction {
  bool IsWrite;
  unsigned Width;  // 1, 2 or 4 bytes
  bool PortInDx;   // else the port is the immediate byte
  uint8_t Immediate;
  unsigned Length;  // bytes to step over
};
bool DecodePortInstruction(const uint8_t* Code, std::size_t Available, PortInstruction& Out);
