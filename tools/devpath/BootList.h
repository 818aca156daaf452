// The boot entries of a variable directory: BootCurrent, BootNext, BootOrder and every
// Boot#### variable, each decoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/devpath/LoadOption.h"

namespace devpath {

// One Boot#### (Driver####, ...) entry of an efivarfs directory.
struct BootEntry {
  uint16_t Number = 0;
  std::string Name;            // the variable's name as the file spells it
  bool LowerCaseName = false;  // its hex digits are not all upper case, as firmware writes them
  bool InBootOrder = false;    // in its order variable
  bool Found = false;          // the variable exists
  uint32_t VariableAttributes = 0;
  DecodedLoadOption Decoded;  // Decoded.Error also carries read errors
};

// A boot variable of two bytes (BootCurrent, BootNext) or a list of them (BootOrder).
struct BootNumbers {
  bool Present = false;
  std::vector<uint16_t> Numbers;
  std::string Error;  // set when the variable exists but cannot be read as numbers
};

// The Driver####, SysPrep#### or PlatformRecovery#### entries and their order variable
// (none for PlatformRecovery).
struct OptionGroup {
  std::string Prefix;     // Driver, SysPrep, PlatformRecovery
  std::string OrderName;  // DriverOrder, SysPrepOrder, or empty
  BootNumbers Order;
  std::vector<BootEntry> Entries;  // in their order, then the others by number
};

struct BootList {
  bool Ok = false;    // the directory could be read
  std::string Error;  // when !Ok
  std::string Directory;
  unsigned Kinds = 0;  // what was read (List* below)
  BootNumbers Current, Next, Order, Timeout;
  std::vector<BootEntry> Entries;     // in BootOrder order, then the others by number
  std::vector<OptionGroup> Groups;    // the other kinds asked for
  std::vector<std::string> Warnings;  // numbers without their variable, repeated numbers
  bool AllRead() const;               // Ok and no entry or variable had an error
};

// What ReadBootList reads.
inline constexpr unsigned ListBoot = 1, ListDriver = 2, ListSysPrep = 4, ListPlatformRecovery = 8;
inline constexpr unsigned ListAll = ListBoot | ListDriver | ListSysPrep | ListPlatformRecovery;

// Reads BootOrder, BootCurrent, BootNext, Timeout and every Boot#### of the
// global-variable GUID from Directory (opened read-only), and the other kinds asked
// for. A number in an order variable (or BootNext) without its variable, and a number
// an order variable repeats, are warnings; a repeated number is listed once, at its
// first place. A name with lower-case hex digits is an entry of its own, flagged.
BootList ReadBootList(const std::string& Directory, bool DisplayOnly, bool AllowShortcuts, unsigned Kinds = ListBoot);

// "Boot0001" for 1.
std::string BootName(uint16_t Number);

// "0001" for 1: the four upper-case hex digits of a variable name.
std::string BootNumberText(uint16_t Number);

}  // namespace devpath
