// The built devpath binary under hostile files, pipes and outputs: FIFOs, directories
// and endless devices where files are expected, full and closed outputs, a file size
// limit, NULs inside texts, huge inputs quoted in messages and a faked efivarfs. Each
// case gets exit status 1 and one "devpath:" line naming the file or position and the
// reason, or status 0 where the good part is shown; no existing file changes.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ToolTestSupport.h"

namespace devpath_test {
namespace {

namespace fs = std::filesystem;

constexpr char Guid[] = "8be4df61-93ca-11d2-aa0d-00e098032b8c";
// Boot0001: active, "A", PciRoot(0x0), as a variable file with its attributes word.
constexpr char GoodVariableHex[] = "07000000 01000000 10004100 0000 02010c00d041030a00000000 7fff0400";

std::string Variable(const std::string& Name) { return Name + "-" + Guid; }
std::string Raw(const std::string& Hex) {
  const Bytes Data = devpath_test::Hex(Hex);
  return std::string(Data.begin(), Data.end());
}
std::string Join(const std::vector<std::string>& Args) {
  std::string Out;
  for (const std::string& Arg : Args) Out += (Out.empty() ? "" : " ") + Arg;
  return Out;
}
size_t LineCount(const std::string& Text) { return static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')); }

// Status 1 and exactly one line on standard error, starting "devpath:" and holding Want.
void ExpectOneErrorLine(const ToolRun& Run, const std::string& Want, const std::string& Case) {
  EXPECT_EQ(Run.Status, 1) << Case << "\n" << Run.Err;
  EXPECT_EQ(Run.Err.rfind("devpath: ", 0), 0u) << Case << "\n" << Run.Err;
  EXPECT_EQ(LineCount(Run.Err), 1u) << Case << "\n" << Run.Err;
  EXPECT_NE(Run.Err.find(Want), std::string::npos) << Case << "\nwanted: " << Want << "\ngot: " << Run.Err;
}

using HostileIoTest = FolderTest;

// Each odd entry of an efivars folder is that entry's error, with its reason, and the
// good entry is listed all the same, in text and JSON; nothing blocks on the FIFO.
TEST_F(HostileIoTest, OddVariableFilesAreEntryErrors) {
  const fs::path Efivars = Directory / "efivars";
  fs::create_directories(Efivars);
  WriteFile(Efivars / Variable("Boot0001"), Raw(GoodVariableHex));
  ASSERT_EQ(mkfifo((Efivars / Variable("Boot0002")).c_str(), 0600), 0);
  fs::create_directories(Efivars / Variable("Boot0003"));
  fs::create_symlink("/dev/zero", Efivars / Variable("Boot0004"));
  fs::create_symlink(Efivars / "gone", Efivars / Variable("Boot0005"));
  const std::pair<std::string, std::string> Rows[] = {
      {"Boot0001\tactive,unordered\tA\tPciRoot(0x0)\t\n", ""},
      {"Boot0002\terror\tcannot read ", ": a FIFO, not a regular file\n"},
      {"Boot0003\terror\tcannot read ", ": a directory, not a regular file\n"},
      {"Boot0004\terror\tcannot read ", ": a character device, not a regular file\n"},
      {"Boot0005\terror\tcannot read ", ": a symbolic link to a missing file\n"},
  };
  const ToolRun Text = RunTool({"boot", "list", "--efivars", Efivars.string()});
  EXPECT_EQ(Text.Status, 1) << Text.Err;
  for (const auto& [Start, End] : Rows) {
    const size_t Found = Text.Out.find(Start);
    ASSERT_NE(Found, std::string::npos) << Start << "\n" << Text.Out;
    EXPECT_NE(Text.Out.find(End, Found), std::string::npos) << Start << "\n" << Text.Out;
  }
  const ToolRun Json = RunTool({"boot", "list", "--json", "--efivars", Efivars.string()});
  EXPECT_EQ(Json.Status, 1);
  EXPECT_NE(Json.Out.find("\"description\":\"A\""), std::string::npos) << Json.Out;
  EXPECT_NE(Json.Out.find("a FIFO, not a regular file"), std::string::npos) << Json.Out;
}

// The changing commands read each variable they change or check first: an odd file
// there is an error with its reason, as boot list shows it, and nothing is written (a
// dangling link is not taken for a missing variable and replaced).
TEST_F(HostileIoTest, ChangingCommandsRefuseOddVariableFiles) {
  const fs::path Efivars = Directory / "efivars";
  fs::create_directories(Efivars);
  WriteFile(Efivars / Variable("Boot0001"), Raw(GoodVariableHex));
  fs::create_symlink(Efivars / "gone", Efivars / Variable("BootOrder"));
  fs::create_symlink(Efivars / "gone", Efivars / Variable("BootNext"));
  ASSERT_EQ(mkfifo((Efivars / Variable("Boot0002")).c_str(), 0600), 0);
  fs::create_directories(Efivars / Variable("Boot0003"));
  fs::create_symlink("/dev/zero", Efivars / Variable("Boot0004"));
  fs::create_directories(Efivars / Variable("Timeout"));
  const std::string Dangling = ": a symbolic link to a missing file";
  const std::pair<std::vector<std::string>, std::string> Rows[] = {
      {{"create", "--description", "B", "--path", "Pci(0x1F,0x2)"}, Variable("BootOrder") + Dangling},
      {{"order", "1"}, Variable("BootOrder") + Dangling},
      {{"delete", "1"}, Variable("BootOrder") + Dangling},
      {{"delete", "2"}, Variable("Boot0002") + ": a FIFO, not a regular file"},
      {{"set", "3", "--inactive"}, Variable("Boot0003") + ": a directory, not a regular file"},
      {{"set", "4", "--inactive"}, Variable("Boot0004") + ": a character device, not a regular file"},
      {{"next", "--clear"}, Variable("BootNext") + Dangling},
      {{"timeout", "5"}, Variable("Timeout") + ": a directory, not a regular file"},
  };
  const std::vector<std::string> Before = Names(Efivars);
  for (const auto& [Command, Want] : Rows) {
    std::vector<std::string> Args = {"boot"};
    Args.insert(Args.end(), Command.begin(), Command.end());
    Args.insert(Args.end(), {"--efivars", Efivars.string()});
    ExpectOneErrorLine(RunTool(Args), "cannot read " + (Efivars / Want).string(), Join(Args));
  }
  EXPECT_EQ(Names(Efivars), Before);
  EXPECT_TRUE(fs::is_symlink(Efivars / Variable("BootOrder")));
  EXPECT_EQ(ReadFile(Efivars / Variable("Boot0001")), Raw(GoodVariableHex));
}

// One variable under two spellings of its GUID is an error naming both files; neither
// is taken silently over the other.
TEST_F(HostileIoTest, OneVariableUnderTwoSpellingsIsFlagged) {
  const fs::path Efivars = Directory / "efivars";
  fs::create_directories(Efivars);
  std::string Upper = Guid;
  std::transform(Upper.begin(), Upper.end(), Upper.begin(), ::toupper);
  WriteFile(Efivars / Variable("Boot0001"), Raw(GoodVariableHex));
  WriteFile(Efivars / ("Boot0001-" + Upper), Raw(GoodVariableHex));
  WriteFile(Efivars / Variable("BootOrder"), Raw("07000000 0100"));
  WriteFile(Efivars / ("BootOrder-" + Upper), Raw("07000000 0100"));
  const ToolRun Run = RunTool({"boot", "list", "--efivars", Efivars.string()});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_NE(Run.Out.find("Boot0001\terror\tBoot0001 is held by 2 files, its GUID spelled in different cases: " +
                         (Efivars / ("Boot0001-" + Upper)).string() + ", " + (Efivars / Variable("Boot0001")).string()),
            std::string::npos)
      << Run.Out;
  EXPECT_NE(Run.Out.find("BootOrder: error: BootOrder is held by 2 files"), std::string::npos) << Run.Out;
}

// Where a file is expected: a directory is refused on every way in, and an endless
// device stops at the input's size cap instead of taking all memory.
TEST_F(HostileIoTest, DirectoriesAndEndlessFilesAreRefused) {
  const std::string Folder = Directory.string();
  struct Row {
    std::vector<std::string> Args;
    std::string InputFile;
    std::string Want;
  };
  const Row Rows[] = {
      {{"decode", "--input", Folder}, "", "cannot read " + Folder + ": is a directory"},
      {{"boot", "show", Folder}, "", "cannot read " + Folder + ": is a directory"},
      {{"encode", "-"}, Folder, "cannot read standard input: is a directory"},
      {{"encode", "--output", At("out"), "-"}, Folder, "cannot read standard input: is a directory"},
      {{"decode", "-"}, Folder, "cannot read standard input: is a directory"},
      {{"batch"}, Folder, "cannot read standard input: is a directory"},
      {{"decode", "--input", "/dev/zero"}, "", "cannot read /dev/zero: more than 16777216 bytes"},
      {{"boot", "show", "/dev/zero"}, "", "cannot read /dev/zero: more than 1048576 bytes"},
      {{"encode", "--output", At("out"), "-"}, "/dev/zero", "cannot read standard input: more than 67108864 bytes"},
  };
  for (const Row& Case : Rows) {
    ToolSetup Setup;
    Setup.InputFile = Case.InputFile;
    const ToolRun Run = RunToolWith(Case.Args, Setup);
    ExpectOneErrorLine(Run, Case.Want, Join(Case.Args) + " < " + Case.InputFile);
    EXPECT_EQ(Run.Out, "");
  }
  EXPECT_FALSE(fs::exists(At("out")));
}

// Pipes and devices stay readable where a file is named: process substitution and
// /dev/stdin work as before.
TEST_F(HostileIoTest, PipesAreReadWhereAFileIsNamed) {
  const ToolRun Decode = RunTool({"decode", "--input", "/dev/stdin"}, Raw("01010600021f 7fff0400"));
  EXPECT_EQ(Decode.Status, 0) << Decode.Err;
  EXPECT_EQ(Decode.Out, "Pci(0x1F,0x2)\n");
  const ToolRun Show =
      RunTool({"boot", "show", "--no-prefix", "/dev/stdin"}, Raw("01000000 1000 4100 0000 02010c00d041030a00000000 7fff0400"));
  EXPECT_EQ(Show.Status, 0) << Show.Err;
  EXPECT_NE(Show.Out.find("Path: PciRoot(0x0)\n"), std::string::npos) << Show.Out;
}

// A full or closed standard output is an error with the system's reason, for every
// command's output, the help and the version included; batch stops at its first
// failed write even with many requests waiting.
TEST_F(HostileIoTest, FailedWritesToStandardOutputAreErrors) {
  WriteFile(At("linux.opt"), Raw("01000000 1000 4100 0000 02010c00d041030a00000000 7fff0400"));
  std::string Requests;
  for (int Index = 0; Index < 100000; ++Index) Requests += "parse\tPci\t0x1F,0x2\n";
  struct Row {
    std::vector<std::string> Args;
    std::string Input;
  };
  const Row Rows[] = {
      {{"decode", "02010c00d041030a000000007fff0400"}, ""},
      {{"decode", "-"}, "02010c00d041030a000000007fff0400\n"},
      {{"encode", "Pci(0x1F,0x2)"}, ""},
      {{"encode", "-"}, "Pci(0x1F,0x2)\n"},
      {{"--help"}, ""},
      {{"encode", "--help"}, ""},
      {{"boot", "--help"}, ""},
      {{"--version"}, ""},
      {{"boot", "show", At("linux.opt")}, ""},
      {{"batch"}, Requests},
  };
  for (const bool Closed : {false, true}) {
    for (const Row& Case : Rows) {
      ToolSetup Setup;
      Setup.Input = Case.Input;
      if (Closed) {
        Setup.CloseOutput = true;
      } else {
        Setup.OutputFile = "/dev/full";
      }
      const ToolRun Run = RunToolWith(Case.Args, Setup);
      ExpectOneErrorLine(Run,
                         Closed ? "cannot write standard output: Bad file descriptor"
                                : "cannot write standard output: No space left on device",
                         Join(Case.Args) + (Closed ? " (closed)" : " (/dev/full)"));
    }
  }
}

// A reader that goes away: the tool may end quietly by SIGPIPE, or say so and exit 1
// when SIGPIPE is ignored, but never exits 0.
TEST_F(HostileIoTest, AClosedPipeNeverEndsWithSuccess) {
  std::string Requests;
  for (int Index = 0; Index < 100000; ++Index) Requests += "parse\tPci\t0x1F,0x2\n";
  for (const bool DefaultSigpipe : {true, false}) {
    ToolSetup Setup;
    Setup.Input = Requests;
    Setup.CloseOutputPipe = true;
    Setup.DefaultSigpipe = DefaultSigpipe;
    const ToolRun Run = RunToolWith({"batch"}, Setup);
    if (DefaultSigpipe) {
      EXPECT_EQ(Run.Signal, SIGPIPE) << Run.Status << " " << Run.Err;
    } else {
      ExpectOneErrorLine(Run, "cannot write standard output: Broken pipe", "batch, SIGPIPE ignored");
    }
  }
}

// A failed write of an --output file (here a file size limit of 8 bytes, with SIGXFSZ
// at its default, as a shell's ulimit leaves it, and ignored) is reported and leaves
// the old file byte for byte, with its permission bits, and no temporary file beside it.
TEST_F(HostileIoTest, AFailedOutputKeepsTheOldFile) {
  const std::string Old = "the old file's bytes";
  // A name of the longest a file may have, too, whose temporary file must still fit.
  for (const std::string& Name : {std::string("target"), std::string(255, 't')}) {
    const std::vector<std::string> Rows[] = {
        {"encode", "--output", At(Name), "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)"},
        {"boot", "make", "--description", "Linux", "--path", "PciRoot(0x0)/Pci(0x1F,0x2)", "--output", At(Name)},
    };
    for (const std::vector<std::string>& Args : Rows) {
      WriteFile(At(Name), Old);
      fs::permissions(At(Name), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      for (const bool Ignore : {false, true}) {
        ToolSetup Setup;
        Setup.FileSizeLimit = 8;
        Setup.IgnoreSigxfsz = Ignore;
        const ToolRun Run = RunToolWith(Args, Setup);
        ExpectOneErrorLine(Run, "cannot write " + At(Name) + ": File too large", Join(Args));
        EXPECT_EQ(ReadFile(At(Name)), Old);
        EXPECT_EQ(Names(Directory), std::vector<std::string>{Name});
      }
      // Without the limit the same command replaces the file and keeps its bits.
      const ToolRun Again = RunTool(Args);
      EXPECT_EQ(Again.Status, 0) << Again.Err;
      EXPECT_NE(ReadFile(At(Name)), Old);
      EXPECT_EQ(fs::status(At(Name)).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      EXPECT_EQ(Names(Directory), std::vector<std::string>{Name});
    }
    fs::remove(At(Name));
  }
}

// A file its user may not write (here read-only, and under root the tool runs as
// another user) is refused as writing it in place would be, although the folder, open
// to anyone, would let a rename replace it.
TEST_F(HostileIoTest, AFileTheUserMayNotWriteIsNotReplaced) {
  fs::permissions(Directory, fs::perms::all);
  const std::string Old = "the old file's bytes";
  WriteFile(At("target"), Old);
  fs::permissions(At("target"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::vector<std::string> Rows[] = {
      {"encode", "--output", At("target"), "Pci(0x1F,0x2)"},
      {"boot", "make", "--description", "Linux", "--path", "Pci(0x1F,0x2)", "--output", At("target")},
  };
  for (const std::vector<std::string>& Args : Rows) {
    ToolSetup Setup;
    Setup.AsOtherUser = true;
    const ToolRun Run = RunToolWith(Args, Setup);
    if (Run.Status == 126 || Run.Status == 127) GTEST_SKIP() << "the binary cannot be run as another user";
    ExpectOneErrorLine(Run, "cannot write " + At("target") + ": Permission denied", Join(Args));
    EXPECT_EQ(ReadFile(At("target")), Old);
    EXPECT_EQ(Names(Directory), std::vector<std::string>{"target"});
  }
}

// The same for the variables of a plain folder (a limit of 5 bytes, below every value
// written): the message gives the system's reason, and the folder is left as it was.
TEST_F(HostileIoTest, AFailedVariableWriteKeepsTheOldFiles) {
  const fs::path Efivars = Directory / "efivars";
  fs::create_directories(Efivars);
  WriteFile(Efivars / Variable("Boot0001"), Raw(GoodVariableHex));
  WriteFile(Efivars / Variable("BootOrder"), Raw("07000000 0100"));
  const std::pair<std::vector<std::string>, std::string> Rows[] = {
      {{"create", "--description", "B", "--path", "Pci(0x1F,0x2)"}, "Boot0000"},
      {{"set", "1", "--description", "C"}, "Boot0001"},
      {{"order", "1,2", "--force"}, "BootOrder"},
      {{"next", "1"}, "BootNext"},
      {{"timeout", "5"}, "Timeout"},
  };
  const std::vector<std::string> Before = Names(Efivars);
  for (const auto& [Command, Name] : Rows) {
    std::vector<std::string> Args = {"boot"};
    Args.insert(Args.end(), Command.begin(), Command.end());
    Args.insert(Args.end(), {"--efivars", Efivars.string()});
    for (const bool Ignore : {false, true}) {
      ToolSetup Setup;
      Setup.FileSizeLimit = 5;
      Setup.IgnoreSigxfsz = Ignore;
      ExpectOneErrorLine(RunToolWith(Args, Setup),
                         Name + ": cannot write " + (Efivars / Variable(Name)).string() + ": File too large",
                         Join(Args));
      EXPECT_EQ(Names(Efivars), Before) << Join(Args);
    }
  }
  EXPECT_EQ(ReadFile(Efivars / Variable("Boot0001")), Raw(GoodVariableHex));
  EXPECT_EQ(ReadFile(Efivars / Variable("BootOrder")), Raw("07000000 0100"));
}

// Symbolic links are followed: the link stays, the file it names is replaced, and a
// link to a file not there yet creates that file.
TEST_F(HostileIoTest, OutputThroughSymbolicLinksWritesTheirTarget) {
  WriteFile(At("real"), "old");
  fs::create_symlink(At("real"), At("link"));
  fs::create_symlink("later", At("dangling"));
  for (const std::string& Name : {"link", "dangling"}) {
    const ToolRun Run = RunTool({"encode", "--output", At(Name), "Pci(0x1F,0x2)"});
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    EXPECT_TRUE(fs::is_symlink(At(Name)));
  }
  EXPECT_EQ(ReadFile(At("real")), Raw("01010600021f 7fff0400"));
  EXPECT_EQ(ReadFile(At("later")), Raw("01010600021f 7fff0400"));
}

// A FIFO as --output is written in place when a process reads it (here standard output,
// a pipe, named as /dev/stdout), and one that nobody reads is an error at once instead
// of a wait for a reader that may never come.
TEST_F(HostileIoTest, OutputToAFifoNeedsAReader) {
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  const std::vector<std::string> Rows[] = {
      {"encode", "--output", "TARGET", "Pci(0x1F,0x2)"},
      {"boot", "make", "--description", "A", "--path", "Pci(0x1F,0x2)", "--output", "TARGET"},
  };
  for (std::vector<std::string> Args : Rows) {
    std::replace(Args.begin(), Args.end(), std::string("TARGET"), At("fifo"));
    const ToolRun Unread = RunTool(Args);
    ExpectOneErrorLine(Unread, "cannot write " + At("fifo") + ": a FIFO that no process reads", Join(Args));
    std::replace(Args.begin(), Args.end(), At("fifo"), std::string("/dev/stdout"));
    const ToolRun Read = RunTool(Args);
    EXPECT_EQ(Read.Status, 0) << Join(Args) << "\n" << Read.Err;
    EXPECT_EQ(Read.Out.size(), Args[0] == "encode" ? 10u : 20u) << Join(Args);
  }
}

// A target on efivarfs, faked by a preloaded statfs/fstatfs, is refused for every
// --output, also through a symbolic link from elsewhere; the variable file stays.
TEST_F(HostileIoTest, OutputOnEfivarfsIsRefusedAfterLinks) {
  const fs::path Efivars = Directory / "efivars";
  fs::create_directories(Efivars);
  const std::string VariableFile = (Efivars / Variable("Boot0001")).string();
  const std::string Old = Raw(GoodVariableHex);
  WriteFile(VariableFile, Old);
  fs::create_symlink(VariableFile, At("innocent"));
  ToolSetup Setup;
  Setup.Environment = {"LD_PRELOAD=" FAKE_EFIVARFS_LIBRARY, "DEVPATH_TEST_EFIVARFS=" + Efivars.string()};
  for (const std::string& Target : {VariableFile, At("innocent"), (Efivars / "new-file").string()}) {
    const std::vector<std::string> Rows[] = {
        {"encode", "--output", Target, "Pci(0x1F,0x2)"},
        {"boot", "make", "--description", "X", "--path", "Pci(0x1F,0x2)", "--output", Target},
    };
    for (const std::vector<std::string>& Args : Rows) {
      const ToolRun Run = RunToolWith(Args, Setup);
      ExpectOneErrorLine(Run, "refusing to write " + Target + ": it is on efivarfs", Join(Args));
    }
  }
  EXPECT_EQ(ReadFile(VariableFile), Old);
  EXPECT_EQ(Names(Efivars), std::vector<std::string>{Variable("Boot0001")});
  // The fake reports nothing outside its folder: the same command writes a plain file.
  const ToolRun Plain = RunToolWith({"encode", "--output", At("plain"), "Pci(0x1F,0x2)"}, Setup);
  EXPECT_EQ(Plain.Status, 0) << Plain.Err;
}

// A NUL inside a text is an error naming its place, never a text cut at the NUL.
TEST_F(HostileIoTest, NulInsideATextIsAnError) {
  struct Row {
    std::vector<std::string> Args;
    std::string Input;
    std::string Want;
  };
  const Row Rows[] = {
      {{"encode", "-"}, std::string("Pci(0x1F\0,0x2)\n", 15), "line 1: NUL character at column 9"},
      {{"encode", "--output", At("out"), "-"}, std::string("Pci(0x1F\0,0x2)", 14), "NUL character at column 9"},
      {{"encode", "-"}, std::string("PciRoot(0x0)/\\EFI\0x\n", 20), "NUL character at column 18"},
      {{"encode", "Pci(0x1F^{0},0x2)"}, "", "stands for NUL"},
  };
  for (const Row& Case : Rows) {
    const ToolRun Run = RunTool(Case.Args, Case.Input);
    ExpectOneErrorLine(Run, Case.Want, Join(Case.Args));
    EXPECT_EQ(Run.Out.find_first_not_of('\n'), std::string::npos) << Run.Out;
  }
  EXPECT_FALSE(fs::exists(At("out")));
  const ToolRun Batch = RunTool({"batch"}, "parse\tPci\t0x1F\\u0000,0x2\n");
  EXPECT_EQ(Batch.Status, 0);
  EXPECT_EQ(Batch.Out, "error\tparameters: NUL character at column 5\n");
}

// Input quoted in a message is cut to a readable length and says so; an endless batch
// line gets one error response.
TEST_F(HostileIoTest, MessagesStayBounded) {
  const std::string Keyword(10'000'000, 'A');
  const ToolRun Encode = RunTool({"encode", "-"}, Keyword + "(1)\n");
  ExpectOneErrorLine(Encode, "(cut, 10000000 characters in all)", "encode");
  EXPECT_LT(Encode.Err.size(), 300u);
  const ToolRun Batch = RunTool({"batch"}, "parse\t" + Keyword + "\t1\nparse\tB" + Keyword.substr(0, 1000) + "\t1\n");
  EXPECT_EQ(Batch.Status, 0);
  EXPECT_EQ(Batch.Out.substr(0, Batch.Out.find('\n') + 1), "error\trequest longer than 1048576 bytes\n");
  EXPECT_NE(Batch.Out.find("(cut, 1001 characters in all)\n"), std::string::npos) << Batch.Out.substr(0, 300);
  EXPECT_LT(Batch.Out.size(), 300u);
}

// A path whose every node warns (empty nodes, early EFI end nodes) gets its first 100
// warnings and one line counting the others, not a line per node.
TEST_F(HostileIoTest, WarningsOfOnePathAreBounded) {
  std::string Legacy;
  for (int Index = 0; Index < 1000; ++Index) Legacy += Raw("ff010400");
  WriteFile(At("legacy.bin"), Legacy + Raw("7fff0400"));
  const std::pair<ToolRun, std::string> Rows[] = {
      {RunTool({"encode", "-"}, std::string(1000, '/') + "\n"), "line 1: warning: 901 more warnings"},
      {RunTool({"decode", "--input", At("legacy.bin")}), "warning: 900 more warnings"},
  };
  for (const auto& [Run, Last] : Rows) {
    EXPECT_EQ(Run.Status, 0) << Run.Err.substr(0, 300);
    EXPECT_EQ(LineCount(Run.Err), 101u);
    const size_t LastLine = Run.Err.rfind('\n', Run.Err.size() - 2) + 1;
    EXPECT_EQ(Run.Err.substr(LastLine), "devpath: " + Last + " of this path not shown\n");
  }
}

// A line over its cap is answered as soon as the cap is passed, not at a line end that
// may never come (standard input from /dev/zero); the rest of it is dropped and the
// next line answered as usual.
TEST_F(HostileIoTest, ALineOverItsCapIsAnsweredAtOnce) {
  ExpectAnswerPerLine({"batch"}, {{"parse\t" + std::string(1 << 20, 'x'), "error\trequest longer than 1048576 bytes\n"},
                                  {"xx\nparse\tPci\t0x1F,0x2\n", "node\t01010600021f\n"}});
  const std::string Over(64 << 20, '0');
  for (const std::string& Command : {"decode", "encode"}) {
    const std::string Next = Command == "decode" ? "01010600021f7fff0400\n" : "Pci(0x1F,0x2)\n";
    const std::string Answer = Command == "decode" ? "Pci(0x1F,0x2)\n" : "01010600021f7fff0400\n";
    ExpectAnswerPerLine({Command, "-"}, {{Over + "0", "\n"}, {"00\n" + Next, Answer}}, 1);
  }
}

}  // namespace
}  // namespace devpath_test
