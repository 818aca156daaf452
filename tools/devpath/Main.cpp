// devpath: device paths between their text and binary forms, on the command line.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/host/SimBootServices.h"
#include "tools/devpath/BootCommands.h"
#include "tools/devpath/CommandLine.h"
#include "tools/devpath/FileIo.h"
#include "tools/devpath/PathText.h"
#include "tools/devpath/VariableStore.h"

namespace {
using devpath::Arguments;
using devpath::HasOption;
using devpath::SplitArguments;

constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

constexpr char MainHelp[] =
    "Usage: devpath COMMAND [OPTIONS] [ARGUMENT]\n"
    "\n"
    "Converts UEFI device paths between their text form, such as\n"
    "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0), and their binary form.\n"
    "\n"
    "Commands:\n"
    "  encode   text path to binary (hex on standard output, or raw bytes to a file)\n"
    "  decode   binary path to text\n"
    "  batch    single-node parse and format requests, one per line, on standard input\n"
    "  boot     boot entries: list, create, change and delete a machine's; show or make a load option file\n"
    "\n"
    "Options:\n"
    "  --help       show this help, or a command's help after the command\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 success, 1 bad input or I/O failure, 2 usage error.\n";

constexpr char EncodeHelp[] =
    "Usage: devpath encode [--strict] [--output FILE] TEXT\n"
    "       devpath encode [--strict] -     (one text per line of standard input)\n"
    "\n"
    "Converts a text device path to binary. Nodes are separated by '/', instances\n"
    "by ','. A node is KEYWORD(PARAMS); PARAMS runs to the matching ')'. A node\n"
    "text without '(' is a file path node; File(PATH) is one too, and FvVol(GUID)\n"
    "is Fv(GUID), as other tools write them. Keywords match exactly; GUIDs and hex\n"
    "digits may be in either case, and decimal may stand for hex. ^{XXXX} (one to\n"
    "four hex digits) is the UCS-2 character XXXX, as decode writes control\n"
    "characters. The path ends with the end node 7f ff 04 00; instances are\n"
    "separated by 7f 01 04 00.\n"
    "\n"
    "A node whose text does not carry what was written (a parameter that does not\n"
    "convert, a number too big for its field, a text cut short, ignored parameters,\n"
    "an empty node from a leading, trailing or doubled '/', a file path written with\n"
    "'/') gets 'devpath: warning: node N (KEYWORD): ...' on standard error.\n"
    "\n"
    "With -, each line of standard input is one path and gives one line of hex,\n"
    "flushed at once; a blank line gives a blank line, a line that fails an empty\n"
    "line and 'devpath: line N: MESSAGE' on standard error (exit status 1).\n"
    "\n"
    "  --strict        the warnings are errors: exit status 1, nothing written\n"
    "  --output FILE   write the raw bytes to FILE instead of hex to standard output\n"
    "                  (FILE is not touched when the text is rejected); with -, the\n"
    "                  whole of standard input is the one path\n"
    "\n"
    "Example: devpath encode 'PciRoot(0x0)/Pci(0x1F,0x2)'\n";

constexpr char DecodeHelp[] =
    "Usage: devpath decode [--display-only] [--no-shortcuts] HEX\n"
    "       devpath decode [--display-only] [--no-shortcuts] -      (one hex path per line of standard input)\n"
    "       devpath decode [--display-only] [--no-shortcuts] [--prefix | --no-prefix] --input FILE\n"
    "\n"
    "Converts a binary device path to text. The hex may start with 0x, and blanks\n"
    "or one ':' may stand between bytes. The path must end with the end node\n"
    "7f ff 04 00 (the 0xFF end node of early EFI is read too, with a warning) and\n"
    "hold nothing after it. A node no formatter knows is written in the generic\n"
    "form, for instance Path(0x7F,0x2,) or HardwarePath(0x9,00FF). Control\n"
    "characters in node texts are written ^{XXXX}.\n"
    "\n"
    "A path that cannot be read to its end is written up to the node at fault,\n"
    "then ^{damaged}; the message names the offset (exit status 1).\n"
    "\n"
    "With -, each line of standard input is one path and gives one line of text,\n"
    "flushed at once; a blank line gives a blank line, a line that fails what could\n"
    "be read and 'devpath: line N: MESSAGE' on standard error (exit status 1). Join\n"
    "hex wrapped over several lines first (tr -d '\\n'), or give the bytes with --input.\n"
    "\n"
    "  --display-only   the shorter texts meant only for display (these may not\n"
    "                   encode back to the same bytes)\n"
    "  --no-shortcuts   write vendor nodes in the vendor form (VenMsg(...)) even\n"
    "                   where a short form such as VenPcAnsi() exists\n"
    "  --input FILE     read the raw binary path from FILE; a copy of a variable\n"
    "                   (FILE named NAME-xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx, as in\n"
    "                   efivarfs) starts with its 4-byte attributes word, which is\n"
    "                   skipped; so is the word of another file that reads as a path\n"
    "                   only after it\n"
    "  --prefix         FILE starts with the attributes word\n"
    "  --no-prefix      FILE starts with the path\n"
    "\n"
    "Example: devpath decode 02010c00d041030a0000000001010600021f7fff0400\n";

constexpr char BatchHelp[] =
    "Usage: devpath batch\n"
    "\n"
    "Reads requests from standard input, one per line, and writes exactly one\n"
    "response line per request, flushed whenever no further request is waiting:\n"
    "  parse<TAB>KEYWORD<TAB>PARAMS  ->  node<TAB>HEX | null | error<TAB>MESSAGE\n"
    "  format<TAB>FLAGS<TAB>HEX      ->  text<TAB>TEXT | error<TAB>MESSAGE\n"
    "FLAGS is decimal: 1 DisplayOnly, 2 AllowShortcuts. KEYWORD, PARAMS and TEXT are\n"
    "UTF-8 with the escapes \\\\ \\t \\n \\r and \\uXXXX (one UCS-2 code unit).\n"
    "\n"
    "Example: printf 'parse\\tPci\\t0x1F,0x2\\n' | devpath batch    ->  node\\t01010600021f\n";

int Usage(const std::string& Command, const std::string& Message) {
  std::cerr << "devpath: " << (Command.empty() ? "" : Command + ": ") << devpath::CutMessage(Message)
            << " (try 'devpath " << (Command.empty() ? "" : Command + " ") << "--help')\n";
  return ExitUsage;
}

int Failure(const std::string& Message) {
  std::cerr << "devpath: error: " << devpath::CutMessage(Message) << "\n";
  return ExitError;
}

constexpr char StandardInput[] = "standard input";

// Standard input whole, bounded by the cap for texts.
bool ReadStandardInput(std::string& Out, std::string& Error) {
  if (devpath::ReadDescriptor(STDIN_FILENO, StandardInput, devpath::MaxTextInputBytes, Out, Error)) return true;
  Error = "cannot read " + Error;
  return false;
}

// A descriptor of 0, 1 or 2 that is closed would be taken by the next file opened, and
// output meant for the terminal would land in that file. Each closed one gets /dev/null
// opened the wrong way round, so that using it fails (EBADF) as using a closed one would.
void HoldStandardDescriptors() {
  for (int Fd = STDIN_FILENO; Fd <= STDERR_FILENO; ++Fd) {
    if (fcntl(Fd, F_GETFD) != -1) continue;
    const int Held = open("/dev/null", Fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (Held >= 0 && Held != Fd) {
      dup2(Held, Fd);
      close(Held);
    }
  }
}

// One conversion: the line to write, the messages for standard error, and whether it
// failed. A failed decode still writes the text of the nodes it could read.
struct Converted {
  bool Ok = false;
  std::string Output;
  std::vector<std::string> Warnings;
  std::vector<std::string> Errors;
  devpath::Bytes Path;  // encode's bytes
};

Converted EncodeText(const std::string& Utf8, bool Strict) {
  Converted Result;
  std::u16string Text;
  std::string Error;
  if (!devpath::Utf8ToUcs2(Utf8, devpath::Supplementary::AsSurrogatePair, Text, Error)) {
    Result.Errors.push_back(Error);
    return Result;
  }
  devpath::EncodeResult Encoded = devpath::EncodePath(Text);
  if (!Encoded.Ok) {
    Result.Errors.push_back(Encoded.Error);
    return Result;
  }
  if (Strict && !Encoded.Warnings.empty()) {
    Result.Errors = std::move(Encoded.Warnings);
    return Result;
  }
  Result.Ok = true;
  Result.Warnings = std::move(Encoded.Warnings);
  Result.Output = devpath::HexOf(Encoded.Path);
  Result.Path = std::move(Encoded.Path);
  return Result;
}

// Base is added to the offsets in messages: the path's place in its file.
Converted DecodeBytes(const devpath::Bytes& Path, bool DisplayOnly, bool AllowShortcuts, size_t Base = 0) {
  Converted Result;
  devpath::DecodeResult Decoded = devpath::DecodePath(Path, DisplayOnly, AllowShortcuts, Base);
  Result.Ok = Decoded.Ok;
  Result.Output = devpath::Ucs2ToUtf8(Decoded.Text);
  Result.Warnings = std::move(Decoded.Warnings);
  if (!Decoded.Ok) Result.Errors.push_back(Decoded.Error);
  return Result;
}

Converted DecodeHex(const std::string& Hex, bool DisplayOnly, bool AllowShortcuts) {
  devpath::Bytes Path;
  std::string Error;
  if (!devpath::ParseHexText(Hex, true, Path, Error)) {
    Converted Result;
    Result.Errors.push_back("bad hex input: " + Error);
    return Result;
  }
  return DecodeBytes(Path, DisplayOnly, AllowShortcuts);
}

// A file holding a device path, or a copy of a variable holding one, which starts with
// the variable's 4-byte attributes word. The rule of `boot show`: the word is there with
// --prefix or when the file is named like an efivarfs variable, and not with
// --no-prefix; any other file is read from its first byte, and only when that fails
// while the bytes after a first word read as a path is the word skipped. Offsets in
// messages count from the file's first byte.
Converted DecodeFile(const devpath::Bytes& Data, const std::string& FileName, bool Prefix, bool NoPrefix,
                     bool DisplayOnly, bool AllowShortcuts) {
  constexpr size_t AttributesSize = 4;
  const devpath::Bytes AfterWord(Data.begin() + std::min(Data.size(), AttributesSize), Data.end());
  const std::string BaseName = FileName.substr(FileName.find_last_of('/') + 1);
  if (Prefix || (!NoPrefix && devpath::IsEfivarfsName(BaseName))) {
    if (Data.size() < AttributesSize) {
      Converted Result;
      Result.Errors.push_back(FileName + ": the file holds " + devpath::Counted(Data.size(), "byte", "bytes") +
                              ", fewer than the 4-byte attributes word of a variable");
      return Result;
    }
    return DecodeBytes(AfterWord, DisplayOnly, AllowShortcuts, AttributesSize);
  }
  Converted Whole = DecodeBytes(Data, DisplayOnly, AllowShortcuts);
  if (Whole.Ok || NoPrefix || Data.size() < AttributesSize) return Whole;
  Converted After = DecodeBytes(AfterWord, DisplayOnly, AllowShortcuts, AttributesSize);
  return After.Ok ? After : Whole;
}

// Writes one conversion's messages; Prefix is "" for a single conversion, "line N: "
// in a stream.
void Report(const Converted& Result, const std::string& Prefix) {
  for (const std::string& Warning : Result.Warnings) {
    std::cerr << "devpath: " << Prefix << "warning: " << devpath::CutMessage(Warning) << "\n";
  }
  for (const std::string& Error : Result.Errors) {
    std::cerr << "devpath: " << (Prefix.empty() ? "error: " : Prefix) << devpath::CutMessage(Error) << "\n";
  }
}

bool IsBlankLine(const std::string& Line) { return Line.find_first_not_of(" \t\r") == std::string::npos; }

// The stream form: one conversion per line of standard input, one output line per
// input line, flushed at once. A blank line gives a blank line; a failed one what could
// be converted (or nothing) and its message with the line number.
template <typename Convert>
int ConvertLines(Convert&& ConvertLine) {
  std::string Error;
  if (!devpath::IsReadable(STDIN_FILENO, StandardInput, Error)) return Failure("cannot read " + Error);
  bool AllOk = true;
  std::string Line;
  bool Long = false;
  for (size_t Number = 1; devpath::ReadLine(*std::cin.rdbuf(), devpath::MaxTextInputBytes, Line, Long); ++Number) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Long) {
      AllOk = false;
      std::cout << "\n";
      Converted TooLong;
      TooLong.Errors.push_back("more than " + std::to_string(devpath::MaxTextInputBytes) +
                               " bytes, the limit for one line");
      Report(TooLong, "line " + std::to_string(Number) + ": ");
    } else if (IsBlankLine(Line)) {
      std::cout << "\n";
    } else {
      const Converted Result = ConvertLine(Line);
      AllOk = AllOk && Result.Ok;
      std::cout << Result.Output << "\n";
      if (!std::cout.flush()) return ExitError;
      Report(Result, "line " + std::to_string(Number) + ": ");
    }
    // The line's messages follow its output at once, for a reader of both streams.
    if (!std::cout.flush() || !std::cerr.flush()) return ExitError;
    // A line over the cap is answered before the rest of it is read, which may never end.
    if (Long) devpath::SkipLine(*std::cin.rdbuf());
  }
  // A read error ends the loop as the end of input does; main reports it.
  return AllOk ? 0 : ExitError;
}

int Encode(const std::vector<std::string>& Args) {
  Arguments Parsed;
  std::string Error;
  if (!SplitArguments(Args, {"--output"}, {"--help", "-h", "--strict"}, Parsed, Error)) return Usage("encode", Error);
  if (HasOption(Parsed, "--help") || HasOption(Parsed, "-h")) {
    std::cout << EncodeHelp;
    return 0;
  }
  if (Parsed.Positional.size() != 1) return Usage("encode", "expects one TEXT argument (or - for standard input)");
  const bool Strict = HasOption(Parsed, "--strict");
  std::string OutputFile;
  const bool ToFile = HasOption(Parsed, "--output", &OutputFile);
  std::string Utf8 = Parsed.Positional[0];
  if (Utf8 == "-") {
    if (!ToFile) return ConvertLines([&](const std::string& Line) { return EncodeText(Line, Strict); });
    // One path to one file: the whole input, without its trailing line ends.
    if (!ReadStandardInput(Utf8, Error)) return Failure(Error);
    while (!Utf8.empty() && (Utf8.back() == '\n' || Utf8.back() == '\r')) Utf8.pop_back();
    if (Utf8.find('\n') != std::string::npos) {
      return Failure("--output takes one path, and standard input holds several lines");
    }
  }
  const Converted Result = EncodeText(Utf8, Strict);
  if (!Result.Ok || ToFile) {
    Report(Result, "");
    if (!Result.Ok) return ExitError;
    const std::string_view Raw(reinterpret_cast<const char*>(Result.Path.data()), Result.Path.size());
    if (!devpath::ReplaceFile(OutputFile, Raw, Error)) return Failure(Error);
    return 0;
  }
  // The output, then what is wrong with it, for a reader of both streams.
  std::cout << Result.Output << "\n";
  std::cout.flush();
  Report(Result, "");
  return 0;
}

int Decode(const std::vector<std::string>& Args) {
  Arguments Parsed;
  std::string Error;
  if (!SplitArguments(Args, {"--input"},
                      {"--help", "-h", "--display-only", "--no-shortcuts", "--prefix", "--no-prefix"}, Parsed, Error)) {
    return Usage("decode", Error);
  }
  if (HasOption(Parsed, "--help") || HasOption(Parsed, "-h")) {
    std::cout << DecodeHelp;
    return 0;
  }
  std::string InputFile;
  const bool FromFile = HasOption(Parsed, "--input", &InputFile);
  if (Parsed.Positional.size() != (FromFile ? 0u : 1u)) {
    return Usage("decode", "expects one HEX argument, - for hex on standard input, or --input FILE");
  }
  const bool Prefix = HasOption(Parsed, "--prefix"), NoPrefix = HasOption(Parsed, "--no-prefix");
  if (Prefix && NoPrefix) return Usage("decode", "--prefix and --no-prefix exclude each other");
  if ((Prefix || NoPrefix) && !FromFile) return Usage("decode", "--prefix and --no-prefix go with --input FILE");
  const bool DisplayOnly = HasOption(Parsed, "--display-only"), Shortcuts = !HasOption(Parsed, "--no-shortcuts");
  Converted Result;
  if (FromFile) {
    std::string Raw;
    if (!devpath::ReadFile(InputFile, devpath::InputKind::NotDirectory, devpath::MaxPathFileBytes, Raw, Error)) {
      return Failure("cannot read " + Error);
    }
    const devpath::Bytes Data(Raw.begin(), Raw.end());
    Result = DecodeFile(Data, InputFile, Prefix, NoPrefix, DisplayOnly, Shortcuts);
  } else if (Parsed.Positional[0] == "-") {
    return ConvertLines([&](const std::string& Line) { return DecodeHex(Line, DisplayOnly, Shortcuts); });
  } else {
    Result = DecodeHex(Parsed.Positional[0], DisplayOnly, Shortcuts);
  }
  if (Result.Ok || !Result.Output.empty()) std::cout << Result.Output << "\n";
  if (!std::cout.flush()) return ExitError;
  Report(Result, "");
  return Result.Ok ? 0 : ExitError;
}

int Batch(const std::vector<std::string>& Args) {
  if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
    std::cout << BatchHelp;
    return 0;
  }
  if (!Args.empty()) return Usage("batch", "takes no arguments");
  std::string Error;
  if (!devpath::IsReadable(STDIN_FILENO, StandardInput, Error)) return Failure("cannot read " + Error);
  // A failed write or read ends the loop; main reports it.
  devpath::RunBatch(std::cin, std::cout);
  return 0;
}

int Run(const std::vector<std::string>& Args) {
  if (Args.empty()) return Usage("", "missing command");
  const std::string& Command = Args[0];
  const std::vector<std::string> Rest(Args.begin() + 1, Args.end());
  if (Command == "--help" || Command == "-h" || Command == "help") {
    std::cout << MainHelp;
    return 0;
  }
  if (Command == "--version") {
    std::cout << "devpath " << DEVPATH_VERSION << "\n";
    return 0;
  }
  if (Command == "encode") return Encode(Rest);
  if (Command == "decode") return Decode(Rest);
  if (Command == "batch") return Batch(Rest);
  if (Command == "boot") return devpath::RunBootCommand(Rest, std::cout, std::cerr);
  return Usage("", "unknown command " + Command);
}

}  // namespace

int main(int argc, char** argv) {
  HoldStandardDescriptors();
  // Under a file size limit a write then fails with EFBIG, which is reported and leaves
  // no temporary file, instead of the tool ending by SIGXFSZ part way through a file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::ios::sync_with_stdio(false);
  // Every byte goes out through these, which keep the first failure's reason; nothing
  // is written behind their back, and the exit status says whether all of it went out.
  devpath::DescriptorInput In(STDIN_FILENO);
  devpath::DescriptorOutput Out(STDOUT_FILENO);
  devpath::DescriptorOutput Err(STDERR_FILENO, 4096);
  std::streambuf* const StandardIn = std::cin.rdbuf(&In);
  std::streambuf* const StandardOut = std::cout.rdbuf(&Out);
  std::streambuf* const StandardErr = std::cerr.rdbuf(&Err);
  std::cin.tie(nullptr);
  SimBootServicesInstall();

  int Status = Run(std::vector<std::string>(argv + 1, argv + argc));
  std::cout.flush();
  if (Out.Failed()) Status = Failure("cannot write standard output: " + devpath::SystemReason(Out.Errno()));
  if (In.Failed()) Status = Failure("cannot read standard input: " + devpath::SystemReason(In.Errno()));
  std::cerr.flush();
  if (Err.Failed()) Status = ExitError;

  std::cin.rdbuf(StandardIn);
  std::cout.rdbuf(StandardOut);
  std::cerr.rdbuf(StandardErr);
  return Status;
}
