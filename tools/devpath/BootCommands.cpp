/*
 * Carries out 'devpath boot': RunBootCommand picks a method of Cli by the first argument, hands it
 * the rest and returns its exit status. Each command first splits its arguments with Begin, which
 * also answers --help. list, show and make then work on their own. The commands that change
 * variables open a store with OpenChange, read the present values, build an ordered list of steps
 * that hold a variable's old and new value, and pass it to Commit, which drops steps without
 * effect, checks sizes and then applies the rest or just reports it.
 */
#include "tools/devpath/BootCommands.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <ostream>

#include "tools/devpath/BootList.h"
#include "tools/devpath/BootRender.h"
#include "tools/devpath/CommandLine.h"
#include "tools/devpath/FileIo.h"
#include "tools/devpath/LoadOption.h"
#include "tools/devpath/PartitionTable.h"
#include "tools/devpath/PathText.h"
#include "tools/devpath/VariableStore.h"

namespace devpath {
namespace {

// Status 1 is for a well-formed command line whose work failed or was incomplete, such as a list
// with an unreadable entry; 2 is for a command line that was itself refused.
constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

// A decimal argument from Low to High, digits only.
bool ParseDecimalArgument(const std::string& Text, uint32_t Low, uint32_t High, uint32_t& Value) {
  // Ten digits is the length of 4294967295, the largest uint32_t. The limit keeps Parsed at or
  // below 9999999999, so the 64-bit sum cannot wrap before the range check sees it. Leading zeros
  // count too: "00000000001" is refused for its eleven characters.
  if (Text.empty() || Text.size() > 10) return false;
  uint64_t Parsed = 0;
  for (const char C : Text) {
    if (C < '0' || C > '9') return false;
    Parsed = Parsed * 10 + static_cast<uint64_t>(C - '0');
  }
  // Value is written only on success, so a caller's default survives a refused text.
  if (Parsed < Low || Parsed > High) return false;
  Value = static_cast<uint32_t>(Parsed);
  return true;
}

// The help texts are constants written to Out unchanged. Nothing ties the options they name to the
// lists that the commands pass to Begin, so an option added or renamed there has to be edited here
// by hand as well.
constexpr char BootHelp[] =
    "Usage: devpath boot list [--efivars DIR] [--kind KIND] [--display-only] [--no-shortcuts] [--json]\n"
    "       devpath boot show [--prefix | --no-prefix] [--display-only] [--no-shortcuts] [--json] FILE\n"
    "       devpath boot make --description TEXT --path PATH_TEXT [--path PATH_TEXT ...]\n"
    "                         [--optional-data HEX] [--inactive] --output FILE\n"
    "       devpath boot create --description TEXT (--path PATH_TEXT ... | --disk DEV --part N --loader FILE) ...\n"
    "       devpath boot delete XXXX\n"
    "       devpath boot set XXXX [--active | --inactive] [--hidden | --visible] [--description TEXT] ...\n"
    "       devpath boot order XXXX,YYYY,... | --remove-missing | --remove-duplicates\n"
    "       devpath boot next XXXX | --clear\n"
    "       devpath boot timeout SECONDS | --clear\n"
    "\n"
    "Boot entries: the EFI_LOAD_OPTION of a Boot#### variable. list, show and make only\n"
    "read variables ('make --output' refuses a file on efivarfs); create, delete, set,\n"
    "order, next and timeout change them, in efivarfs or in a folder of the same layout\n"
    "(--efivars DIR), and each takes --dry-run to show the change and write nothing.\n"
    "Try 'devpath boot COMMAND --help' for each one's details.\n";

constexpr char ListHelp[] =
    "Usage: devpath boot list [--efivars DIR] [--kind boot|driver|sysprep|all] [--display-only]\n"
    "                         [--no-shortcuts] [--json]\n"
    "\n"
    "Lists the boot entries of an efivarfs directory (read-only): BootCurrent, BootNext,\n"
    "BootOrder, Timeout and every Boot#### variable of the global-variable GUID\n"
    "8BE4DF61-93CA-11D2-AA0D-00E098032B8C (files Boot####-8be4df61-..., each starting\n"
    "with the variable's 4-byte attributes word).\n"
    "\n"
    "Output: four lines 'BootCurrent: N', 'BootNext: N', 'BootOrder: N,N,...', 'Timeout: S'\n"
    "(none when a variable is absent), then one line per entry in BootOrder order; entries that\n"
    "BootOrder does not list follow, by number, flagged 'unordered'. An entry line has\n"
    "tab-separated fields:\n"
    "  Boot####  FLAGS  DESCRIPTION  PATHS  OPTIONAL_DATA\n"
    "FLAGS is active or inactive, then ,hidden ,current ,next ,unordered where they apply,\n"
    "and ,lower-case-name for a name with lower-case hex digits (Boot000b), which\n"
    "firmware never writes. A number that BootOrder or BootNext names without its\n"
    "variable, and a number BootOrder repeats, are warnings on stderr.\n"
    "PATHS is the text of each device path of the option, separated by ' | '.\n"
    "OPTIONAL_DATA is empty, \"TEXT\" when it is UCS-2 text (printable ASCII, maybe\n"
    "ending with one NUL) or else hex. Control characters in texts show as ^{XXXX}.\n"
    "An entry that cannot be read is the line 'Boot####<TAB>error<TAB>MESSAGE'; the\n"
    "others are still listed. One whose attributes and description could be read keeps\n"
    "them, with empty PATHS and OPTIONAL_DATA and a sixth field 'error: MESSAGE' (a\n"
    "description without its NUL shows as far as it goes). An entry with a damaged\n"
    "device path keeps its fields:\n"
    "that path is written up to the damage, then ^{damaged}, and a sixth field\n"
    "'error: MESSAGE' follows.\n"
    "\n"
    "  --efivars DIR    the efivarfs directory (default /sys/firmware/efi/efivars)\n"
    "  --kind KIND      boot (default); driver: DriverOrder and Driver####; sysprep:\n"
    "                   SysPrepOrder and SysPrep####; all: these and PlatformRecovery####\n"
    "  --display-only   the shorter path texts meant only for display\n"
    "  --no-shortcuts   vendor nodes in the vendor form\n"
    "  --json           one JSON object: efivars, bootCurrent, bootNext, bootOrder,\n"
    "                   timeout, errors, warnings, entries (number, variable, inBootOrder, current, next,\n"
    "                   attributes, active, hidden, description, paths, optionalData\n"
    "                   (hex), optionalDataText (or null), error (or null)); with\n"
    "                   --kind also driverOrder, driverEntries, sysPrepOrder,\n"
    "                   sysPrepEntries, platformRecoveryEntries\n"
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

// ---- the commands that change variables ----

// HD(...) followed by the loader as one file path node. The loader is not read as path
// text: a file name may hold ',' or parentheses, which a text would take for an
// instance separator or a node.
bool DiskPath(const std::string& NodeText, const std::string& Loader, Bytes& Path, std::string& Error) {
  // Each char of NodeText becomes one UTF-16 unit, which is right for ASCII text. The loader below
  // can hold other characters and so goes through a real UTF-8 conversion.
  const EncodeResult Partition = EncodePath(std::u16string(NodeText.begin(), NodeText.end()));
  if (!Partition.Ok) {
    Error = "partition node " + NodeText + ": " + Partition.Error;
    return false;
  }
  std::u16string File;
  if (!Utf8ToUcs2(Loader, Supplementary::AsSurrogatePair, File, Error)) {
    Error = "loader: " + Error;
    return false;
  }
  // The name "\EFI\a.efi" has 10 units, so Length is 4 + 2 * 11 = 26. The field has 16 bits:
  // 32,764 units give 65,534 and still fit, one more gives 65,536 and is refused, since the two
  // casts below would otherwise store it as 0.
  const size_t Length = 4 + 2 * (File.size() + 1);  // header, UCS-2 name and its NUL
  if (Length > 0xFFFF) {
    Error = "loader: " + std::to_string(File.size()) + " characters are too long for one file path node";
    return false;
  }
  constexpr uint8_t FilePathSubType = 4;
  constexpr uint8_t EndNodeSize = 4;
  // Relies on the encoded partition path closing with one 4-byte end node. Left in place, it would
  // end the path before the file node, and a reader would not get as far as the loader. The
  // assignment also discards whatever Path held before.
  Path.assign(Partition.Path.begin(), Partition.Path.end() - EndNodeSize);  // the end node comes after the file
  Path.insert(Path.end(),
              {MEDIA_DEVICE_PATH, FilePathSubType, static_cast<uint8_t>(Length), static_cast<uint8_t>(Length >> 8)});
  // UCS-2 units are stored low byte first, so 'E' (0x0045) becomes 45 00.
  for (const char16_t Unit : File)
    Path.insert(Path.end(), {static_cast<uint8_t>(Unit), static_cast<uint8_t>(Unit >> 8)});
  // The first two zeros are the name's NUL, already counted in the file node's Length. The other
  // four bytes are the end node for the whole path, with its own length of 4, also low byte first.
  Path.insert(Path.end(), {0, 0, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, EndNodeSize, 0});
  return true;
}

// The three kinds of load option and their order variables.
struct OptionKind {
  const char* Word;       // as --kind takes it
  const char* Prefix;     // Boot, Driver, SysPrep
  const char* OrderName;  // BootOrder, ...
};
// The boot row has to stay first: Change::Kind starts at element 0, which makes it the kind used
// when --kind is absent. There is no row for "all", so the changing commands refuse that word
// although 'boot list' takes it.
constexpr OptionKind Kinds[] = {
    {"boot", "Boot", "BootOrder"}, {"driver", "Driver", "DriverOrder"}, {"sysprep", "SysPrep", "SysPrepOrder"}};

// Names are built from the number and not from the user's text, so the arguments b, B and 000B
// lead to the same variable.
std::string OptionName(const OptionKind& Kind, uint16_t Number) { return Kind.Prefix + BootNumberText(Number); }

// XXXX: one to four hex digits, either case.
std::optional<uint16_t> ParseNumber(std::string_view Text) {
  // Four digits at most keep Value within 0xFFFF, so the cast at the end loses nothing. "1f" gives
  // 1 * 16 + 15 = 31. A "0x" in front is refused, because x is not a hex digit.
  if (Text.empty() || Text.size() > 4) return std::nullopt;
  uint32_t Value = 0;
  for (const char C : Text) {
    const int Digit = C >= '0' && C <= '9'   ? C - '0'
                      : C >= 'a' && C <= 'f' ? C - 'a' + 10
                      : C >= 'A' && C <= 'F' ? C - 'A' + 10
                                             : -1;
    if (Digit < 0) return std::nullopt;
    Value = Value * 16 + static_cast<uint32_t>(Digit);
  }
  return static_cast<uint16_t>(Value);
}

// An absent variable gives an empty list, the same as one without data. The loop takes whole pairs
// of bytes, so data of 5 bytes yields two numbers and its last byte is left out.
std::vector<uint16_t> NumbersOf(const std::optional<Variable>& Value) {
  std::vector<uint16_t> Numbers;
  if (!Value) return Numbers;
  for (size_t Offset = 0; Offset + 2 <= Value->Data.size(); Offset += 2) {
    Numbers.push_back(Read16(Value->Data.data() + Offset));
  }
  return Numbers;
}

// The counterpart of NumbersOf, low byte first: the numbers 0x0001 and 0x001F become 01 00 1F 00.
// An empty list gives empty data.
Bytes NumbersData(const std::vector<uint16_t>& Numbers) {
  Bytes Data;
  for (const uint16_t Number : Numbers) {
    Data.push_back(static_cast<uint8_t>(Number));
    Data.push_back(static_cast<uint8_t>(Number >> 8));
  }
  return Data;
}

// The new value of a variable that may exist: its attributes kept, NV|BS|RT for a new one.
Variable NewValue(const std::optional<Variable>& Old, Bytes Data) {
  // UEFI refuses to rewrite an existing variable with different attributes, so an old variable's
  // word has to be carried over; the constant is just for a variable that does not exist yet.
  return Variable{Old ? Old->Attributes : NewVariableAttributes, std::move(Data)};
}

// The options every changing command takes.
const std::vector<std::string> ChangeValueOptions = {"--efivars", "--kind"};
const std::vector<std::string> ChangeFlagOptions = {"--help", "-h", "--dry-run"};

// A is taken by value, so the shared option lists are copied and stay as they are for the next
// command.
std::vector<std::string> Joined(std::vector<std::string> A, const std::vector<std::string>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

constexpr char CreateHelp[] =
    "Usage: devpath boot create --description TEXT (--path PATH_TEXT ... | --disk DEV --part N --loader FILE)\n"
    "                           [--optional-data HEX | --optional-text TEXT | --optional-file FILE]\n"
    "                           [--inactive] [--hidden] [--number XXXX] [--kind boot|driver|sysprep]\n"
    "                           [--order first|last|none] [--sector-size BYTES] [--efivars DIR] [--dry-run]\n"
    "\n"
    "Writes a new load option variable (Boot####, Driver#### or SysPrep####) and puts its\n"
    "number into the order variable (BootOrder, DriverOrder, SysPrepOrder).\n"
    "\n"
    "  --description TEXT     the description (UTF-8; characters up to U+FFFF)\n"
    "  --path PATH_TEXT       a device path text; repeat for more paths in the list\n"
    "  --disk DEV --part N    HD(N,...) of partition N of a disk or disk image, read from its\n"
    "                         GPT or MBR, followed by --loader FILE ('\\EFI\\...'; '/' is\n"
    "                         taken as '\\'); --sector-size for an image (default 512)\n"
    "  --optional-data HEX    optional data as hex digits\n"
    "  --optional-text TEXT   optional data as UCS-2 text (a kernel command line)\n"
    "  --optional-file FILE   optional data: the bytes of FILE\n"
    "  --inactive             clear LOAD_OPTION_ACTIVE (set by default)\n"
    "  --hidden               set LOAD_OPTION_HIDDEN\n"
    "  --number XXXX          the entry's number (refused when it exists); default the\n"
    "                         lowest number that no variable and no order entry uses\n"
    "  --kind KIND            boot (default), driver or sysprep\n"
    "  --order WHERE          first (default), last, or none: leave the order alone\n"
    "  --efivars DIR          the efivarfs directory (default /sys/firmware/efi/efivars)\n"
    "  --dry-run              show what would change and write nothing\n"
    "\n"
    "Example: devpath boot create --description debian --disk /dev/nvme0n1 --part 1\n"
    "  --loader '\\EFI\\debian\\shimx64.efi'\n";

constexpr char DeleteHelp[] =
    "Usage: devpath boot delete XXXX [--kind boot|driver|sysprep] [--efivars DIR] [--dry-run]\n"
    "\n"
    "Removes the number from the order variable, then the variable Boot#### (Driver####,\n"
    "SysPrep####). If the variable cannot be removed, the order is written back.\n";

constexpr char SetHelp[] =
    "Usage: devpath boot set XXXX [--active | --inactive] [--hidden | --visible] [--description TEXT]\n"
    "                        [--path PATH_TEXT ... | --disk DEV --part N --loader FILE]\n"
    "                        [--optional-data HEX | --optional-text TEXT | --optional-file FILE]\n"
    "                        [--kind boot|driver|sysprep] [--sector-size BYTES] [--efivars DIR] [--dry-run]\n"
    "\n"
    "Changes one entry in place; what is not given stays as it is, the variable's\n"
    "attributes word among it. Options as for 'boot create'.\n";

constexpr char OrderHelp[] =
    "Usage: devpath boot order XXXX,YYYY,... [--force] [--kind KIND] [--efivars DIR] [--dry-run]\n"
    "       devpath boot order [--remove-missing] [--remove-duplicates] [--kind KIND] [--efivars DIR] [--dry-run]\n"
    "\n"
    "Writes the order variable (BootOrder by default). A number without its variable is\n"
    "refused unless --force; a number given twice is refused. --remove-missing drops the\n"
    "numbers that have no variable, --remove-duplicates keeps the first of each number.\n";

constexpr char NextHelp[] =
    "Usage: devpath boot next XXXX [--force] [--efivars DIR] [--dry-run]\n"
    "       devpath boot next --clear [--efivars DIR] [--dry-run]\n"
    "\n"
    "Sets BootNext, the entry the firmware boots once at the next start, or removes it.\n"
    "A number without its Boot#### variable is refused unless --force.\n";

constexpr char TimeoutHelp[] =
    "Usage: devpath boot timeout SECONDS [--efivars DIR] [--dry-run]\n"
    "       devpath boot timeout --clear [--efivars DIR] [--dry-run]\n"
    "\n"
    "Sets Timeout, the seconds the firmware's boot menu waits (0 to 65535), or removes it.\n";

// Holds what a command needs from its surroundings, all by reference, so the streams and the
// system have to outlive it. The methods are const and keep no state between calls; what a command
// learns travels through its local variables and the output parameters of the helpers.
struct Cli {
  std::ostream& Out;
  std::ostream& Err;
  const StoreSystem& System;

  // Returns the status along with printing the message, so that a command can refuse its arguments
  // with a single return statement.
  int Usage(const std::string& Command, const std::string& Message) const {
    Err << "devpath: boot " << Command << ": " << CutMessage(Message) << " (try 'devpath boot " << Command
        << " --help')\n";
    return ExitUsage;
  }
  // The helpers that return bool store this result in their Status parameter, and their caller
  // then returns it without printing a second message.
  int Failure(const std::string& Message) const {
    Err << "devpath: error: " << CutMessage(Message) << "\n";
    return ExitError;
  }
  // The flush makes a failed write to Out, for instance on a full disk, show up here as status 1.
  // Without it the command would report success for output that never arrived.
  int Written() const { return Out.flush() ? 0 : ExitError; }

  // Splits the arguments of Command and answers --help. Empty when the command goes on,
  // else its exit status.
  std::optional<int> Begin(const std::string& Command, const std::vector<std::string>& Args,
                           const std::vector<std::string>& ValueOptions, const std::vector<std::string>& FlagOptions,
                           const char* Help, Arguments& Parsed) const {
    std::string Error;
    // Splitting comes first, so arguments that SplitArguments rejects are a usage error even next
    // to --help. Help in turn comes before a command's own checks: 'boot create --help' does not
    // ask for a description.
    if (!SplitArguments(Args, ValueOptions, FlagOptions, Parsed, Error)) return Usage(Command, Error);
    if (Parsed.Has("--help") || Parsed.Has("-h")) {
      Out << Help;
      return Written();
    }
    return std::nullopt;
  }

  int List(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    if (const std::optional<int> Status =
            Begin("list", Args, {"--efivars", "--kind"}, {"--help", "-h", "--display-only", "--no-shortcuts", "--json"},
                  ListHelp, Parsed))
      return *Status;
    std::string Error;
    if (!Parsed.Positional.empty()) return Usage("list", "takes no arguments");
    const std::vector<std::string> Directories = Parsed.All("--efivars");
    if (Directories.size() > 1) return Usage("list", "--efivars given twice");
    const std::string Directory = Directories.empty() ? std::string(DefaultEfivarsDirectory) : Directories[0];
    const std::vector<std::string> KindWords = Parsed.All("--kind");
    if (KindWords.size() > 1) return Usage("list", "--kind given twice");
    // Within this method the name hides the table of option kinds above; here it is the selection
    // passed to ReadBootList. The word "boot" matches none of the assigning branches and so keeps
    // this starting value, while the last branch rejects any other unknown word.
    unsigned Kinds = ListBoot;
    if (!KindWords.empty()) {
      const std::string& Word = KindWords[0];
      if (Word == "driver") {
        Kinds = ListDriver;
      } else if (Word == "sysprep") {
        Kinds = ListSysPrep;
      } else if (Word == "all") {
        Kinds = ListAll;
      } else if (Word != "boot") {
        return Usage("list", "--kind takes boot, driver, sysprep or all");
      }
    }
    // --no-shortcuts is passed on negated, as the parameter says whether shortcuts are allowed.
    const BootList Boot = ReadBootList(Directory, Parsed.Has("--display-only"), !Parsed.Has("--no-shortcuts"), Kinds);
    for (const std::string& Warning : Boot.Warnings) Err << "devpath: warning: " << Warning << "\n";
    if (!Boot.Ok) {
      // With --json the object is written even when the list as a whole failed, so a program
      // reading Out still gets JSON. In text form only the error line appears. The result of the
      // flush does not matter, since the status is an error either way.
      if (Parsed.Has("--json")) Out << BootListJson(Boot);
      Failure(Boot.Error);
      Out.flush();
      return ExitError;
    }
    // Puts each warning on Err under its entry's name. It runs for the main entries and again for
    // those of the other groups, before the list itself is written.
    auto EntryWarnings = [&](const std::vector<BootEntry>& Entries) {
      for (const BootEntry& Entry : Entries) {
        for (const std::string& Warning : Entry.Decoded.Warnings) {
          Err << "devpath: warning: " << Entry.Name << ": " << Warning << "\n";
        }
      }
    };
    EntryWarnings(Boot.Entries);
    for (const OptionGroup& Group : Boot.Groups) EntryWarnings(Group.Entries);
    Out << (Parsed.Has("--json") ? BootListJson(Boot) : BootListText(Boot));
    // A failed write wins over the rest. If the output did arrive, the status still is 1 when
    // something could not be read, although everything that was read has been printed.
    if (Written() != 0) return ExitError;
    return Boot.AllRead() ? 0 : ExitError;
  }

  int Show(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    if (const std::optional<int> Status = Begin(
            "show", Args, {}, {"--help", "-h", "--prefix", "--no-prefix", "--display-only", "--no-shortcuts", "--json"},
            ShowHelp, Parsed))
      return *Status;
    std::string Error;
    if (Parsed.Positional.size() != 1) return Usage("show", "expects one FILE argument");
    if (Parsed.Has("--prefix") && Parsed.Has("--no-prefix"))
      return Usage("show", "--prefix and --no-prefix exclude each other");
    // The check above has ruled out both options together, so the order of these tests decides
    // nothing. With neither given, the file's name and contents are left to settle whether it
    // starts with an attributes word.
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
    for (const std::string& Warning : Shown.Decoded.Warnings)
      Err << "devpath: warning: " << FileName << ": " << Warning << "\n";
    // A load option that cannot be decoded still prints what is known: JSON in any case, text just
    // when the option counts as damaged. The flush brings that output out ahead of the error line
    // on Err.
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
    if (const std::optional<int> Status =
            Begin("make", Args, {"--description", "--path", "--optional-data", "--output"},
                  {"--help", "-h", "--inactive"}, MakeHelp, Parsed))
      return *Status;
    std::string Error;
    if (!Parsed.Positional.empty()) return Usage("make", "takes no arguments besides its options");
    const std::vector<std::string> Descriptions = Parsed.All("--description");
    const std::vector<std::string> Outputs = Parsed.All("--output");
    const std::vector<std::string> OptionalData = Parsed.All("--optional-data");
    // A missing and a repeated option fail the same test here, whereas the optional data may be
    // absent and is refused just when repeated.
    if (Descriptions.size() != 1) return Usage("make", "expects --description once");
    if (Outputs.size() != 1) return Usage("make", "expects --output once");
    if (OptionalData.size() > 1) return Usage("make", "--optional-data given twice");
    if (!Parsed.Has("--path")) return Usage("make", "expects at least one --path");
    std::u16string Description;
    // A character above U+FFFF is refused in a description but becomes two units in a path:
    // U+1F600 turns into D83D DE00 there. The two conversions therefore take different modes on
    // purpose and should not be merged.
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
    // The file is written as the very last step, after every conversion and the encoding have
    // succeeded, so refused input leaves an existing output file untouched.
    if (!WriteLoadOptionFile(Outputs[0], Option, Error)) return Failure(Error);
    // Nothing was written to Out, so there is no flush to check and Written is not needed.
    return 0;
  }

  // ---- shared by the changing commands ----

  struct Change {
    VariableStore Store;
    // Points into the constant table, so it is never null and nothing has to free it.
    const OptionKind* Kind = &Kinds[0];
    bool DryRun = false;
  };

  // The store, the kind and --dry-run; 0, or the exit status after a message.
  int OpenChange(const std::string& Command, const Arguments& Parsed, Change& Context) const {
    // A repeated --efivars or an unknown kind is refused before the store is opened. On a nonzero
    // return the caller has to stop, because Context may be only partly filled.
    const std::vector<std::string> Directories = Parsed.All("--efivars");
    if (Directories.size() > 1) return Usage(Command, "--efivars given twice");
    const std::vector<std::string> KindWords = Parsed.All("--kind");
    if (KindWords.size() > 1) return Usage(Command, "--kind given twice");
    if (!KindWords.empty()) {
      // KindWords[0] is a std::string, so this compares characters and not the addresses of the
      // table's literals. The comparison is exact: "Boot" with a capital is refused.
      const auto Found = std::find_if(std::begin(Kinds), std::end(Kinds),
                                      [&](const OptionKind& Kind) { return KindWords[0] == Kind.Word; });
      if (Found == std::end(Kinds)) return Usage(Command, "--kind takes boot, driver or sysprep");
      Context.Kind = Found;
    }
    Context.DryRun = Parsed.Has("--dry-run");
    std::string Error;
    const std::string Directory = Directories.empty() ? std::string(DefaultEfivarsDirectory) : Directories[0];
    if (!OpenVariableStore(Directory, System, Context.Store, Error)) return Failure(Error);
    return 0;
  }

  // Writes the changes (those that change something), or shows them with --dry-run.
  int Commit(const Change& Context, std::vector<VariableChange> Changes) const {
    // Two absent values are equal as well, so 'boot next --clear' without a BootNext variable ends
    // as "nothing to change". remove_if keeps the remaining steps in their order, which matters
    // because the commands queue dependent steps in a fixed sequence.
    Changes.erase(
        std::remove_if(Changes.begin(), Changes.end(), [](const VariableChange& Step) { return Step.Old == Step.New; }),
        Changes.end());
    if (Changes.empty()) {
      Out << "nothing to change\n";
      return Written();
    }
    // A variable this tool could not read back could not be listed, changed or deleted.
    for (const VariableChange& Step : Changes) {
      // Every step is checked before the first is applied, so a value that is too large in a later
      // step cannot leave earlier ones already written. The file also holds the attributes word,
      // which is why its size is added to that of the data. A deletion has no New and passes.
      if (Step.New && VariableAttributesSize + Step.New->Data.size() > MaxVariableFileBytes) {
        return Failure(Step.Name + ": " + std::to_string(VariableAttributesSize + Step.New->Data.size()) +
                       " bytes, more than the " + std::to_string(MaxVariableFileBytes) +
                       " a variable file may hold; nothing was changed");
      }
    }
    // A dry run goes through the same checks as a real one and leaves out just this call, so it
    // also reports a value that is too large.
    if (!Context.DryRun) {
      std::string Error;
      if (!ApplyChanges(Context.Store, Changes, Error)) return Failure(Error);
    }
    Out << ChangeReport(Changes, Context.DryRun);
    return Written();
  }

  // Reads a variable; false after a message.
  bool Read(const Change& Context, const std::string& Name, std::optional<Variable>& Value, int& Status) const {
    std::string Error;
    // True covers an absent variable too; Value is then empty, and each caller decides whether
    // that is an error. Status is set only on a failure.
    if (ReadVariable(Context.Store, Name, Value, Error)) return true;
    Status = Failure(Error);
    return false;
  }

  // Keeps "absent" apart from "unreadable": a variable that exists but cannot be read ends the
  // command with a message. If it counted as absent, 'boot order --remove-missing' would drop its
  // number from the order.
  bool Exists(const Change& Context, const std::string& Name, int& Status, bool& Found) const {
    std::optional<Variable> Value;
    if (!Read(Context, Name, Value, Status)) return false;
    Found = Value.has_value();
    return true;
  }

  // The optional data of --optional-data, --optional-text or --optional-file; Given
  // false when none is. 0, or the exit status after a message.
  int OptionalDataFrom(const std::string& Command, const Arguments& Parsed, bool& Given, Bytes& Data) const {
    // Data is expected to be empty on entry, since the text branch appends to it. The counts are
    // added up, so one option given twice is refused just like two different ones.
    const std::vector<std::string> Hex = Parsed.All("--optional-data");
    const std::vector<std::string> Text = Parsed.All("--optional-text");
    const std::vector<std::string> File = Parsed.All("--optional-file");
    if (Hex.size() + Text.size() + File.size() > 1) {
      return Usage(Command, "--optional-data, --optional-text and --optional-file: give one, once");
    }
    // Given records that an option was present, not that it produced bytes. That lets 'boot set'
    // tell "replace with nothing" from "leave as it is".
    Given = Hex.size() + Text.size() + File.size() == 1;
    std::string Error;
    if (!Hex.empty() && !ParseHexText(Hex[0], true, Data, Error)) return Failure("optional data: " + Error);
    if (!Text.empty()) {
      std::u16string Units;
      if (!Utf8ToUcs2(Text[0], Supplementary::Refuse, Units, Error)) return Failure("optional text: " + Error);
      // Units are stored low byte first and no NUL is added: "ab" becomes the four bytes 61 00 62
      // 00.
      for (const char16_t Unit : Units) {
        Data.push_back(static_cast<uint8_t>(Unit));
        Data.push_back(static_cast<uint8_t>(Unit >> 8));
      }
    }
    if (!File.empty() && !ReadFileBytes(File[0], Data, Error)) return Failure("optional file: " + Error);
    return 0;
  }

  // The device paths of --path (texts) or --disk/--part/--loader; Given false when
  // neither is. 0, or the exit status after a message.
  int PathsFrom(const std::string& Command, const Arguments& Parsed, bool& Given, std::vector<Bytes>& Paths) const {
    const std::vector<std::string> Texts = Parsed.All("--path");
    // Any one of the three options selects the disk form, so a lone --loader gets the message that
    // they go together instead of being ignored.
    const bool Disk = Parsed.Has("--disk") || Parsed.Has("--part") || Parsed.Has("--loader");
    if (!Texts.empty() && Disk) return Usage(Command, "--path and --disk exclude each other");
    if (Parsed.Has("--sector-size") && !Disk) return Usage(Command, "--sector-size goes with --disk");
    Given = !Texts.empty() || Disk;
    std::vector<std::u16string> Units;
    std::string Error;
    for (const std::string& Utf8 : Texts) {
      std::u16string Text;
      if (!Utf8ToUcs2(Utf8, Supplementary::AsSurrogatePair, Text, Error)) return Failure("path: " + Error);
      Units.push_back(std::move(Text));
    }
    // --path has been excluded by now, so Units is empty in this branch and the loop over it
    // further down is reached only for path texts.
    if (Disk) {
      const std::vector<std::string> Devices = Parsed.All("--disk"), Parts = Parsed.All("--part"),
                                     Loaders = Parsed.All("--loader"), Sizes = Parsed.All("--sector-size");
      if (Devices.size() != 1 || Parts.size() != 1 || Loaders.size() != 1 || Sizes.size() > 1) {
        return Usage(Command, "--disk, --part and --loader go together, each once");
      }
      // SectorSize stays 0 unless --sector-size is given, and ReadPartitionNode receives that 0 in
      // place of a size.
      uint32_t Part = 0, SectorSize = 0;
      if (!ParseDecimalArgument(Parts[0], 1, 0xFFFFFFFF, Part)) return Usage(Command, "--part takes a number from 1");
      // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999
      // is 992 and is refused. Zero would pass this test as well, but the range from 512 has
      // already excluded it.
      if (!Sizes.empty() &&
          (!ParseDecimalArgument(Sizes[0], 512, 65536, SectorSize) || (SectorSize & (SectorSize - 1)) != 0)) {
        return Usage(Command, "--sector-size takes a power of two from 512 to 65536");
      }
      PartitionNode Node;
      if (!ReadPartitionNode(Devices[0], Part, SectorSize, Node, Error)) return Failure(Error);
      for (const std::string& Warning : Node.Warnings)
        Err << "devpath: warning: " << Devices[0] << ": " << Warning << "\n";
      std::string Loader = Loaders[0];
      // Replacing single bytes is sound in UTF-8, where the byte of '/' never occurs inside a
      // longer character. "EFI/debian/shimx64.efi" becomes "\EFI\debian\shimx64.efi", the leading
      // backslash being added by the next line; an empty loader becomes a lone backslash.
      std::replace(Loader.begin(), Loader.end(), '/', '\\');
      if (Loader.empty() || Loader[0] != '\\') Loader.insert(Loader.begin(), '\\');
      Bytes Path;
      if (!DiskPath(Node.Text, Loader, Path, Error)) return Failure(Error);
      Paths.push_back(std::move(Path));
      return 0;
    }
    // Messages count paths from 1, in the order of the --path options. One path that cannot be
    // encoded refuses the whole command, even if those before it were fine.
    for (size_t Index = 0; Index < Units.size(); ++Index) {
      EncodeResult Path = EncodePath(Units[Index]);
      if (!Path.Ok) return Failure("path " + std::to_string(Index + 1) + ": " + Path.Error);
      // As encode does: a text that does not carry what was written is said, not kept quiet.
      for (const std::string& Warning : Path.Warnings)
        Err << "devpath: warning: path " << Index + 1 << ": " << CutMessage(Warning) << "\n";
      Paths.push_back(std::move(Path.Path));
    }
    return 0;
  }

  // One XXXX argument; 0, or the exit status after a message.
  int NumberArgument(const std::string& Command, const Arguments& Parsed, uint16_t& Number) const {
    if (Parsed.Positional.size() != 1) return Usage(Command, "expects one number XXXX");
    const std::optional<uint16_t> Parsed16 = ParseNumber(Parsed.Positional[0]);
    if (!Parsed16) return Usage(Command, "not a number of 1 to 4 hex digits: " + Parsed.Positional[0]);
    Number = *Parsed16;
    return 0;
  }

  // Reads and decodes an existing entry; false after a message.
  bool ReadEntry(const Change& Context, const std::string& Name, std::optional<Variable>& Value,
                 DecodedLoadOption& Decoded, int& Status) const {
    if (!Read(Context, Name, Value, Status)) return false;
    // Commands that edit an entry need one to start from, so an absent variable, which Read
    // accepts, is turned into an error here. After a true return Value is set and may be
    // dereferenced.
    if (!Value) {
      Status = Failure("no " + Name + " variable in " + Context.Store.Directory);
      return false;
    }
    Decoded = DecodeLoadOption(Value->Data, false, true);
    // An entry that does not decode fully is refused. Encoding it again from the part that was
    // understood would lose the remainder.
    if (!Decoded.Ok) {
      Status = Failure(Name + ": " + Decoded.Error);
      return false;
    }
    return true;
  }

  // ---- the commands ----

  int Create(const std::vector<std::string>& Args) const {
    // Description, paths and optional data are checked and encoded before the store is opened, so
    // a mistake in them is reported without reading any variable. Only then is the number settled,
    // which needs the store, and the steps are queued for Commit.
    Arguments Parsed;
    if (const std::optional<int> Status =
            Begin("create", Args,
                  Joined(ChangeValueOptions,
                         {"--description", "--path", "--disk", "--part", "--loader", "--sector-size", "--optional-data",
                          "--optional-text", "--optional-file", "--number", "--order"}),
                  Joined(ChangeFlagOptions, {"--inactive", "--hidden"}), CreateHelp, Parsed))
      return *Status;
    std::string Error;
    if (!Parsed.Positional.empty()) return Usage("create", "takes no arguments besides its options");
    const std::vector<std::string> Descriptions = Parsed.All("--description");
    if (Descriptions.size() != 1) return Usage("create", "expects --description once");
    const std::vector<std::string> Orders = Parsed.All("--order"), Numbers = Parsed.All("--number");
    if (Orders.size() > 1 || Numbers.size() > 1) return Usage("create", "--order and --number go once");
    const std::string Where = Orders.empty() ? "first" : Orders[0];
    if (Where != "first" && Where != "last" && Where != "none") {
      return Usage("create", "--order takes first, last or none");
    }
    std::optional<uint16_t> Number;
    // The assignment inside the condition stores the parsed number and tests it at once. From here
    // on an empty Number means that none was asked for and one has to be chosen.
    if (!Numbers.empty() && !(Number = ParseNumber(Numbers[0]))) {
      return Usage("create", "--number takes 1 to 4 hex digits");
    }
    LoadOption Option;
    if (!Utf8ToUcs2(Descriptions[0], Supplementary::Refuse, Option.Description, Error)) {
      return Failure("description: " + Error);
    }
    bool Given = false;
    if (const int Status = PathsFrom("create", Parsed, Given, Option.Paths); Status != 0) return Status;
    if (!Given) return Usage("create", "expects --path or --disk, --part and --loader");
    // Given is reused and its new value goes unread: a new entry may do without optional data,
    // whereas it was refused just above without a path.
    if (const int Status = OptionalDataFrom("create", Parsed, Given, Option.OptionalData); Status != 0) return Status;
    Option.Attributes =
        (Parsed.Has("--inactive") ? 0 : LoadOptionActive) | (Parsed.Has("--hidden") ? LoadOptionHidden : 0);
    Bytes Data;
    if (!EncodeLoadOption(Option, Data, Error)) return Failure(Error);

    Change Context;
    if (const int Status = OpenChange("create", Parsed, Context); Status != 0) return Status;
    const OptionKind& Kind = *Context.Kind;
    int Status = 0;
    std::optional<Variable> Order;
    // The order is read even with --order none, because a number it names counts as used when a
    // free one is chosen below.
    if (!Read(Context, Kind.OrderName, Order, Status)) return Status;
    std::vector<uint16_t> Listed = NumbersOf(Order);
    // A number asked for is checked against the variables but not against the order. If the order
    // already names it without a variable, the new entry takes that number, and its place in the
    // order is settled further down.
    if (Number) {
      bool Found = false;
      if (!Exists(Context, OptionName(Kind, *Number), Status, Found)) return Status;
      if (Found) return Failure(OptionName(Kind, *Number) + " exists (change it with 'devpath boot set')");
    } else {
      // The lowest number that neither a variable (in any spelling) nor the order uses.
      if (!Context.Store.ListError.empty()) return Failure(Context.Store.ListError);
      std::vector<bool> Used(0x10000, false);
      for (const uint16_t Listed16 : Listed) Used[Listed16] = true;
      const std::string Prefix = Kind.Prefix;
      for (const VariableFile& File : Context.Store.Files) {
        // The name has to be the prefix and exactly four characters more. BootOrder is too long;
        // BootNext has the right length, but "Next" is not hex, so ParseNumber turns it away.
        // Either case is parsed, so Boot000b marks 11 as used.
        if (File.Name.size() != Prefix.size() + 4 || File.Name.compare(0, Prefix.size(), Prefix) != 0) continue;
        if (const std::optional<uint16_t> Taken = ParseNumber(File.Name.substr(Prefix.size()))) Used[*Taken] = true;
      }
      // With variables 0000, 0001 and 0003 and an order that names 0002, the first unused flag is
      // at 4, so the entry becomes 0004. The table has one flag for each 16-bit number, which
      // makes the cast below exact.
      const auto Free = std::find(Used.begin(), Used.end(), false);
      if (Free == Used.end()) return Failure("every " + Prefix + "#### number is taken");
      Number = static_cast<uint16_t>(Free - Used.begin());
    }
    std::vector<VariableChange> Changes;
    // The absent old value states that the variable is new. The entry is queued ahead of the
    // order, so that the order does not name it before it exists.
    Changes.push_back({OptionName(Kind, *Number), std::nullopt, Variable{NewVariableAttributes, Data}});
    if (Where != "none") {
      // Every earlier mention goes first, so the number ends up in the order once: 0002,0005,0003
      // with a new 0005 becomes 0005,0002,0003 for "first" and 0002,0003,0005 for "last". The
      // positions are taken after the erase, which would have invalidated older iterators.
      Listed.erase(std::remove(Listed.begin(), Listed.end(), *Number), Listed.end());
      Listed.insert(Where == "first" ? Listed.begin() : Listed.end(), *Number);
      Changes.push_back({Kind.OrderName, Order, NewValue(Order, NumbersData(Listed))});
    }
    return Commit(Context, std::move(Changes));
  }

  int Delete(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    if (const std::optional<int> Status =
            Begin("delete", Args, ChangeValueOptions, ChangeFlagOptions, DeleteHelp, Parsed))
      return *Status;
    uint16_t Number = 0;
    if (const int Status = NumberArgument("delete", Parsed, Number); Status != 0) return Status;
    Change Context;
    if (const int Status = OpenChange("delete", Parsed, Context); Status != 0) return Status;
    const OptionKind& Kind = *Context.Kind;
    const std::string Name = OptionName(Kind, Number);
    int Status = 0;
    std::optional<Variable> Entry, Order, Next;
    // The first read that fails has already printed its message and set Status, and the second is
    // then skipped. Both old values are needed later, as the steps carry them.
    if (!Read(Context, Name, Entry, Status) || !Read(Context, Kind.OrderName, Order, Status)) return Status;
    if (!Entry) return Failure("no " + Name + " variable in " + Context.Store.Directory);
    // The order first, so that it never names an entry that is gone.
    std::vector<uint16_t> Listed = NumbersOf(Order);
    // Removes each occurrence, not just the first. If the order never listed the number, its list
    // comes back unchanged and Commit drops the step when the data is the same.
    Listed.erase(std::remove(Listed.begin(), Listed.end(), Number), Listed.end());
    std::vector<VariableChange> Changes;
    if (Order) Changes.push_back({Kind.OrderName, Order, NewValue(Order, NumbersData(Listed))});
    Changes.push_back({Name, Entry, std::nullopt});
    std::string Ignored;  // an unreadable BootNext only costs the warning
    // Prefix is a C string, so one side is made a std::string to compare characters and not
    // pointers. BootNext concerns boot entries alone, and the size test comes before the index
    // because the variable may be absent or malformed. The variable itself is left alone here.
    if (Kind.Prefix == std::string("Boot") && ReadVariable(Context.Store, "BootNext", Next, Ignored) &&
        NumbersOf(Next).size() == 1 && NumbersOf(Next)[0] == Number) {
      Err << "devpath: warning: BootNext still names " << Name << " (clear it with 'devpath boot next --clear')\n";
    }
    return Commit(Context, std::move(Changes));
  }

  int Set(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    if (const std::optional<int> Status = Begin(
            "set", Args,
            Joined(ChangeValueOptions, {"--description", "--path", "--disk", "--part", "--loader", "--sector-size",
                                        "--optional-data", "--optional-text", "--optional-file"}),
            Joined(ChangeFlagOptions, {"--active", "--inactive", "--hidden", "--visible"}), SetHelp, Parsed))
      return *Status;
    std::string Error;
    uint16_t Number = 0;
    if (const int Status = NumberArgument("set", Parsed, Number); Status != 0) return Status;
    if (Parsed.Has("--active") && Parsed.Has("--inactive"))
      return Usage("set", "--active and --inactive exclude each other");
    if (Parsed.Has("--hidden") && Parsed.Has("--visible"))
      return Usage("set", "--hidden and --visible exclude each other");
    const std::vector<std::string> Descriptions = Parsed.All("--description");
    if (Descriptions.size() > 1) return Usage("set", "--description given twice");
    std::u16string Description;
    if (!Descriptions.empty() && !Utf8ToUcs2(Descriptions[0], Supplementary::Refuse, Description, Error)) {
      return Failure("description: " + Error);
    }
    // Two separate flags, unlike in Create, since both decide below whether the entry's present
    // paths and optional data are replaced.
    bool PathsGiven = false, DataGiven = false;
    std::vector<Bytes> Paths;
    Bytes Data;
    if (const int Status = PathsFrom("set", Parsed, PathsGiven, Paths); Status != 0) return Status;
    if (const int Status = OptionalDataFrom("set", Parsed, DataGiven, Data); Status != 0) return Status;

    Change Context;
    if (const int Status = OpenChange("set", Parsed, Context); Status != 0) return Status;
    const std::string Name = OptionName(*Context.Kind, Number);
    int Status = 0;
    std::optional<Variable> Entry;
    DecodedLoadOption Decoded;
    if (!ReadEntry(Context, Name, Entry, Decoded, Status)) return Status;
    // Editing starts from a copy of the decoded option, so each part that no option names is
    // encoded again from what was read. The masks touch a single bit each and leave the other
    // attribute bits alone.
    LoadOption Option = Decoded.Option;
    if (Parsed.Has("--active")) Option.Attributes |= LoadOptionActive;
    if (Parsed.Has("--inactive")) Option.Attributes &= ~LoadOptionActive;
    if (Parsed.Has("--hidden")) Option.Attributes |= LoadOptionHidden;
    if (Parsed.Has("--visible")) Option.Attributes &= ~LoadOptionHidden;
    // The test is whether the option was given, not whether its text is empty, so an empty
    // description replaces the old one instead of being ignored.
    if (!Descriptions.empty()) Option.Description = Description;
    if (PathsGiven) Option.Paths = std::move(Paths);
    if (DataGiven) Option.OptionalData = std::move(Data);
    Bytes Encoded;
    if (!EncodeLoadOption(Option, Encoded, Error)) return Failure(Error);
    // Entry->Attributes is the variable's own word, which is separate from the load option's
    // Attributes changed above and is kept. If the new encoding equals the old data, Commit
    // reports that there is nothing to change.
    return Commit(Context, {{Name, Entry, Variable{Entry->Attributes, Encoded}}});
  }

  int Order(const std::vector<std::string>& Args) const {
    Arguments Parsed;
    if (const std::optional<int> Status =
            Begin("order", Args, ChangeValueOptions,
                  Joined(ChangeFlagOptions, {"--force", "--remove-missing", "--remove-duplicates"}), OrderHelp, Parsed))
      return *Status;
    const bool Tidy = Parsed.Has("--remove-missing") || Parsed.Has("--remove-duplicates");
    // Either the list or the tidying options, never both: tidying starts from the stored order, so
    // a list next to it would have no use.
    if (Tidy ? !Parsed.Positional.empty() : Parsed.Positional.size() != 1) {
      return Usage("order", "expects XXXX,YYYY,... or --remove-missing / --remove-duplicates");
    }
    std::vector<uint16_t> Numbers;
    if (!Tidy) {
      std::string_view Rest = Parsed.Positional[0];
      std::vector<bool> Given(0x10000, false);  // flags, as the tidying below keeps them
      // "3,1A" is cut into "3" and "1A" and gives 3 and 26. Without a further comma substr takes
      // all that is left, and the loop ends after that piece. A doubled or trailing comma leaves
      // an empty piece, which ParseNumber refuses.
      while (true) {
        const size_t Comma = Rest.find(',');
        const std::optional<uint16_t> Number = ParseNumber(Rest.substr(0, Comma));
        if (!Number) return Usage("order", "not a list of numbers of 1 to 4 hex digits: " + Parsed.Positional[0]);
        // Numbers are compared, not spellings, so "1,0001" counts as a repeat.
        if (Given[*Number]) return Usage("order", BootNumberText(*Number) + " is given twice");
        Given[*Number] = true;
        Numbers.push_back(*Number);
        if (Comma == std::string_view::npos) break;
        Rest.remove_prefix(Comma + 1);
      }
    }
    Change Context;
    if (const int Status = OpenChange("order", Parsed, Context); Status != 0) return Status;
    const OptionKind& Kind = *Context.Kind;
    int Status = 0;
    std::optional<Variable> Order;
    if (!Read(Context, Kind.OrderName, Order, Status)) return Status;
    if (Tidy) {
      // Without this exit an absent order would be compared with a new, empty one. These differ,
      // so Commit would create an order variable where there was none.
      if (!Order) {
        Out << "nothing to change\n";
        return Written();
      }
      // Flags per number, so that an order of half a million numbers (a 1 MiB variable)
      // is neither searched nor has an entry read again for each number.
      std::vector<bool> Kept(0x10000, false), Checked(0x10000, false), Missing(0x10000, false);
      // Take the order 1,2,1,3 where 2 has no variable. --remove-missing gives 1,1,3,
      // --remove-duplicates gives 1,2,3, and both together give 1,3. Without --remove-missing the
      // Missing flags stay false and no entry is read. The kept numbers retain their relative
      // order.
      for (const uint16_t Number : NumbersOf(Order)) {
        if (Parsed.Has("--remove-missing") && !Checked[Number]) {
          bool Found = false;
          if (!Exists(Context, OptionName(Kind, Number), Status, Found)) return Status;
          Checked[Number] = true;
          Missing[Number] = !Found;
        }
        if (Missing[Number] || (Parsed.Has("--remove-duplicates") && Kept[Number])) continue;
        Kept[Number] = true;
        Numbers.push_back(Number);
      }
    } else if (!Parsed.Has("--force")) {
      // The first number without a variable stops the command before anything is written. With
      // --force the entries are not read at all, so one that is unreadable does not stop it
      // either.
      for (const uint16_t Number : Numbers) {
        bool Found = false;
        if (!Exists(Context, OptionName(Kind, Number), Status, Found)) return Status;
        if (!Found) return Failure("no " + OptionName(Kind, Number) + " variable (--force writes it all the same)");
      }
    }
    return Commit(Context, {{Kind.OrderName, Order, NewValue(Order, NumbersData(Numbers))}});
  }

  // BootNext and Timeout: one 16-bit value, or --clear.
  int SetWord(const std::string& Command, const std::vector<std::string>& Args) const {
    // Any word other than "next" is handled as the timeout, so the caller has to pass one of those
    // two. --kind is not among the options here, so the context keeps the boot kind.
    const bool Next = Command == "next";
    Arguments Parsed;
    if (const std::optional<int> Status =
            Begin(Command, Args, {"--efivars"},
                  Joined(ChangeFlagOptions,
                         Next ? std::vector<std::string>{"--clear", "--force"} : std::vector<std::string>{"--clear"}),
                  (Next ? NextHelp : TimeoutHelp), Parsed))
      return *Status;
    const bool Clear = Parsed.Has("--clear");
    // --clear takes no value and setting takes exactly one, so 'next 0001 --clear' is refused and
    // not read as either of the two.
    if (Clear ? !Parsed.Positional.empty() : Parsed.Positional.size() != 1) {
      return Usage(Command, Next ? "expects XXXX or --clear" : "expects SECONDS or --clear");
    }
    uint16_t Value = 0;
    if (!Clear) {
      // The same text can mean different values: "10" is 16 for BootNext, which takes hex digits,
      // and 10 seconds for Timeout, which takes decimal ones.
      if (Next) {
        const std::optional<uint16_t> Number = ParseNumber(Parsed.Positional[0]);
        if (!Number) return Usage(Command, "not a number of 1 to 4 hex digits: " + Parsed.Positional[0]);
        Value = *Number;
      } else {
        uint32_t Seconds = 0;
        // The upper bound is the largest 16-bit value, so the cast below keeps every accepted
        // number as it is.
        if (!ParseDecimalArgument(Parsed.Positional[0], 0, 0xFFFF, Seconds)) {
          return Usage(Command, "SECONDS is a whole number from 0 to 65535");
        }
        Value = static_cast<uint16_t>(Seconds);
      }
    }
    Change Context;
    if (const int Status = OpenChange(Command, Parsed, Context); Status != 0) return Status;
    const std::string Name = Next ? "BootNext" : "Timeout";
    int Status = 0;
    std::optional<Variable> Old;
    if (!Read(Context, Name, Old, Status)) return Status;
    // Only a number to be stored needs its variable. Clearing skips the test, and so BootNext can
    // be removed even when the entry it names is gone.
    if (Next && !Clear && !Parsed.Has("--force")) {
      bool Found = false;
      if (!Exists(Context, BootName(Value), Status, Found)) return Status;
      if (!Found) return Failure("no " + BootName(Value) + " variable (--force writes it all the same)");
    }
    // Staying empty is what makes the step a deletion. Otherwise the value becomes two bytes, low
    // byte first: 300 seconds (0x012C) are stored as 2C 01, with the attributes of an existing
    // variable kept.
    std::optional<Variable> New;
    if (!Clear) New = NewValue(Old, NumbersData({Value}));
    return Commit(Context, {{Name, Old, New}});
  }
};

}  // namespace

// Runs the command on the host's own system. The other overload lets a caller supply a different
// StoreSystem, which just the commands that open a store through OpenChange make use of.
int RunBootCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  return RunBootCommand(Args, Out, Err, HostStoreSystem());
}

int RunBootCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err,
                   const StoreSystem& System) {
  // Aggregate initialisation follows the order in which Cli declares its members; swapping Out and
  // Err there would compile and send each stream's text to the other.
  const Cli Boot{Out, Err, System};
  // Has to come before Rest is built, since begin() + 1 is not valid on an empty vector.
  if (Args.empty()) {
    Err << "devpath: boot: missing command (list, show, make, create, delete, set, order, next, timeout; try "
           "'devpath boot --help')\n";
    return ExitUsage;
  }
  const std::vector<std::string> Rest(Args.begin() + 1, Args.end());
  // Answers just for help asked directly after 'boot'. After a command word the option stays in
  // Rest, and Begin prints that command's own text.
  if (Args[0] == "--help" || Args[0] == "-h") {
    Out << BootHelp;
    return 0;
  }
  if (Args[0] == "list") return Boot.List(Rest);
  if (Args[0] == "show") return Boot.Show(Rest);
  if (Args[0] == "make") return Boot.Make(Rest);
  if (Args[0] == "create") return Boot.Create(Rest);
  if (Args[0] == "delete") return Boot.Delete(Rest);
  if (Args[0] == "set") return Boot.Set(Rest);
  if (Args[0] == "order") return Boot.Order(Rest);
  // Both words share one method, which gets the word itself to tell them apart and to name the
  // command in its messages.
  if (Args[0] == "next" || Args[0] == "timeout") return Boot.SetWord(Args[0], Rest);
  Err << "devpath: boot: unknown command " << CutMessage(Args[0], 64) << " (try 'devpath boot --help')\n";
  return ExitUsage;
}

}  // namespace devpath
