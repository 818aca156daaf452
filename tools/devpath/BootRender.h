// The reports of `devpath boot`: text and JSON for a boot list and for one load option.
#pragma once

#include <string>

#include "tools/devpath/BootList.h"
#include "tools/devpath/LoadOption.h"

namespace devpath {

// Reports. Text: header lines for BootCurrent, BootNext and BootOrder, then one line per
// entry, its fields separated by tabs (see the `boot list` help). JSON: one object.
std::string BootListText(const BootList& List);
std::string BootListJson(const BootList& List);
std::string LoadOptionText(const ShownLoadOption& Shown);
std::string LoadOptionJson(const ShownLoadOption& Shown);

}  // namespace devpath
