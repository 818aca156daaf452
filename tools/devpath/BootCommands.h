// The `devpath boot` command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace devpath {

// The `devpath boot` command line (the arguments after "boot"); returns the exit status.
int RunBootCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// The same on the given system calls (tests stand in for efivarfs with them).
struct StoreSystem;
int RunBootCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err,
                   const StoreSystem& System);

}  // namespace devpath
