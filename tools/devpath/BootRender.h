// The reports of `devpath boot`: text and JSON for a boot list and for one load option.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devpath/BootList.h"
#include "tools/devpath/LoadOption.h"
#include "tools/devpath/VariableStore.h"

namespace devpath {

// Reports. Text: header lines for BootCurrent, BootNext and BootOrder, then one line per
// entry, its fields separated by tabs (see the `boot list` help). JSON: one object.
std::string BootListText(const BootList& List);
std::string BootListJson(const BootList& List);
std::string LoadOptionText(const ShownLoadOption& Shown);
std::string LoadOptionJson(const ShownLoadOption& Shown);

// The fields of a `boot list` entry line after its name: FLAGS (MoreFlags appended,
// each starting with a comma), DESCRIPTION, PATHS and OPTIONAL_DATA, tab-separated;
// "error<TAB>MESSAGE" for an option that does not read.
std::string LoadOptionFields(const DecodedLoadOption& Decoded, const std::string& MoreFlags);

// A variable's value as a change report shows it: a load option as LoadOptionFields,
// an order variable or BootNext as its numbers (0001,0002), Timeout in seconds, "none"
// for no variable.
std::string VariableValueText(std::string_view Name, const std::optional<Variable>& Value);

// What a command changed (or would change, DryRun): per variable a line
// "NAME: created|changed|deleted" and its old and new values, indented.
std::string ChangeReport(const std::vector<VariableChange>& Changes, bool DryRun);

}  // namespace devpath
