// Through the built binary: the hex forms decode reads, the ^{XXXX} escape of control
// characters (written by decode, read back by encode), and decode --input of variable
// files with and without the 4-byte attributes word.
#include <unistd.h>

#include <filesystem>

#include "ToolTestSupport.h"

namespace devpath_test {
namespace {

namespace fs = std::filesystem;

// Arguments go to decode as one string, so blanks inside them belong to the hex text and not to
// the command line.
TEST(HexFormTest, BlanksColonsAndALeading0x) {
  // These spellings hold the same ten bytes: 01 01 06 00 02 1f is a PCI node of Length 6, and 7f
  // ff 04 00 is the end node. The node stores the function (02) before the device (1f), while the
  // text gives the device first, hence Pci(0x1F,0x2). A colon may have blanks around it, and
  // blanks may follow the leading 0x.
  const char* const Accepted[] = {
      "01010600021f7fff0400",
      "01 01 06 00 02 1f 7f ff 04 00",
      "01:01:06:00:02:1F:7F:FF:04:00",
      "01: 01 :06:00\t02 1f:7fff0400",
      "0x01010600021F7FFF0400",
      "0X01010600021f7fff0400",
      "  0x 0101 0600 021f 7fff 0400  ",
  };
  for (const char* Hex : Accepted) {
    const ToolRun Run = RunTool({"decode", Hex});
    EXPECT_EQ(Run.Status, 0) << Hex << ": " << Run.Err;
    EXPECT_EQ(Run.Out, "Pci(0x1F,0x2)\n") << Hex;
  }
  // Columns count from 1 over the argument as typed, blanks and colons included. In "0:101" the
  // colon splits a byte, and the message names the lone digit at column 1 instead of the colon. A
  // 0x counts only at the very start, so in "01 0x01" the x at column 5 is a bad digit.
  const std::pair<const char*, const char*> Refused[] = {
      {"0101:", "':' at column 5 does not stand between two bytes"},
      {":0101", "':' at column 1 does not stand between two bytes"},
      {"01::01", "':' at column 4 does not stand between two bytes"},
      {"0:101", "odd number of hexadecimal digits (a byte is cut short at column 1)"},
      {"01 0x01", "not a hexadecimal digit at column 5"},
      {"0x0x01", "not a hexadecimal digit at column 4"},
      {"01-01", "not a hexadecimal digit at column 3"},
      {"01 0", "odd number of hexadecimal digits (a byte is cut short at column 4)"},
  };
  // Standard output must stay empty: bytes read before the bad column are not decoded and shown.
  for (const auto& [Hex, Message] : Refused) {
    const ToolRun Run = RunTool({"decode", Hex});
    EXPECT_EQ(Run.Status, 1) << Hex;
    EXPECT_EQ(Run.Out, "") << Hex;
    EXPECT_EQ(Run.Err, "devpath: error: bad hex input: " + std::string(Message) + "\n") << Hex;
  }
}

// A file path node holding the given UCS-2 units, then the end node, as hex.
std::string FilePath(const std::u16string& Units) {
  // Length covers the 4-byte header, two bytes for a unit and two for the closing NUL: "a\nb"
  // gives 4 + 2 * 4 = 12. Only the low byte of Length is computed and the high byte is fixed at 0,
  // so Units may hold at most 124 units (254 bytes).
  Bytes Path = {4, 4, static_cast<uint8_t>(4 + 2 * (Units.size() + 1)), 0};
  for (const char16_t Unit : Units) {
    // UCS-2 units are stored low byte first.
    Path.push_back(static_cast<uint8_t>(Unit));
    Path.push_back(static_cast<uint8_t>(Unit >> 8));
  }
  // The first two zeros are the NUL that Length already counts; the other four bytes are the end
  // node.
  for (const uint8_t Byte : {0, 0, 0x7f, 0xff, 4, 0}) Path.push_back(Byte);
  return devpath::HexOf(Path);
}

TEST(ControlEscapeTest, DecodeEscapesControlsAndEncodeReadsThemBack) {
  // Rows are checked in both directions, so the text must be the exact form decode writes: four
  // upper-case digits. The row with the units ^{000A} shows why the caret is escaped: written
  // unchanged, those seven characters would read back as a single line feed.
  const std::pair<std::u16string, std::string> Rows[] = {
      {u"a\nb", "a^{000A}b"},
      {u"tab\there", "tab^{0009}here"},
      {u"\r", "^{000D}"},
      {u"del\x7f", "del^{007F}"},
      {u"c1\x85", "c1^{0085}"},
      {u"\x1f\x20", "^{001F} "},
      // A '^' before '{' is escaped so that every "^{" is an escape; others stay.
      {u"a^{b", "a^{005E}{b"},
      {u"a^b^", "a^b^"},
      {u"^{000A}", "^{005E}{000A}"},
      // Backslashes are directory separators and stay as they are.
      {u"\\EFI\\n\\t", "\\EFI\\n\\t"},
  };
  for (const auto& [Units, Text] : Rows) {
    const std::string Hex = FilePath(Units);
    const ToolRun Decoded = RunTool({"decode", Hex});
    EXPECT_EQ(Decoded.Status, 0) << Text;
    EXPECT_EQ(Decoded.Out, Text + "\n");
    // Encoding must give back the very bytes that were decoded, so an escape that lost or changed
    // a unit shows up here even if the text looked right.
    const ToolRun Encoded = RunTool({"encode", Text});
    EXPECT_EQ(Encoded.Status, 0) << Text << ": " << Encoded.Err;
    EXPECT_EQ(Encoded.Out, Hex + "\n") << Text;
  }
  // Escapes with fewer digits and in either case, and inside parameters.
  EXPECT_EQ(RunTool({"encode", "a^{a}b"}).Out, FilePath(u"a\nb") + "\n");
  // The File(...) form must build the same node as the bare text, with the escape resolved inside
  // the parentheses.
  EXPECT_EQ(RunTool({"encode", "File(a^{00a}b)"}).Out, FilePath(u"a\nb") + "\n");
  const ToolRun Bbs = RunTool({"encode", "BBS(HD,Boot^{9}disk,0x0)"});
  EXPECT_EQ(Bbs.Status, 0) << Bbs.Err;
  // The hex from encode ends in a line feed, which is cut off before it becomes an argument. The
  // short ^{9} comes back in its four-digit form.
  EXPECT_EQ(RunTool({"decode", Bbs.Out.substr(0, Bbs.Out.size() - 1)}).Out, "BBS(HD,Boot^{0009}disk,0x0)\n");
  // Text output holds no raw control character in any path.
  const ToolRun Many = RunTool({"decode", FilePath(u"\x01\x02\x1b[31m\x7f")});
  // Only the ESC unit is escaped; the "[31m" after it is printable and stays, harmless to a
  // terminal without its ESC.
  EXPECT_EQ(Many.Out, "^{0001}^{0002}^{001B}[31m^{007F}\n");
}

TEST(ControlEscapeTest, BadEscapesAreRefusedWithTheirColumn) {
  // Columns refer to the text as typed, not to one node or to the unescaped text. In the row
  // naming column 35, the first escape starts at 18, ^{005E} at 25, {0} at 32 and the NUL escape
  // at 35. There ^{005E}{0} stands for the plain characters ^{0}, so a reader that unescaped twice
  // would wrongly find a NUL in them.
  const std::pair<const char*, const char*> Rows[] = {
      {"a^{zz}",
       "\"^{\" at column 2 starts no escape (^{ and one to four hexadecimal digits and }; ^{005E}{ is the "
       "text ^{)"},
      {"a^{12345}",
       "\"^{\" at column 2 starts no escape (^{ and one to four hexadecimal digits and }; ^{005E}{ is "
       "the text ^{)"},
      {"Pci(0x1F,0x2)/a^{",
       "\"^{\" at column 16 starts no escape (^{ and one to four hexadecimal digits and }; "
       "^{005E}{ is the text ^{)"},
      {"Uri(^{})",
       "\"^{\" at column 5 starts no escape (^{ and one to four hexadecimal digits and }; ^{005E}{ is the "
       "text ^{)"},
      // An escape of NUL, which would end the text a parser reads, named where it stands.
      {"a^{0}b", "the escape at column 2 stands for NUL, which would end the text a parser reads"},
      {"Pci(0x0,0x0)/\\EFI^{0009}^{005E}{0}^{0000}",
       "the escape at column 35 stands for NUL, which would end the text a parser reads"},
      {"Uri(http://x/^{41}^{000})", "the escape at column 19 stands for NUL, which would end the text a parser reads"},
  };
  for (const auto& [Text, Message] : Rows) {
    const ToolRun Run = RunTool({"encode", Text});
    EXPECT_EQ(Run.Status, 1) << Text;
    EXPECT_EQ(Run.Err, "devpath: error: " + std::string(Message) + "\n") << Text;
  }
}

using VariableFileTest = FolderTest;

TEST_F(VariableFileTest, TheAttributesWordIsSkippedByNameOrWhenAsked) {
  // The explicit size is needed because the literal holds zero bytes; without it the string would
  // end after three bytes. The 16 bytes are a 12-byte PciRoot node and the 4-byte end node.
  const std::string Path("\x02\x01\x0c\x00\xd0\x41\x03\x0a\x00\x00\x00\x00\x7f\xff\x04\x00", 16);
  const std::string Word("\x07\x00\x00\x00", 4);
  const std::string Efivarfs = "ConOut-8be4df61-93ca-11d2-aa0d-00e098032b8c";
  WriteFile(Directory / Efivarfs, Word + Path);
  WriteFile(Directory / "conout.bin", Word + Path);
  WriteFile(Directory / "path.bin", Path);
  // substr(7) drops "ConOut-" and leaves the GUID, so this name has the form of a variable file
  // although its content has no attributes word. Its row needs --no-prefix to override what the
  // name suggests.
  WriteFile(Directory / ("Plain-" + Efivarfs.substr(7)), Path);
  WriteFile(Directory / "tiny-8be4df61-93ca-11d2-aa0d-00e098032b8c", "\x07");
  const std::string Damaged = "ConIn-8be4df61-93ca-11d2-aa0d-00e098032b8c";
  // The end node claims Length 5 but has 4 bytes. It starts after the 4-byte word and the 12-byte
  // node, which gives the offset 16 in the expected message.
  WriteFile(Directory / Damaged, Word + Path.substr(0, 12) + std::string("\x7f\xff\x05\x00", 4));
  // With --no-prefix, the word 07 00 00 00 of conout.bin is read as a node header whose Length is
  // its last two bytes, 0, hence the error at offset 0. Damaged paths still print their good nodes
  // before the marker, while the one-byte file prints nothing.
  const struct {
    std::vector<std::string> Options;
    std::string File, Out, Err;
    int Status;
  } Rows[] = {
      {{}, Efivarfs, "PciRoot(0x0)\n", "", 0},
      {{"--prefix"}, "conout.bin", "PciRoot(0x0)\n", "", 0},
      {{}, "conout.bin", "PciRoot(0x0)\n", "", 0},  // reads as a path only after the word
      {{}, "path.bin", "PciRoot(0x0)\n", "", 0},
      {{"--no-prefix"}, "path.bin", "PciRoot(0x0)\n", "", 0},
      {{"--no-prefix"}, "conout.bin", "^{damaged}\n", "devpath: error: node at offset 0: Length 0 is below 4\n", 1},
      {{"--no-prefix"}, "Plain-" + Efivarfs.substr(7), "PciRoot(0x0)\n", "", 0},
      // Offsets count from the file's first byte, the attributes word included.
      {{},
       Damaged,
       "PciRoot(0x0)/^{damaged}\n",
       "devpath: error: node at offset 16: Length 5 runs past the end of the data (4 bytes left)\n",
       1},
      {{},
       "tiny-8be4df61-93ca-11d2-aa0d-00e098032b8c",
       "",
       "devpath: error: " + (Directory / "tiny-8be4df61-93ca-11d2-aa0d-00e098032b8c").string() +
           ": the file holds 1 byte, fewer than the 4-byte attributes word of a variable\n",
       1},
  };
  for (const auto& Row : Rows) {
    std::vector<std::string> Args = {"decode"};
    Args.insert(Args.end(), Row.Options.begin(), Row.Options.end());
    Args.push_back("--input");
    Args.push_back((Directory / Row.File).string());
    const ToolRun Run = RunTool(Args);
    EXPECT_EQ(Run.Status, Row.Status) << Row.File;
    EXPECT_EQ(Run.Out, Row.Out) << Row.File;
    EXPECT_EQ(Run.Err, Row.Err) << Row.File;
  }
  // Status 2 marks wrong use of the options, as against 1 for bad data or files: the two options
  // exclude each other, and --prefix is refused with a hex argument, even a valid one.
  EXPECT_EQ(RunTool({"decode", "--prefix", "--no-prefix", "--input", "x"}).Status, 2);
  EXPECT_EQ(RunTool({"decode", "--prefix", "7fff0400"}).Status, 2);
}

TEST_F(VariableFileTest, FileErrorsCarryTheSystemReason) {
  const std::string Missing = (Directory / "missing.bin").string();
  ToolRun Run = RunTool({"decode", "--input", Missing});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Err, "devpath: error: cannot read " + Missing + ": No such file or directory\n");
  // The folder itself is missing, so the output file cannot be created; the path to encode is
  // valid, which leaves the write as the only failure.
  const std::string Unwritable = (Directory / "no" / "dir" / "out.bin").string();
  Run = RunTool({"encode", "--output", Unwritable, "Pci(0x1F,0x2)"});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Err, "devpath: error: cannot write " + Unwritable + ": No such file or directory\n");
  // A name holding control characters keeps the message on one line, escaped as path
  // texts are.
  const std::string Odd = (Directory / "a\nb\x1b[31m\x7f\xc2\x85").string();
  // The bytes C2 85 in the name are the UTF-8 form of U+0085 and appear as one escape, ^{0085}, so
  // the name is read as characters and not byte by byte.
  const std::string Shown = (Directory / "a^{000A}b^{001B}[31m^{007F}^{0085}").string();
  // Reading, boot show and writing must all escape the name. In the last row the odd name is a
  // missing folder, and the "/x" after it stays plain.
  const std::pair<std::vector<std::string>, std::string> Rows[] = {
      {{"decode", "--input", Odd}, "devpath: error: cannot read " + Shown + ": No such file or directory\n"},
      {{"boot", "show", Odd}, "devpath: error: cannot read " + Shown + ": No such file or directory\n"},
      {{"encode", "--output", Odd + "/x", "Pci(0,0)"},
       "devpath: error: cannot write " + Shown + "/x: No such file or directory\n"},
  };
  for (const auto& [Args, Message] : Rows) {
    Run = RunTool(Args);
    EXPECT_EQ(Run.Status, 1) << Args[0];
    EXPECT_EQ(Run.Err, Message) << Args[0];
  }
}

}  // namespace
}  // namespace devpath_test
