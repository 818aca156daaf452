// `encode -` and `decode -` through the built binary: one path per line, one output
// line per input line in order, blank lines kept, failed lines reported with their
// number; and what decode writes for damaged paths and legacy end nodes.
#include <unistd.h>

#include <cstdio>

#include "ToolTestSupport.h"

namespace devpath_test {
namespace {

// One invocation and everything it must produce. Out and Err are compared as exact strings, so a
// missing final newline or one extra message fails the row. Label appears only in failure output.
struct StreamRow {
  const char* Label;
  std::vector<std::string> Args;
  std::string Input, Out, Err;
  int Status;
};

// Runs the tool on each row and compares its status, output and messages.
template <size_t Count>
void ExpectRuns(const StreamRow (&Rows)[Count]) {
  // EXPECT rather than ASSERT, so a failing row still lets the later ones run, and one row can
  // report a wrong status, output and message together. Each row starts a process of its own, so
  // nothing carries over between rows.
  for (const StreamRow& Row : Rows) {
    const ToolRun Run = RunTool(Row.Args, Row.Input);
    EXPECT_EQ(Run.Status, Row.Status) << Row.Label;
    EXPECT_EQ(Run.Out, Row.Out) << Row.Label;
    EXPECT_EQ(Run.Err, Row.Err) << Row.Label;
  }
}

// PciRoot(0x0)/Pci(0x1F,0x2) in binary, 22 bytes: 12 for the first node, 6 for the second and 4
// for the end node. The Pci node holds its two values in the reverse of their text order, 02 and
// then 1f.
constexpr char PciHex[] = "02010c00d041030a0000000001010600021f7fff0400";

TEST(StreamTest, EachLineIsOnePath) {
  // Output line N belongs to input line N, so a blank line, or one that fails to encode, still
  // gives an empty line. One failed line makes the status 1 although the others are converted;
  // warnings alone leave it 0. For example, 0x1FF keeps only its low byte ff and warns, but under
  // --strict the same line fails and prints nothing. A damaged path still gives the nodes before
  // the damage: hex cut after 12 bytes gives PciRoot(0x0)/^{damaged}, and the 7fff0400 on the next
  // line is a complete, empty path.
  const StreamRow Rows[] = {
      {"two texts",
       {"encode", "-"},
       "PciRoot(0x0)\nPciRoot(0x0)/Pci(0x1F,0x2)\n",
       "02010c00d041030a000000007fff0400\n" + std::string(PciHex) + "\n",
       "",
       0},
      {"blank lines stay",
       {"encode", "-"},
       "\nPciRoot(0x0)\n  \n\n",
       "\n02010c00d041030a000000007fff0400\n\n\n",
       "",
       0},
      {"line ends and a last line without one",
       {"encode", "-"},
       "HardwarePath(0x9,)\r\nMsg(0x1)",
       "010904007fff0400\n030104007fff0400\n",
       "",
       0},
      {"a failed line keeps its place",
       {"encode", "-"},
       "Msg(0x1)\nPcx(0)\nMsg(0x1)\nPci(0,0\n",
       "030104007fff0400\n\n030104007fff0400\n\n",
       "devpath: line 2: unknown keyword \"Pcx\" at column 1\n"
       "devpath: line 4: unbalanced parentheses: '(' at column 4 is never closed\n",
       1},
      {"warnings name the line",
       {"encode", "-"},
       "Msg(0x1)\nPci(0x1FF,0x2)\n",
       "030104007fff0400\n0101060002ff7fff0400\n",
       "devpath: line 2: warning: node 1 (Pci): parameter 1 \"0x1FF\" does not fit its field (reads back as "
       "\"0xFF\")\n",
       0},
      {"strict lines fail alone",
       {"encode", "--strict", "-"},
       "Pci(0x1FF,0x2)\nMsg(0x1)\n",
       "\n030104007fff0400\n",
       "devpath: line 1: node 1 (Pci): parameter 1 \"0x1FF\" does not fit its field (reads back as \"0xFF\")\n",
       1},
      {"no input, no output", {"encode", "-"}, "", "", "", 0},
      {"decode two paths",
       {"decode", "-"},
       std::string(PciHex) + "\n7f010400 7fff0400\n",
       "PciRoot(0x0)/Pci(0x1F,0x2)\n,\n",
       "",
       0},
      {"decode keeps blank lines",
       {"decode", "-"},
       "\n" + std::string(PciHex) + "\r\n\n",
       "\nPciRoot(0x0)/Pci(0x1F,0x2)\n\n",
       "",
       0},
      {"decode writes what it could read",
       {"decode", "-"},
       "02010c00d041030a00000000 01010000 021f 7fff0400\nzz\n" + std::string(PciHex),
       "PciRoot(0x0)/^{damaged}\n\nPciRoot(0x0)/Pci(0x1F,0x2)\n",
       "devpath: line 1: node at offset 12: Length 0 is below 4\n"
       "devpath: line 2: bad hex input: not a hexadecimal digit at column 1\n",
       1},
      {"hex wrapped over lines is one path per line",
       {"decode", "-"},
       "02010c00d041030a00000000\n7fff0400\n",
       "PciRoot(0x0)/^{damaged}\n\n",
       "devpath: line 1: no end node: the data ends after 12 bytes\n",
       1},
      {"decode warns per line",
       {"decode", "-"},
       "7fff0400\nffff0400\n",
       "\n\n",
       "devpath: line 2: warning: node at offset 0: type 0xFF is the end node of early EFI, read as type 0x7F (end "
       "of the path)\n",
       0},
  };
  ExpectRuns(Rows);
}

// A caller that waits for each answer gets it before it writes the next line.
TEST(StreamTest, EachLineIsAnsweredAtOnce) {
  // Blank and failed lines are in the exchange because their answer is a bare newline, which has
  // to arrive as promptly as a converted path. The failed last line is what makes the expected
  // status 1.
  ExpectAnswerPerLine({"encode", "-"}, {{"Msg(0x1)\n", "030104007fff0400\n"}, {"\n", "\n"}, {"Nope(1)\n", "\n"}}, 1);
  ExpectAnswerPerLine({"decode", "-"}, {{"030104007fff0400\n", "Msg(0x1,)\n"}, {"7f\n", "^{damaged}\n"}}, 1);
}

TEST(StreamTest, DamagedAndLegacyPathsThroughTheBinary) {
  // With the path as an argument, messages say error or warning in place of a line number. Offsets
  // count bytes from 0, so 12 is just past the PciRoot node; columns count from 1, so the marker
  // after the 13 characters of "PciRoot(0x0)/" is at column 14. ff01 ends only one instance, so
  // decoding goes on and joins the next with a comma, while ffff ends the path.
  const StreamRow Rows[] = {
      {"damaged after a node",
       {"decode", "02010c00d041030a00000000 01010000 021f 7fff0400"},
       "",
       "PciRoot(0x0)/^{damaged}\n",
       "devpath: error: node at offset 12: Length 0 is below 4\n",
       1},
      {"damaged first node",
       {"decode", "01010000 7fff0400"},
       "",
       "^{damaged}\n",
       "devpath: error: node at offset 0: Length 0 is below 4\n",
       1},
      {"legacy end",
       {"decode", "02010c00d041030a00000000 ffff0400"},
       "",
       "PciRoot(0x0)\n",
       "devpath: warning: node at offset 12: type 0xFF is the end node of early EFI, read as type 0x7F (end of "
       "the path)\n",
       0},
      {"legacy end of an instance",
       {"decode", "02010c00d041030a00000000 ff010400 02010c00d041030a00000000 7fff0400"},
       "",
       "PciRoot(0x0),PciRoot(0x0)\n",
       "devpath: warning: node at offset 12: type 0xFF is the end node of early EFI, read as type 0x7F (end of an "
       "instance)\n",
       0},
      // The marker has no binary form, alone or inside a path.
      {"encode refuses the marker",
       {"encode", "PciRoot(0x0)/^{damaged}"},
       "",
       "",
       "devpath: error: the marker ^{damaged} at column 14 stands for bytes decode could not read; it has no "
       "binary form\n",
       1},
      {"encode refuses the marker in a node",
       {"encode", "Uri(^{damaged})"},
       "",
       "",
       "devpath: error: the marker ^{damaged} at column 5 stands for bytes decode could not read; it has no "
       "binary form\n",
       1},
  };
  ExpectRuns(Rows);
}

// With --output, standard input is the one path of the one file.
TEST(StreamTest, OutputFileTakesOnePathFromStandardInput) {
  // The process id keeps test processes that run at the same time off each other's file.
  const std::string File = ::testing::TempDir() + "devpath-stream-" + std::to_string(getpid()) + ".bin";
  // The CR LF ending and the blank line after it do not count as a second path.
  ToolRun Run = RunTool({"encode", "--output", File, "-"}, "Msg(0x1)\r\n\n");
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  // The length is given because the bytes contain zeros; without it the string would stop after
  // the first three.
  EXPECT_EQ(ReadFile(File), std::string("\x03\x01\x04\x00\x7f\xff\x04\x00", 8));
  Run = RunTool({"encode", "--output", File, "-"}, "Msg(0x2)\nMsg(0x3)\n");
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Err, "devpath: error: --output takes one path, and standard input holds several lines\n");
  // The refused run must leave the file as the first run wrote it.
  EXPECT_EQ(ReadFile(File), std::string("\x03\x01\x04\x00\x7f\xff\x04\x00", 8));
  std::remove(File.c_str());
}

}  // namespace
}  // namespace devpath_test
