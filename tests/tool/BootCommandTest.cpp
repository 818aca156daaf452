// `devpath boot` through the built binary: make then show gives back what went in, a
// machine-like efivarfs directory built from made entries and hand-broken ones, the
// JSON report, usage errors, and a directory left exactly as it was.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "ToolTestSupport.h"

namespace devpath_test {
namespace {

namespace fs = std::filesystem;

// This GUID is the suffix of the variable file names that list and show read here, as in
// Boot0001-8be4df61-.... It is the EFI global variable GUID, and a Boot#### name under another
// GUID must stay out of the listing.
constexpr char Guid[] = "8be4df61-93ca-11d2-aa0d-00e098032b8c";
// A GPT partition node followed by a file path. This partition starts at block 0x800 and is
// 0x100000 blocks long, so the one in WindowsPath starts right behind it, at 0x100800.
constexpr char ShimPath[] = "HD(1,GPT,0F2C3A1E-5B6D-4E7F-8091-A2B3C4D5E6F7,0x800,0x100000)/\\EFI\\ubuntu\\shimx64.efi";
constexpr char WindowsPath[] =
    "HD(2,GPT,11223344-5566-7788-99AA-BBCCDDEEFF00,0x100800,0x32000)/\\EFI\\Microsoft\\Boot\\bootmgfw.efi";
constexpr char ShellPath[] = "Fv(2E4D6C8B-0A1F-4E3D-8B2C-7D6E5F4A3B2C)/FvFile(5A6B7C8D-1E2F-4A3B-9C4D-5E6F708192A3)";
constexpr char PxePath[] = "PciRoot(0x0)/Pci(0x3,0x0)/MAC(525400123456,0x1)";
// Ends at the disk with no file node, so a test can append one, such as /\vmlinuz, or join the
// path to another with a comma to make a second instance.
constexpr char DiskPath[] = "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)";

// Builds the string from a pair of iterators, not from a C string, so zero bytes survive:
// "07000000" gives four bytes, three of them zero.
std::string Raw(const std::string& HexText) {
  const Bytes Data = Hex(HexText);
  return std::string(Data.begin(), Data.end());
}

// ASCII text as UCS-2 hex, for optional data that reads back as text.
std::string Ucs2Hex(const std::string& Text) {
  // Each character becomes its own byte followed by 00, the little-endian order of UCS-2, so "q"
  // gives 7100. This holds for ASCII only, since a multi-byte UTF-8 character would be split into
  // several units. No terminator is added; a test that wants one appends 0000 itself.
  std::string Out;
  for (const char C : Text) Out += devpath::HexOf(reinterpret_cast<const uint8_t*>(&C), 1) + "00";
  return Out;
}

// Lets the binary consume its own output: Make yields the bytes of a load option, PutVariable
// stores them as an efivarfs file, and the tests run list or show on the result. Broken entries
// skip Make and are spelled out in hex.
class BootCommandTest : public FolderTest {
 protected:

  // Runs `boot make` with Args and returns the file it wrote.
  std::string Make(std::vector<std::string> Args) {
    // Every call reuses this one name, so the file is removed first; otherwise a make that wrote
    // nothing would hand back the option of the call before. The bytes are returned because the
    // next call replaces the file.
    const fs::path Output = Directory / "made.opt";
    fs::remove(Output);
    Args.insert(Args.begin(), {"boot", "make"});
    Args.insert(Args.end(), {"--output", Output.string()});
    const ToolRun Run = RunTool(Args);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    // After a failure the test runs on with whatever ReadFile gives back.
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    EXPECT_EQ(Run.Out, "");
    return ReadFile(Output);
  }

  // A variable file in Dir: the attributes word NV|BS|RT, then Data.
  static void PutVariable(const fs::path& Dir, const std::string& Name, const std::string& Data) {
    // The word is little-endian, so 07 00 00 00 reads as 0x00000007. Sizes and offsets in the
    // tool's messages about a variable's contents count from behind these four bytes.
    WriteFile(Dir / (Name + "-" + Guid), Raw("07000000") + Data);
  }
};

TEST_F(BootCommandTest, ShowOfMakeGivesBackWhatWentIn) {
  // Shown is the complete text for the bare option. The variable-file form must give the same text
  // behind one extra line, so a row needs no second expectation.
  struct Row {
    std::vector<std::string> MakeArgs;
    std::string Shown;
  };
  // The rows differ in what happens to optional data: none at all, bytes that are shown only as
  // hex (the space typed between the groups is gone), and UCS-2 text, which gets an
  // OptionalDataText line besides the hex.
  const Row Rows[] = {
      {{"--description", "ubuntu", "--path", ShimPath},
       std::string("Attributes: 0x00000001 (active)\nDescription: ubuntu\nPath: ") + ShimPath +
           "\nOptionalData: none\n"},
      {{"--description", "Windows Boot Manager", "--path", WindowsPath, "--optional-data", "57494e444f575300 01000000",
        "--inactive"},
       std::string("Attributes: 0x00000000 (inactive)\nDescription: Windows Boot Manager\nPath: ") + WindowsPath +
           "\nOptionalData: 57494e444f57530001000000\n"},
      {{"--description", "Linux", "--path", DiskPath + std::string("/\\vmlinuz"), "--path",
        DiskPath + std::string("/\\initrd.img"), "--optional-data", Ucs2Hex("root=/dev/sda2 quiet")},
       std::string("Attributes: 0x00000001 (active)\nDescription: Linux\nPath: ") + DiskPath +
           "/\\vmlinuz\nPath: " + DiskPath + "/\\initrd.img\nOptionalData: " + Ucs2Hex("root=/dev/sda2 quiet") +
           "\nOptionalDataText: root=/dev/sda2 quiet\n"},
      // Two instances, a description outside ASCII and one with a tab (shown escaped).
      {{"--description", "Caf\xc3\xa9\tnet", "--path", PxePath + std::string(",") + DiskPath},
       std::string("Attributes: 0x00000001 (active)\nDescription: Caf\xc3\xa9^{0009}net\nPath: ") + PxePath + "," +
           DiskPath + "\nOptionalData: none\n"},
  };
  for (const Row& Test : Rows) {
    // One option is made per row and then shown three times: bare, under a Boot0001 variable name,
    // and with the attributes word under a name that says nothing.
    const std::string Option = Make(Test.MakeArgs);
    const fs::path File = Directory / "entry.opt";
    WriteFile(File, Option);
    ToolRun Run = RunTool({"boot", "show", File.string()});
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    EXPECT_EQ(Run.Out, Test.Shown);

    // The same option as an efivarfs file: detected by its name, or by its bytes.
    const fs::path Variable = Directory / (std::string("Boot0001-") + Guid);
    WriteFile(Variable, Raw("07000000") + Option);
    // Overwrites the bare option, which has been shown by now. The name entry.opt gives no hint of
    // a prefix, so here the attributes word can be recognised only from the bytes.
    WriteFile(File, Raw("07000000") + Option);
    for (const fs::path& Prefixed : {Variable, File}) {
      Run = RunTool({"boot", "show", Prefixed.string()});
      EXPECT_EQ(Run.Status, 0) << Run.Err;
      EXPECT_EQ(Run.Out, "VariableAttributes: 0x00000007\n" + Test.Shown);
    }
  }
}

TEST_F(BootCommandTest, ShowJson) {
  const fs::path File = Directory / "entry.opt";
  // The appended 0000 is a NUL behind "-nomap". The hex in the report keeps it, while
  // optionalDataText leaves it out.
  WriteFile(File,
            Make({"--description", "Shell \"x\"", "--path", ShellPath, "--optional-data", Ucs2Hex("-nomap") + "0000"}));
  ToolRun Run = RunTool({"boot", "show", "--json", File.string()});
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, std::string("{\"attributesPrefix\":false,\"attributes\":1,\"active\":true,\"hidden\":false,"
                                 "\"description\":\"Shell \\\"x\\\"\",\"paths\":[\"") +
                         ShellPath + "\"],\"optionalData\":\"" + Ucs2Hex("-nomap") +
                         "0000\",\"optionalDataText\":\"-nomap\",\"error\":null}\n");

  // Eight bytes: attributes 1, a list length of 10, then the single character "A" from offset 6.
  // The data stops at byte 8 with no NUL, hence the two offsets in the message.
  WriteFile(File, Raw("01000000 0a00 4100"));
  // With --no-prefix the first four bytes count as the option's own attributes, not as a
  // variable's attributes word, whatever the detection would make of so short a file.
  Run = RunTool({"boot", "show", "--json", "--no-prefix", File.string()});
  EXPECT_EQ(Run.Status, 1);
  // A failed show still prints a complete JSON object on standard output, reduced to the prefix
  // flag and the reason. The same reason goes to standard error with the file name in front.
  EXPECT_EQ(Run.Out,
            "{\"attributesPrefix\":false,\"error\":\"the description has no NUL: the option ends at byte 8 inside it "
            "(from offset 6)\"}\n");
  EXPECT_EQ(Run.Err, "devpath: error: " + File.string() +
                         ": the description has no NUL: the option ends at byte 8 inside it (from offset 6)\n");
}

TEST_F(BootCommandTest, ListsAMachineInBootOrderAndReportsBrokenEntries) {
  // A subfolder, because Make writes made.opt into Directory itself. The listed directory then
  // holds only what the test puts there.
  const fs::path Vars = Directory / "efivars";
  fs::create_directories(Vars);
  PutVariable(
      Vars, "Boot0001",
      Make({"--description", "ubuntu", "--path", ShimPath, "--optional-data", Ucs2Hex("\\EFI\\ubuntu\\grubx64.efi")}));
  PutVariable(Vars, "Boot0000",
              Make({"--description", "Windows Boot Manager", "--path", WindowsPath, "--optional-data",
                    "57494e444f5753000100000088000000"}));
  PutVariable(Vars, "Boot0003", Make({"--description", "UEFI Shell", "--path", ShellPath, "--inactive"}));
  PutVariable(Vars, "Boot0004", Make({"--description", "PXE", "--path", PxePath}));
  std::string Hidden = Make({"--description", "Hidden app", "--path", DiskPath});
  // The first byte is the low byte of the little-endian attributes word, so 0x09 is active (0x01)
  // plus hidden (0x08) and the JSON report shows 9.
  Hidden[0] = '\x09';  // active, hidden
  PutVariable(Vars, "Boot000A", Hidden);
  // Broken by hand: a list longer than the option, a description without its NUL, a
  // file too short for its attributes word.
  PutVariable(Vars, "Boot0002", Raw("01000000 4000 4100 0000 7fff0400"));
  // Ten bytes in all: the description starts at offset 6 and holds "B" and "C", and the option
  // ends at byte 10 with no NUL. The listing still shows the characters it found, BC.
  PutVariable(Vars, "Boot0006", Raw("01000000 0400 4200 4300"));
  // Written directly, since PutVariable would put a full attributes word in front and the file
  // could not be too short.
  WriteFile(Vars / (std::string("Boot0009-") + Guid), Raw("0700"));
  // An array of little-endian 16-bit numbers, so 0300 is 0003. It names Boot0007, which is never
  // created, and the broken 0002 and 0006, which must keep their places in the order.
  PutVariable(Vars, "BootOrder", Raw("0300 0100 0200 0700 0000 0600"));
  PutVariable(Vars, "BootCurrent", Raw("0100"));
  PutVariable(Vars, "BootNext", Raw("0300"));
  // Not boot options: other names, another GUID. Lower-case hex digits: listed, flagged.
  PutVariable(Vars, "BootOptionSupport", Raw("01000000"));
  PutVariable(Vars, "Lang", "eng");
  PutVariable(Vars, "Boot000b", Make({"--description", "lower", "--path", DiskPath}));
  // The content is a valid option, so the GUID in the name is the only thing that keeps Boot0005
  // out of the listing.
  WriteFile(Vars / "Boot0005-11111111-2222-3333-4444-555555555555", Raw("07000000") + Hidden);

  // Tab-separated columns: name, flags, description, paths, optional data (quoted if it reads as
  // text, hex if not), and an error if there is one. Entries named in BootOrder come first in that
  // order, then the rest by number. For Boot0002 the length 0x40 is 64; "A" and its NUL fill
  // offsets 6 to 9, so the list starts at 10, where only 4 bytes are left.
  const std::string Expected =
      std::string("BootCurrent: 0001\nBootNext: 0003\nBootOrder: 0003,0001,0002,0007,0000,0006\nTimeout: none\n") +
      "Boot0003\tinactive,next\tUEFI Shell\t" + ShellPath + "\t\n" + "Boot0001\tactive,current\tubuntu\t" + ShimPath +
      "\t\"\\EFI\\ubuntu\\grubx64.efi\"\n" +
      "Boot0002\tactive\tA\t\t\terror: FilePathListLength 64 runs past the end of the option: the device path list "
      "starts at "
      "offset 10 and only 4 bytes follow\n" +
      "Boot0000\tactive\tWindows Boot Manager\t" + WindowsPath + "\t57494e444f5753000100000088000000\n" +
      "Boot0006\tactive\tBC\t\t\terror: the description has no NUL: the option ends at byte 10 inside it (from "
      "offset 6)\n" +
      "Boot0004\tactive,unordered\tPXE\t" + PxePath + "\t\n" +
      "Boot0009\terror\tthe variable file holds 2 bytes, fewer than its 4-byte attributes word\n" +
      "Boot000A\tactive,hidden,unordered\tHidden app\t" + DiskPath + "\t\n" +
      "Boot000b\tactive,unordered,lower-case-name\tlower\t" + DiskPath + "\t\n";

  // A snapshot of every file, to show that listing writes nothing.
  auto Snapshot = [&] {
    // Keyed by file name, so the order in which the directory is read does not matter. The write
    // time is kept with the content because rewriting the same bytes would not show in the content
    // alone.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> Files;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Vars)) {
      Files[Entry.path().filename().string()] = {ReadFile(Entry.path()), Entry.last_write_time()};
    }
    return Files;
  };
  // Has to come after the last PutVariable and before the first run of the tool, or the comparison
  // at the end would fail or miss a write.
  const auto Before = Snapshot();

  const ToolRun Run = RunTool({"boot", "list", "--efivars", Vars.string()});
  EXPECT_EQ(Run.Status, 1);  // some entries could not be read; all are listed
  EXPECT_EQ(Run.Out, Expected);
  // The dangling number is a warning and goes to standard error only; the text on standard output
  // shows just the BootOrder line that names it.
  EXPECT_EQ(Run.Err, "devpath: warning: BootOrder names Boot0007, which has no variable\n");

  // Passes the directory as --efivars=DIR, while the run above used two separate arguments, so
  // both spellings are covered.
  const ToolRun Json = RunTool({"boot", "list", "--json", "--efivars=" + Vars.string()});
  EXPECT_EQ(Json.Status, 1);
  EXPECT_NE(
      Json.Out.find("\"bootCurrent\": \"0001\",\n  \"bootNext\": \"0003\",\n  \"bootOrder\": "
                    "[\"0003\",\"0001\",\"0002\",\"0007\",\"0000\",\"0006\"],\n  \"timeout\": null,\n"
                    "  \"errors\": [],\n  \"warnings\": [\"BootOrder names Boot0007, which has no variable\"],\n"),
      std::string::npos)
      << Json.Out;
  // The whole object of a healthy entry is compared. Backslashes are doubled by JSON escaping, and
  // doubled again in this C++ literal.
  EXPECT_NE(Json.Out.find("{\"number\":\"0001\",\"variable\":\"Boot0001\",\"inBootOrder\":true,\"current\":true,"
                          "\"next\":false,\"attributes\":1,\"active\":true,\"hidden\":false,\"description\":"
                          "\"ubuntu\",\"paths\":[\"HD(1,GPT,0F2C3A1E-5B6D-4E7F-8091-A2B3C4D5E6F7,0x800,0x100000)/"
                          "\\\\EFI\\\\ubuntu\\\\shimx64.efi\"],\"optionalData\":\"" +
                          Ucs2Hex("\\EFI\\ubuntu\\grubx64.efi") +
                          "\",\"optionalDataText\":\"\\\\EFI\\\\ubuntu\\\\grubx64.efi\",\"error\":null}"),
            std::string::npos)
      << Json.Out;
  // The quotes matter: Boot0007 does appear in the warning text, but a quoted "Boot0007" would
  // mean that an entry was made up for it.
  EXPECT_EQ(Json.Out.find("\"Boot0007\""), std::string::npos) << Json.Out;
  // In an entry whose description is broken, the error comes straight after the description, with
  // no paths or optional data fields in between.
  EXPECT_NE(Json.Out.find("{\"number\":\"0006\",\"variable\":\"Boot0006\",\"inBootOrder\":true,\"current\":false,"
                          "\"next\":false,\"attributes\":1,\"active\":true,\"hidden\":false,\"description\":\"BC\","
                          "\"error\":\"the description has no NUL"),
            std::string::npos)
      << Json.Out;
  // The number is normalised to upper case, 000B, while "variable" keeps the spelling of the file
  // name, Boot000b.
  EXPECT_NE(Json.Out.find("{\"number\":\"000B\",\"variable\":\"Boot000b\",\"inBootOrder\":false,"), std::string::npos)
      << Json.Out;
  EXPECT_NE(Json.Out.find("{\"number\":\"000A\",\"variable\":\"Boot000A\",\"inBootOrder\":false,\"current\":false,"
                          "\"next\":false,\"attributes\":9,\"active\":true,\"hidden\":true,"),
            std::string::npos)
      << Json.Out;
  // An empty listing takes 10 lines, as the next test shows. Nine entries and the separate closing
  // line of the array bring that to 20.
  EXPECT_EQ(std::count(Json.Out.begin(), Json.Out.end(), '\n'), 20) << Json.Out;  // one line per entry

  // Runs show on every file, including BootOrder and Lang, which hold no load option. Status 0 or
  // 1 is acceptable, but 2 would mean a file's content was reported as a usage error. The snapshot
  // that follows covers these runs too.
  for (const auto& [Name, File] : Before) {
    EXPECT_NE(RunTool({"boot", "show", (Vars / Name).string()}).Status, 2) << Name;
  }
  EXPECT_EQ(Snapshot(), Before);
}

TEST_F(BootCommandTest, ListWithoutBootOrderAndWithBrokenBootVariables) {
  const fs::path Vars = Directory / "efivars";
  fs::create_directories(Vars);
  // An empty directory is a valid machine with nothing set: status 0, "none" in the text and null
  // in the JSON.
  ToolRun Run = RunTool({"boot", "list", "--efivars", Vars.string()});
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "BootCurrent: none\nBootNext: none\nBootOrder: none\nTimeout: none\n");
  Run = RunTool({"boot", "list", "--json", "--efivars", Vars.string()});
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "{\n  \"efivars\": \"" + Vars.string() +
                         "\",\n  \"bootCurrent\": null,\n  \"bootNext\": null,\n  \"bootOrder\": null,\n  \"timeout\": "
                         "null,\n  \"errors\": [],\n  \"warnings\": [],\n  \"entries\": []\n}\n");

  // No BootOrder: every entry by number, all unordered; a clean directory exits with 0.
  PutVariable(Vars, "Boot0002", Make({"--description", "two", "--path", DiskPath}));
  // Created after Boot0002, yet expected ahead of it in the listing, so the order must come from
  // the number.
  PutVariable(Vars, "Boot0001", Make({"--description", "one", "--path", DiskPath, "--inactive"}));
  Run = RunTool({"boot", "list", "--efivars", Vars.string()});
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, std::string("BootCurrent: none\nBootNext: none\nBootOrder: none\nTimeout: none\n") +
                         "Boot0001\tinactive,unordered\tone\t" + DiskPath + "\t\nBoot0002\tactive,unordered\ttwo\t" +
                         DiskPath + "\t\n");

  // A BootOrder of an odd size keeps its whole numbers; a BootNext of the wrong size
  // is an error; an empty BootOrder lists nothing in order.
  PutVariable(Vars, "BootOrder", Raw("0200 01"));
  // The first two bytes would read as 0002, but with the wrong size the value is dropped: Boot0002
  // does not get the "next" flag below.
  PutVariable(Vars, "BootNext", Raw("020000"));
  PutVariable(Vars, "BootCurrent", Raw(""));
  Run = RunTool({"boot", "list", "--efivars", Vars.string()});
  EXPECT_EQ(Run.Status, 1);
  // The sizes leave out the attributes word: the BootOrder file is 7 bytes long and reported as 3.
  // Its first two bytes give 0002, which still puts Boot0002 ahead of Boot0001.
  EXPECT_EQ(Run.Out, std::string("BootCurrent: error: holds 0 bytes, not 2\nBootNext: error: holds 3 bytes, not 2\n") +
                         "BootOrder: 0002 error: holds 3 bytes, an odd count (the last byte is ignored)\n" +
                         "Timeout: none\n" + "Boot0002\tactive\ttwo\t" + DiskPath +
                         "\t\nBoot0001\tinactive,unordered\tone\t" + DiskPath + "\t\n");
  // In JSON an unusable value becomes null, and its reason moves to the errors array with the
  // variable's name in front. BootOrder keeps its whole number there as well.
  Run = RunTool({"boot", "list", "--json", "--efivars", Vars.string()});
  EXPECT_NE(Run.Out.find("\"bootCurrent\": null,\n  \"bootNext\": null,\n  \"bootOrder\": [\"0002\"],\n  \"timeout\": "
                         "null,\n  \"errors\": "
                         "[\"BootCurrent: holds 0 bytes, not 2\", \"BootNext: holds 3 bytes, not 2\", \"BootOrder: "
                         "holds 3 bytes, an odd count (the last byte is ignored)\"],"),
            std::string::npos)
      << Run.Out;

  PutVariable(Vars, "BootOrder", "");
  // With the two wrongly sized variables gone and BootOrder no longer odd, no error is left and
  // the status returns to 0.
  fs::remove(Vars / (std::string("BootNext-") + Guid));
  fs::remove(Vars / (std::string("BootCurrent-") + Guid));
  Run = RunTool({"boot", "list", "--efivars", Vars.string()});
  EXPECT_EQ(Run.Status, 0);
  // Compares only the header, up to the first entry. A BootOrder that exists without numbers reads
  // "empty", which differs from the "none" of a missing one.
  EXPECT_EQ(Run.Out.substr(0, Run.Out.find("Boot0001")),
            "BootCurrent: none\nBootNext: none\nBootOrder: empty\nTimeout: none\n");
}

// A damaged device path costs only itself: list and show keep the entry's attributes,
// description, other paths and optional data, write the damaged path up to the damage
// and give the reason, with exit status 1. A legacy end node is read with a warning.
TEST_F(BootCommandTest, DamagedPathsKeepTheirEntry) {
  const fs::path Vars = Directory / "efivars";
  fs::create_directories(Vars);
  // The list length 0x1e is 30 and the list starts at offset 16, behind "Disk" and its NUL. Path 1
  // takes 12 + 4 bytes, the Pci node 6, so the node with Length 0 sits at 38. The list ends at 16
  // + 30 = 46 whatever its nodes say, which is how the optional data 7100 ("q") is still found.
  PutVariable(Vars, "Boot0002",
              Raw("01000000 1e00 4400 6900 7300 6b00 0000 02010c00d041030a00000000 7fff0400 01010600021f 01010000 "
                  "7fff0400 7100"));
  // The list starts at offset 10, behind "L" and its NUL. After the 12-byte PciRoot node the end
  // node ffff0400 lies at 22, the offset in the warning.
  PutVariable(Vars, "Boot0003", Raw("01000000 1000 4c00 0000 02010c00d041030a00000000 ffff0400"));
  PutVariable(Vars, "BootOrder", Raw("0200 0300"));
  const std::string Error = "device path 2: node at offset 38 (type 0x01, sub-type 0x01): Length 0 is below 4";
  const std::string Warning =
      "device path 1: node at offset 22: type 0xFF is the end node of early EFI, read as type 0x7F (end of the path)";

  // The status of 1 comes from Boot0002 alone. Its error stands in its own row, while the warning
  // for Boot0003 goes to standard error and leaves its row without an error column. Several paths
  // are joined by " | ".
  ToolRun Run = RunTool({"boot", "list", "--efivars", Vars.string()});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Out,
            "BootCurrent: none\nBootNext: none\nBootOrder: 0002,0003\nTimeout: none\n"
            "Boot0002\tactive\tDisk\tPciRoot(0x0) | Pci(0x1F,0x2)/^{damaged}\t\"q\"\terror: " +
                Error +
                "\n"
                "Boot0003\tactive\tL\tPciRoot(0x0)\t\n");
  EXPECT_EQ(Run.Err, "devpath: warning: Boot0003: " + Warning + "\n");

  Run = RunTool({"boot", "list", "--json", "--efivars", Vars.string()});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_NE(Run.Out.find("\"description\":\"Disk\",\"paths\":[\"PciRoot(0x0)\",\"Pci(0x1F,0x2)/^{damaged}\"],"
                         "\"optionalData\":\"7100\",\"optionalDataText\":\"q\",\"error\":\"" +
                         Error + "\"}"),
            std::string::npos)
      << Run.Out;
  EXPECT_NE(Run.Out.find("\"warnings\": [\"Boot0003: " + Warning + "\"],"), std::string::npos) << Run.Out;

  const std::string File = (Vars / (std::string("Boot0002-") + Guid)).string();
  // Unlike list, show repeats the damage on standard error with the file name in front, and also
  // ends its standard output with it.
  Run = RunTool({"boot", "show", File});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Out,
            "VariableAttributes: 0x00000007\nAttributes: 0x00000001 (active)\nDescription: Disk\nPath: PciRoot(0x0)\n"
            "Path: Pci(0x1F,0x2)/^{damaged}\nOptionalData: 7100\nOptionalDataText: q\nerror: " +
                Error + "\n");
  EXPECT_EQ(Run.Err, "devpath: error: " + File + ": " + Error + "\n");
  Run = RunTool({"boot", "show", "--json", File});
  EXPECT_EQ(Run.Status, 1);
  // Searching backwards from position 0 can match only there, so this checks how the output
  // starts.
  EXPECT_EQ(Run.Out.rfind("{\"attributesPrefix\":true,\"variableAttributes\":7,\"attributes\":1,", 0), 0u) << Run.Out;
  EXPECT_NE(Run.Out.find(",\"error\":\"" + Error + "\"}\n"), std::string::npos) << Run.Out;

  const std::string Legacy = (Vars / (std::string("Boot0003-") + Guid)).string();
  // Only the old end node is unusual here, so show reads the entry in full, warns and exits with
  // 0.
  Run = RunTool({"boot", "show", Legacy});
  EXPECT_EQ(Run.Status, 0);
  EXPECT_NE(Run.Out.find("Path: PciRoot(0x0)\n"), std::string::npos) << Run.Out;
  EXPECT_EQ(Run.Err, "devpath: warning: " + Legacy + ": " + Warning + "\n");
}

TEST_F(BootCommandTest, ListDisplayOnlyUsesTheShortTexts) {
  const fs::path Vars = Directory / "efivars";
  fs::create_directories(Vars);
  const std::string CdPath = "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x1,0xFFFF,0x0)/CDROM(0x0,0x1A4,0x800)";
  const std::string Option = Make({"--description", "DVD", "--path", CdPath});
  PutVariable(Vars, "Boot0001", Option);
  // The library calls below run in this process, not in the tool, so the simulated boot services
  // are installed before them. The expected short text is computed this way rather than written
  // out.
  SimBootServicesInstall();
  const devpath::EncodeResult Encoded = devpath::EncodePath(Ucs2(CdPath));
  ASSERT_TRUE(Encoded.Ok) << Encoded.Error;
  const std::string Short = DecodeToText(Encoded.Path, true);
  // If both texts were equal, the checks below would pass even with --display-only ignored.
  ASSERT_NE(Short, CdPath);
  const ToolRun Full = RunTool({"boot", "list", "--efivars", Vars.string()});
  const ToolRun Display = RunTool({"boot", "list", "--display-only", "--efivars", Vars.string()});
  // The tabs on both sides make the path fill its whole column, so a text that merely contains it
  // would not match.
  EXPECT_NE(Full.Out.find("\t" + CdPath + "\t"), std::string::npos) << Full.Out;
  EXPECT_NE(Display.Out.find("\t" + Short + "\t"), std::string::npos) << Display.Out;
}

TEST_F(BootCommandTest, ErrorsAndUsage) {
  // A missing efivarfs directory: one clear line, exit 1.
  ToolRun Run = RunTool({"boot", "list", "--efivars", (Directory / "none").string()});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Out, "");
  EXPECT_EQ(Run.Err, "devpath: error: cannot read the efivarfs directory " + (Directory / "none").string() +
                         ": No such file or directory\n");

  // make refuses bad input and leaves no file behind.
  const fs::path Output = Directory / "out.opt";
  // Each message is compared as a prefix, which leaves the detail after "optional data: " open.
  // The last description is one four-byte UTF-8 character above U+FFFF, which a single UCS-2 unit
  // cannot hold.
  const std::pair<std::vector<std::string>, std::string> Failures[] = {
      {{"--description", "x", "--path", "Nope(1)"}, "devpath: error: path 1: unknown keyword \"Nope\" at column 1\n"},
      {{"--description", "x", "--path", DiskPath, "--optional-data", "abc"}, "devpath: error: optional data: "},
      {{"--description", "\xf0\x9f\x98\x80", "--path", DiskPath},
       "devpath: error: description: character above U+FFFF at column 1\n"},
  };
  for (const auto& [Args, Message] : Failures) {
    std::vector<std::string> Full = {"boot", "make"};
    Full.insert(Full.end(), Args.begin(), Args.end());
    Full.insert(Full.end(), {"--output", Output.string()});
    Run = RunTool(Full);
    EXPECT_EQ(Run.Status, 1) << Args[1];
    EXPECT_EQ(Run.Err.rfind(Message, 0), 0u) << Run.Err;
    // Checked after each failure, so a make that creates its output before it has accepted all the
    // input would be caught.
    EXPECT_FALSE(fs::exists(Output));
  }

  Run = RunTool({"boot", "show", (Directory / "none.opt").string()});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Err.rfind("devpath: error: cannot read ", 0), 0u) << Run.Err;

  // Usage errors exit with 2, unlike the 1 for bad input or missing files. The rows cover missing
  // and unknown subcommands, a wrong number of operands, an option without its value,
  // contradictory and repeated options, and make with each of its three required options left out
  // in turn.
  const std::vector<std::string> Usage[] = {
      {"boot"},
      {"boot", "frob"},
      {"boot", "list", "extra"},
      {"boot", "list", "--efivars"},
      {"boot", "list", "--bogus"},
      {"boot", "show"},
      {"boot", "show", "a", "b"},
      {"boot", "show", "--prefix", "--no-prefix", "a"},
      {"boot", "make", "--path", DiskPath, "--output", Output.string()},
      {"boot", "make", "--description", "x", "--output", Output.string()},
      {"boot", "make", "--description", "x", "--path", DiskPath},
      {"boot", "make", "--description", "x", "--description", "y", "--path", DiskPath, "--output", Output.string()},
  };
  for (const std::vector<std::string>& Args : Usage) {
    Run = RunTool(Args);
    EXPECT_EQ(Run.Status, 2) << Args.back();
    EXPECT_EQ(Run.Out, "");
    // Exactly one newline: a usage error is a single line on standard error, not the full help
    // text.
    EXPECT_EQ(std::count(Run.Err.begin(), Run.Err.end(), '\n'), 1) << Run.Err;
  }
  EXPECT_FALSE(fs::exists(Output));

  // Help for plain "boot" begins with the usage of list, the first of its subcommands.
  const std::pair<std::vector<std::string>, std::string> Help[] = {
      {{"boot", "--help"}, "Usage: devpath boot list"},
      {{"boot", "list", "--help"}, "Usage: devpath boot list"},
      {{"boot", "show", "-h"}, "Usage: devpath boot show"},
      {{"boot", "make", "--help"}, "Usage: devpath boot make"},
  };
  for (const auto& [Args, Start] : Help) {
    Run = RunTool(Args);
    EXPECT_EQ(Run.Status, 0);
    EXPECT_EQ(Run.Out.rfind(Start, 0), 0u) << Run.Out;
  }
  // The help of list has to mention where entries outside BootOrder go, and the tool's top-level
  // help has to name the boot command.
  EXPECT_NE(RunTool({"boot", "list", "--help"}).Out.find("BootOrder does not list follow"), std::string::npos);
  EXPECT_NE(RunTool({"--help"}).Out.find("  boot "), std::string::npos);
}

}  // namespace
}  // namespace devpath_test
