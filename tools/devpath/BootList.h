// The boot entries of a variable directory: BootCurrent, BootNext, BootOrder and every
// Boot#### variable, each decoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/devpath/LoadOption.h"

namespace devpath {

// One Boot#### entry of an efivarfs directory.
struct BootEntry {
  uint16_t Number = 0;
  bool InBootOrder = false;
  bool Found = false;  // a Boot#### variable exists
  uint32_t VariableAttributes = 0;
  DecodedLoadOption Decoded;  // Decoded.Error also carries read errors
};

// A boot variable of two bytes (BootCurrent, BootNext) or a list of them (BootOrder).
struct BootNumbers {
  bool Present = false;
  std::vector<uint16_t> Numbers;
  std::string Error;  // set when the variable exists but cannot be read as numbers
};

struct BootList {
  bool Ok = false;    // the directory could be read
  std::string Error;  // when !Ok
  std::string Directory;
  BootNumbers Current, Next, Order;
  std::vector<BootEntry> Entries;  // in BootOrder order, then the others by number
  bool AllRead() const;            // Ok and no entry or boot variable had an error
};

// Reads BootOrder, BootCurrent, BootNext and every Boot#### of the global-variable GUID
// from Directory (opened read-only). A number in BootOrder without its variable is an
// entry with an error; a number listed twice is listed once, at its first place.
BootList ReadBootList(const std::string& Directory, bool DisplayOnly, bool AllowShortcuts);

// "Boot0001" for 1.
std::string BootName(uint16_t Number);

// "0001" for 1: the four upper-case hex digits of a variable name.
std::string BootNumberText(uint16_t Number);

}  // namespace devpath
