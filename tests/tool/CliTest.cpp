// The built devpath binary: exit statuses, standard streams, --output and --input, and
// the batch loop answering each request before the next one is sent.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ToolTestSupport.h"

namespace devpath_test {
namespace {

namespace fs = std::filesystem;

// Counts newline characters, so a last line without one is not counted. A result of 1 for an error
// message means exactly one newline was written.
size_t Lines(const std::string& Text) { return static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')); }

using CliTest = FolderTest;

TEST_F(CliTest, HelpAndVersion) {
  // A command's --help wins over its missing operand: "encode" alone is a usage error with status
  // 2, while "encode --help" succeeds.
  const std::pair<std::vector<std::string>, std::string> Rows[] = {
      {{"--help"}, "Usage: devpath COMMAND"},
      {{"encode", "--help"}, "Usage: devpath encode"},
      {{"decode", "--help"}, "Usage: devpath decode"},
      {{"batch", "--help"}, "Usage: devpath batch"},
      {{"--version"}, "devpath 0.1.0\n"},
  };
  for (const auto& [Args, Start] : Rows) {
    const ToolRun Run = RunTool(Args);
    EXPECT_EQ(Run.Status, 0) << Args[0];
    // Searching backwards from position 0 can match only at index 0, so this is a prefix test that
    // leaves the rest of the help text free to change.
    EXPECT_EQ(Run.Out.rfind(Start, 0), 0u) << Run.Out;
    EXPECT_EQ(Run.Err, "");
  }
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  // The rows cover a missing or unknown command, too few or too many operands, an unknown option,
  // an option without its value, and two sources for decode. "--display" is refused although
  // "--display-only" exists, so a shortened option name does not count.
  const std::vector<std::string> Rows[] = {
      {},
      {"frobnicate"},
      {"encode"},
      {"encode", "a", "b"},
      {"encode", "--bogus", "a"},
      {"encode", "--output"},
      {"decode"},
      {"decode", "7fff0400", "--input", "x"},
      {"decode", "--display", "7fff0400"},
      {"batch", "extra"},
  };
  for (const std::vector<std::string>& Args : Rows) {
    const ToolRun Run = RunTool(Args);
    // The empty row has no first argument, and indexing an empty vector is undefined, hence the
    // check.
    EXPECT_EQ(Run.Status, 2) << (Args.empty() ? "" : Args[0]);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Lines(Run.Err), 1u) << Run.Err;
  }
}

TEST_F(CliTest, EncodeWritesHexOrRawBytes) {
  ToolRun Run = RunTool({"encode", "HardwarePath(0x9,00FF)/A"});
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  // Each node is type, subtype, a little-endian length that includes the 4-byte header, then data.
  // 01 09 0600 00ff is 4 + 2 = 6 bytes; 04 04 0800 4100 0000 is 'A' and a terminator in UTF-16, 4
  // + 4 = 8; 7fff0400 ends the path.
  EXPECT_EQ(Run.Out, "0109060000ff04040800410000007fff0400\n");

  // An operand of "-" takes the text from standard input. The CR LF must not become part of the
  // path, or the bytes would differ from the plain node.
  Run = RunTool({"encode", "-"}, "HardwarePath(0x9,00FF)\r\n");
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "0109060000ff7fff0400\n");

  // A text that begins with '-' follows "--".
  Run = RunTool({"encode", "--", "-x"});
  EXPECT_EQ(Run.Out,
            "04040a002d0078000000"
            "7fff0400\n");

  const fs::path Output = Directory / "path.bin";
  Run = RunTool({"encode", "--output", Output.string(), "HardwarePath(0x9,00FF)"});
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "");
  // The explicit length 10 is needed because the bytes contain zeros: built from the bare literal,
  // the string would stop after its first three bytes.
  EXPECT_EQ(ReadFile(Output), std::string("\x01\x09\x06\x00\x00\xff\x7f\xff\x04\x00", 10));
}

TEST_F(CliTest, EncodeErrorsExitWithOneAndLeaveTheOutputAlone) {
  const fs::path Output = Directory / "kept.bin";
  WriteFile(Output, "previous");
  // Columns count characters, not bytes. In the last row "Pci(0,0)/" fills columns 1 to 9, the
  // two-byte U+00E9 is column 10 and '/' is 11, so the cut sequence is reported at 12; by bytes it
  // would be 13.
  const std::pair<std::string, std::string> Rows[] = {
      {"A/Nope(1)", "devpath: error: unknown keyword \"Nope\" at column 3\n"},
      {"Pci(0,0", "devpath: error: unbalanced parentheses: '(' at column 4 is never closed\n"},
      {"\xFF", "devpath: error: malformed UTF-8 at column 1\n"},
      {"Pci(0,0)/\xC3\xA9/\xE2\x82", "devpath: error: malformed UTF-8 at column 12\n"},
  };
  for (const auto& [Text, Message] : Rows) {
    // This is the --output=FILE spelling; the other tests pass the file as a separate argument, so
    // both forms stay covered.
    const ToolRun Run = RunTool({"encode", "--output=" + Output.string(), Text});
    EXPECT_EQ(Run.Status, 1) << Text;
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, Message);
    EXPECT_EQ(ReadFile(Output), "previous");
  }
  const fs::path Missing = Directory / "never.bin";
  EXPECT_EQ(RunTool({"encode", "--output", Missing.string(), "Nope(1)"}).Status, 1);
  EXPECT_FALSE(fs::exists(Missing));
  // The text "A" is valid here, so the failure comes from the output path, whose parent folders do
  // not exist. That is status 1, not the 2 of a usage error.
  EXPECT_EQ(RunTool({"encode", "--output", (Directory / "no" / "such" / "dir").string(), "A"}).Status, 1);
}

TEST_F(CliTest, DecodeReadsHexArgumentsStandardInputAndFiles) {
  ToolRun Run = RunTool({"decode", "0109060000ff 04040800 41000000 7fff0400"});
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "HardwarePath(0x9,00FF)/A\n");

  // Upper-case digits and the trailing newline are accepted.
  Run = RunTool({"decode", "-"}, "0109060000FF 7fff0400\n");
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "HardwarePath(0x9,00FF)\n");

  const fs::path Input = Directory / "in.bin";
  // --input takes raw bytes, not hex digits. The length 12 keeps the embedded zeros: an 8-byte
  // file path node holding e9 00 and its terminator, then the 4-byte end node.
  WriteFile(Input, std::string("\x04\x04\x08\x00\xe9\x00\x00\x00\x7f\xff\x04\x00", 12));
  Run = RunTool({"decode", "--no-shortcuts", "--display-only", "--input", Input.string()});
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "\xC3\xA9\n");  // file path U+00E9, written as UTF-8
}

// Standard output is UTF-8: a surrogate pair is the character it encodes (and encodes
// back to the pair); a lone surrogate, which UTF-8 cannot carry, is written U+FFFD.
TEST_F(CliTest, DecodeWritesUtf8) {
  // 3dd8 00de is the pair D83D DE00 in little-endian order: 0x10000 + (0x3D << 10) + 0x200 =
  // U+1F600, which is F0 9F 98 80 in UTF-8.
  ToolRun Run = RunTool({"decode", "04040a00 3dd800de 0000 7fff0400"});
  EXPECT_EQ(Run.Out, "\xF0\x9F\x98\x80\n");
  Run = RunTool({"encode", "\xF0\x9F\x98\x80"});
  EXPECT_EQ(Run.Out, "04040a003dd800de00007fff0400\n");
  // D800 is followed directly by the terminator, so it has no partner. It is replaced rather than
  // refused, and the status stays 0.
  Run = RunTool({"decode", "04040800 00d80000 7fff0400"});
  EXPECT_EQ(Run.Status, 0);
  EXPECT_EQ(Run.Out, "\xEF\xBF\xBD\n");
}

TEST_F(CliTest, DecodeErrorsExitWithOne) {
  // Bad hex prints nothing, while damaged nodes still print a text with ^{damaged} in it, also
  // with status 1. Spaces may stand between bytes but not inside one: "7f ff0 400" has eight
  // digits, yet the 0 at column 6 is left without its partner.
  const struct {
    std::string Hex, Out, Err;
  } Rows[] = {
      {"7fff040", "", "devpath: error: bad hex input: odd number of hexadecimal digits (a byte is cut short at column 7)\n"},
      {"7fff04zz", "", "devpath: error: bad hex input: not a hexadecimal digit at column 7\n"},
      {"7f ff0 400", "",
       "devpath: error: bad hex input: odd number of hexadecimal digits (a byte is cut short at column 6)\n"},
      {"0109060000ff", "HardwarePath(0x9,00FF)/^{damaged}\n",
       "devpath: error: no end node: the data ends after 6 bytes\n"},
      {"01090300 7fff0400", "^{damaged}\n", "devpath: error: node at offset 0: Length 3 is below 4\n"},
      {"7fff0400 00", "^{damaged}\n", "devpath: error: data after the end node: 1 byte from offset 4\n"},
  };
  for (const auto& Row : Rows) {
    const ToolRun Run = RunTool({"decode", Row.Hex});
    EXPECT_EQ(Run.Status, 1) << Row.Hex;
    EXPECT_EQ(Run.Out, Row.Out);
    EXPECT_EQ(Run.Err, Row.Err);
  }
  EXPECT_EQ(RunTool({"decode", "--input", (Directory / "missing.bin").string()}).Status, 1);
}

// One of a thing is counted in the singular, more in the plural.
TEST_F(CliTest, MessagesCountInTheSingularAndPlural) {
  const fs::path Tiny = Directory / "Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8c";
  WriteFile(Tiny, "\x07");
  // With --no-prefix no attributes word is expected in front, so this one byte fails the 6-byte
  // minimum of the load option instead of the 4-byte check that stops the other file.
  const fs::path Short = Directory / "short.opt";
  WriteFile(Short, "\x01");
  // Offsets and remaining bytes count from the start of the failing node, header included. In
  // "0109060000ff 01090c00 00" the first node takes 6 of 11 bytes, so the second is at offset 6
  // with 5 left, short of its Length 12.
  const struct {
    std::vector<std::string> Args;
    std::string Input, Message;
  } Rows[] = {
      {{"decode", "0109060000ff 7f"}, "", "node at offset 6: only 1 byte is left, a node header needs 4"},
      {{"decode", "0109060000ff 7fff"}, "", "node at offset 6: only 2 bytes are left, a node header needs 4"},
      {{"decode", "01090500"}, "", "node at offset 0: Length 5 runs past the end of the data (4 bytes left)"},
      {{"decode", "0109060000ff 01090c00 00"}, "",
       "node at offset 6: Length 12 runs past the end of the data (5 bytes left)"},
      {{"decode", "7fff0400 00"}, "", "data after the end node: 1 byte from offset 4"},
      {{"decode", "7fff0400 0000"}, "", "data after the end node: 2 bytes from offset 4"},
      {{"decode", "01"}, "", "node at offset 0: only 1 byte is left, a node header needs 4"},
      {{"boot", "show", Tiny.string()}, "",
       Tiny.string() + ": the file holds 1 byte, fewer than the 4-byte attributes word of a variable"},
      {{"boot", "show", "--no-prefix", Short.string()}, "",
       Short.string() + ": truncated: 1 byte, a load option needs at least 6 (Attributes and FilePathListLength)"},
  };
  for (const auto& Row : Rows) {
    const ToolRun Run = RunTool(Row.Args, Row.Input);
    EXPECT_EQ(Run.Status, 1) << Row.Args[1];
    EXPECT_EQ(Run.Err, "devpath: error: " + Row.Message + "\n") << Row.Args[1];
  }
  // Batch reports a bad request as an answer on standard output, not on standard error.
  EXPECT_EQ(RunTool({"batch"}, "format\t0\t01\n").Out, "error\tnode of 1 byte: a header needs 4\n");
}

TEST_F(CliTest, EncodeAndDecodeThroughAFile) {
  // The text is already in the form decode writes, so it must come back unchanged, including the
  // ',' between the nodes and the empty last parameter.
  const std::string Text = "HardwarePath(0x9,01),Path(0x7F,0x2,)/\\EFI\\BOOT\\BOOTX64.EFI";
  const fs::path File = Directory / "path.bin";
  // Without the encoded file the decode below would have nothing to read, so a failure here ends
  // the test.
  ASSERT_EQ(RunTool({"encode", "--output", File.string(), Text}).Status, 0);
  const ToolRun Run = RunTool({"decode", "--input", File.string()});
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, Text + "\n");
}

TEST_F(CliTest, BatchAnswersTheWholeInput) {
  // The unknown request in the middle gets its own error line without stopping the loop or
  // changing the exit status, and the last request is answered although no newline ends it. The
  // first answer's length is 4 + 2 data bytes = 0600.
  const ToolRun Run = RunTool({"batch"}, "parse\tPath\t1,1,0100\nbogus\nformat\t0\t7f010400");
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "node\t010106000100\nerror\tunknown request (expected parse or format)\ntext\t,\n");
}

// A client that waits for each answer before it writes the next request gets it: the
// tool neither waits for more input nor holds the response back.
TEST_F(CliTest, BatchRespondsBeforeTheNextRequest) {
  // Each pair is a request and the exact line expected back. The error comes last and, unlike
  // encode's message for an unknown keyword, names no column.
  ExpectAnswerPerLine({"batch"}, {
                                     {"parse\tMsg\t0x1\n", "node\t03010400\n"},
                                     {"format\t0\t7f010400\n", "text\t,\n"},
                                     {"parse\tNope\t\n", "error\tunknown keyword \"Nope\"\n"},
                                 });
}

}  // namespace
}  // namespace devpath_test
