#include "tools/devpath/BootCommands.h"

#include <ostream>

#include "tools/devpath/BootList.h"
#include "tools/devpath/BootRender.h"
#include "tools/devpath/CommandLine.h"
#include "tools/devpath/FileIo.h"
#include "tools/devpath/LoadOption.h"
#include "tools/devpath/VariableStore.h"

namespace devpath {
namespace {

constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

constexpr char BootHelp[] =
    "Usage: devpath boot list [--efivars DIR] [--display-only] [--no-shortcuts] [--json]\n"
    "       devpath boot show [--prefix | --no-prefix] [--display-only] [--no-shortcuts] [--json] FILE\n"
    "       devpath boot make --description TEXT --path PATH_TEXT [--path PATH_TEXT ...]\n"
    "                         [--optional-data HEX] [--inactive] --output FILE\n"
    "\n"
    "Boot entries: the EFI_LOAD_OPTION of a Boot#### variable. Everything is read-only\n"
    "except 'make --output', which refuses a file on efivarfs.\n"
    "Try 'devpath boot list --help' (and show, make) for each one's details.\n";

constexpr char ListHelp[] =
    "Usage: devpath boot list [--efivars DIR] [--display-only] [--no-shortcuts] [--json]\n"
    "\n"
    "Lists the boot entries of an efivarfs directory (read-only): BootCurrent, BootNext,\n"
    "BootOrder and every Boot#### variable of the global-variable GUID\n"
    "8BE4DF61-93CA-11D2-AA0D-00E098032B8C (files Boot####-8be4df61-..., each starting\n"
    "with the variable's 4-byte attributes word).\n"
    "\n"
    "Output: three lines 'BootCurrent: N', 'BootNext: N', 'BootOrder: N,N,...' (none when\n"
    "a variable is absent), then one line per entry in BootOrder order; entries that\n"
    "BootOrder does not list follow, by number, flagged 'unordered'. An entry line has\n"
    "tab-separated fields:\n"
    "  Boot####  FLAGS  DESCRIPTION  PATHS  OPTIONAL_DATA\n"
    "FLAGS is active or inactive, then ,hidden ,current ,next ,unordered where they apply.\n"
    "PATHS is the text of each device path of the option, separated by ' | '.\n"
    "OPTIONAL_DATA is empty, \"TEXT\" when it is UCS-2 text (printable ASCII, maybe\n"
    "ending with one NUL) or else hex. Control characters in texts show as ^{XXXX}.\n"
    "An entry that cannot be read is the line 'Boot####<TAB>error<TAB>MESSAGE'; the\n"
    "others are still listed. An entry with a damaged device path keeps its fields:\n"
    "that path is written up to the damage, then ^{damaged}, and a sixth field\n"
    "'error: MESSAGE' follows.\n"
    "\n"
    "  --efivars DIR    the efivarfs directory (default /sys/firmware/efi/efivars)\n"
    "  --display-only   the shorter path texts meant only for display\n"
    "  --no-shortcuts   vendor nodes in the vendor form\n"
    "  --json           one JSON object: efivars, bootCurrent, bootNext, bootOrder,\n"
    "                   errors, entries (number, variable, inBootOrder, current, next,\n"
    "                   attributes, active, hidden, description, paths, optionalData\n"
    "                   (hex), optionalDataText (or null), error (or null))\n"
    "\n"
    "Exit status: 0 when every entry was read, 1 when the directory cannot be read or\n"
    "an entry or boot variable could not (all entries are listed all the same).\n"
    "\n"
    "Example: devpath boot list --efivars /sys/firmware/efi/efivars\n";

constexpr char ShowHelp[] =
    "Usage: devpath boot show [--prefix | --no-prefix] [--display-only] [--no-shortcuts] [--json] FILE\n"
    "\n"
    "Decodes one load option file: Attributes, Description, each Path, OptionalData\n"
    "(hex, and OptionalDataText when it is UCS-2 text).\n"
    "\n"
    "The file may start with a variable's 4-byte attributes word (a copy of an efivarfs\n"
    "file) or not (as 'boot make' writes it). Unless told, show decides so: a file named\n"
    "like an efivarfs variable (NAME-xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx) has the word;\n"
    "any other file is read as a load option from its first byte, and only if that fails\n"
    "while the bytes after the first word read as a consistent load option is that word\n"
    "taken as the prefix. When the prefix is present, VariableAttributes shows it.\n"
    "\n"
    "  --prefix         the file starts with the attributes word\n"
    "  --no-prefix      the file starts with the load option\n"
    "  --display-only   the shorter path texts meant only for display\n"
    "  --no-shortcuts   vendor nodes in the vendor form\n"
    "  --json           one JSON object (attributesPrefix, variableAttributes and the\n"
    "                   members of a 'boot list --json' entry)\n"
    "\n"
    "Example: devpath boot show /sys/firmware/efi/efivars/Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8c\n";

constexpr char MakeHelp[] =
    "Usage: devpath boot make --description TEXT --path PATH_TEXT [--path PATH_TEXT ...]\n"
    "                         [--optional-data HEX] [--inactive] --output FILE\n"
    "\n"
    "Writes one load option to FILE, without the attributes word of a variable, so that\n"
    "'devpath boot show FILE' gives back what went in. Never writes to efivarfs.\n"
    "\n"
    "  --description TEXT     the description (UTF-8; characters up to U+FFFF)\n"
    "  --path PATH_TEXT       a device path text as 'devpath encode' takes it; repeat\n"
    "                         for more paths in the list (the first is the one booted)\n"
    "  --optional-data HEX    the optional data (hex digits, blanks between bytes)\n"
    "  --inactive             clear LOAD_OPTION_ACTIVE (set by default)\n"
    "  --output FILE          the file to write (not touched when the input is rejected)\n"
    "\n"
    "Example: devpath boot make --description 'Linux' --path\n"
    "  'PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/\\EFI\\linux\\grubx64.efi' --output linux.opt\n";

struct Cli {
  std::ostream& Out;
  std::ostream& Err;

  int Usage(const std::string& Command, const std::string& Message) const {
    Err << "devpath: boot " << Command << ": " << Message << " (try 'devpath boot " << Command << " --help')\n";
    return ExitUsage;
  }
  int Failure(const std::string& Message) const {
    Err << "devpath: error: " << Message << "\n";
    return ExitError;
  }
  int Written() const { return Out.flush() ? 0 : ExitError; }

  int List(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    std::string Error;
    if (!SplitArguments(Args, {"--efivars"}, {"--help", "-h", "--display-only", "--no-shortcuts", "--json"}, Parsed,
                        Error)) {
      return Usage("list", Error);
    }
    if (Parsed.Has("--help") || Parsed.Has("-h")) {
      Out << ListHelp;
      return 0;
    }
    if (!Parsed.Positional.empty()) return Usage("list", "takes no arguments");
    const std::vector<std::string> Directories = Parsed.All("--efivars");
    if (Directories.size() > 1) return Usage("list", "--efivars given twice");
    const std::string Directory = Directories.empty() ? std::string(DefaultEfivarsDirectory) : Directories[0];
    const BootList Boot = ReadBootList(Directory, Parsed.Has("--display-only"), !Parsed.Has("--no-shortcuts"));
    if (!Boot.Ok) {
      if (Parsed.Has("--json")) Out << BootListJson(Boot);
      Failure(Boot.Error);
      Out.flush();
      return ExitError;
    }
    for (const BootEntry& Entry : Boot.Entries) {
      for (const std::string& Warning : Entry.Decoded.Warnings) {
        Err << "devpath: warning: " << BootName(Entry.Number) << ": " << Warning << "\n";
      }
    }
    Out << (Parsed.Has("--json") ? BootListJson(Boot) : BootListText(Boot));
    if (Written() != 0) return ExitError;
    return Boot.AllRead() ? 0 : ExitError;
  }

  int Show(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    std::string Error;
    if (!SplitArguments(Args, {},
                        {"--help", "-h", "--prefix", "--no-prefix", "--display-only", "--no-shortcuts", "--json"},
                        Parsed, Error)) {
      return Usage("show", Error);
    }
    if (Parsed.Has("--help") || Parsed.Has("-h")) {
      Out << ShowHelp;
      return 0;
    }
    if (Parsed.Positional.size() != 1) return Usage("show", "expects one FILE argument");
    if (Parsed.Has("--prefix") && Parsed.Has("--no-prefix"))
      return Usage("show", "--prefix and --no-prefix exclude each other");
    const PrefixMode Mode = Parsed.Has("--prefix")      ? PrefixMode::Present
                            : Parsed.Has("--no-prefix") ? PrefixMode::Absent
                                                        : PrefixMode::Detect;
    const std::string& FileName = Parsed.Positional[0];
    std::string Raw;
    if (!ReadFile(FileName, InputKind::NotDirectory, MaxVariableFileBytes, Raw, Error)) {
      return Failure("cannot read " + Error);
    }
    const Bytes File(Raw.begin(), Raw.end());
    const ShownLoadOption Shown =
        ShowLoadOption(File, FileName, Mode, Parsed.Has("--display-only"), !Parsed.Has("--no-shortcuts"));
    for (const std::string& Warning : Shown.Decoded.Warnings) Err << "devpath: warning: " << FileName << ": " << Warning << "\n";
    if (!Shown.Decoded.Ok) {
      if (Parsed.Has("--json")) {
        Out << LoadOptionJson(Shown);
      } else if (Shown.Decoded.Damaged) {
        Out << LoadOptionText(Shown);
      }
      Out.flush();
      return Failure(FileName + ": " + Shown.Decoded.Error);
    }
    Out << (Parsed.Has("--json") ? LoadOptionJson(Shown) : LoadOptionText(Shown));
    return Written();
  }

  int Make(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    std::string Error;
    if (!SplitArguments(Args, {"--description", "--path", "--optional-data", "--output"},
                        {"--help", "-h", "--inactive"}, Parsed, Error)) {
      return Usage("make", Error);
    }
    if (Parsed.Has("--help") || Parsed.Has("-h")) {
      Out << MakeHelp;
      return 0;
    }
    if (!Parsed.Positional.empty()) return Usage("make", "takes no arguments besides its options");
    const std::vector<std::string> Descriptions = Parsed.All("--description");
    const std::vector<std::string> Outputs = Parsed.All("--output");
    const std::vector<std::string> OptionalData = Parsed.All("--optional-data");
    if (Descriptions.size() != 1) return Usage("make", "expects --description once");
    if (Outputs.size() != 1) return Usage("make", "expects --output once");
    if (OptionalData.size() > 1) return Usage("make", "--optional-data given twice");
    if (!Parsed.Has("--path")) return Usage("make", "expects at least one --path");
    std::u16string Description;
    if (!Utf8ToUcs2(Descriptions[0], Supplementary::Refuse, Description, Error)) {
      return Failure("description: " + Error);
    }
    std::vector<std::u16string> Paths;
    for (const std::string& Utf8 : Parsed.All("--path")) {
      std::u16string Text;
      if (!Utf8ToUcs2(Utf8, Supplementary::AsSurrogatePair, Text, Error)) return Failure("path: " + Error);
      Paths.push_back(std::move(Text));
    }
    Bytes Data;
    if (!OptionalData.empty() && !ParseHexText(OptionalData[0], true, Data, Error)) {
      return Failure("optional data: " + Error);
    }
    Bytes Option;
    if (!MakeLoadOption(Description, Paths, Data, !Parsed.Has("--inactive"), Option, Error)) return Failure(Error);
    if (!WriteLoadOptionFile(Outputs[0], Option, Error)) return Failure(Error);
    return 0;
  }
};

}  // namespace

int RunBootCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  const Cli Boot{Out, Err};
  if (Args.empty()) {
    Err << "devpath: boot: missing command list, show or make (try 'devpath boot --help')\n";
    return ExitUsage;
  }
  const std::vector<std::string> Rest(Args.begin() + 1, Args.end());
  if (Args[0] == "--help" || Args[0] == "-h") {
    Out << BootHelp;
    return 0;
  }
  if (Args[0] == "list") return Boot.List(Rest);
  if (Args[0] == "show") return Boot.Show(Rest);
  if (Args[0] == "make") return Boot.Make(Rest);
  Err << "devpath: boot: unknown command " << Args[0] << " (try 'devpath boot --help')\n";
  return ExitUsage;
}

}  // namespace devpath
