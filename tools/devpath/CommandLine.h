// The devpath commands' option splitting, shared by every subcommand.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace devpath {

// A command's options, in the order given, and its positional arguments.
struct Arguments {
  std::vector<std::pair<std::string, std::string>> Options;  // name, value ("" for flags)
  std::vector<std::string> Positional;

  bool Has(const std::string& Name) const {
    return std::any_of(Options.begin(), Options.end(), [&](const auto& Option) { return Option.first == Name; });
  }
  // Every value given for Name, in order (an option may be repeated).
  std::vector<std::string> All(const std::string& Name) const {
    std::vector<std::string> Values;
    for (const auto& [OptionName, Value] : Options) {
      if (OptionName == Name) Values.push_back(Value);
    }
    return Values;
  }
};

// Splits Args into options and positionals. ValueOptions take a value (--name VALUE or
// --name=VALUE); FlagOptions take none; "-" is a positional and "--" ends the options.
// Returns false with Error on an unknown option or a missing value.
inline bool SplitArguments(const std::vector<std::string>& Args, const std::vector<std::string>& ValueOptions,
                           const std::vector<std::string>& FlagOptions, Arguments& Out, std::string& Error) {
  auto Contains = [](const std::vector<std::string>& List, const std::string& Name) {
    return std::find(List.begin(), List.end(), Name) != List.end();
  };
  bool OptionsEnded = false;
  for (size_t Index = 0; Index < Args.size(); ++Index) {
    const std::string& Arg = Args[Index];
    if (OptionsEnded || Arg == "-" || Arg.rfind("-", 0) != 0) {
      Out.Positional.push_back(Arg);
    } else if (Arg == "--") {
      OptionsEnded = true;
    } else if (const std::string Name = Arg.substr(0, Arg.find('=')); Contains(ValueOptions, Name)) {
      if (Name.size() < Arg.size()) {
        Out.Options.emplace_back(Name, Arg.substr(Name.size() + 1));
      } else if (Index + 1 < Args.size()) {
        Out.Options.emplace_back(Name, Args[++Index]);
      } else {
        Error = Name + " needs a value";
        return false;
      }
    } else if (Contains(FlagOptions, Arg)) {
      Out.Options.emplace_back(Arg, "");
    } else {
      Error = "unknown option " + Arg;
      return false;
    }
  }
  return true;
}

// True when Name was given; its (last) value goes to Value when asked for.
inline bool HasOption(const Arguments& Args, const std::string& Name, std::string* Value = nullptr) {
  const std::vector<std::string> Values = Args.All(Name);
  if (Values.empty()) return false;
  if (Value != nullptr) *Value = Values.back();
  return true;
}

}  // namespace devpath
