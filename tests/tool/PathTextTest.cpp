// Whole-path encode and decode: the cutting of a text into nodes, the separators, the
// file path nodes, the end nodes and every error, over the generic node forms (which
// every family shares) so that the rows hold whichever families are built.
#include <random>

#include "ToolTestSupport.h"

namespace devpath_test {
namespace {

class PathTextTest : public PoolTest {};

constexpr char End[] = "7fff0400";
constexpr char EndInstance[] = "7f010400";

// A file path node holding Text (ASCII) and its NUL, as hex.
std::string FilePathHex(const std::string& Text) {
  const size_t Length = 4 + 2 * (Text.size() + 1);
  const uint8_t Header[] = {4, 4, static_cast<uint8_t>(Length), static_cast<uint8_t>(Length >> 8)};
  std::string Out = devpath::HexOf(Header, 4);
  for (char C : Text) Out += devpath::HexOf(reinterpret_cast<const uint8_t*>(&C), 1) + "00";
  return Out + "0000";
}

struct EncodeRow {
  const char* Text;
  std::string Hex;
};

TEST_F(PathTextTest, EncodeCutsTheTextIntoNodesAndInstances) {
  const std::string A = FilePathHex("A"), B = FilePathHex("B"), Empty = FilePathHex("");
  const EncodeRow Rows[] = {
      {"", End},
      {"HardwarePath(0x9,00FF)", "0109060000ff" + std::string(End)},
      {"Path(0x6,0x1,AB)", "06010500ab" + std::string(End)},
      {"Path(0x7F,0x2,)", "7f020400" + std::string(End)},
      {"A", A + End},
      {"\\EFI\\BOOT\\BOOTX64.EFI", FilePathHex("\\EFI\\BOOT\\BOOTX64.EFI") + End},
      {"A/B", A + B + End},
      {"A,B", A + EndInstance + B + End},
      {"A,,B", A + EndInstance + EndInstance + B + End},
      // An empty node text next to a '/' is an empty file path; next to ',' or an end
      // of the text it is nothing, so "A," is one node and its end of instance.
      {"A//B", A + Empty + B + End},
      {"A/", A + Empty + End},
      {"/A", Empty + A + End},
      {"/", Empty + Empty + End},
      {"A,", A + EndInstance + End},
      {",", std::string(EndInstance) + End},
      {"A,/B", A + EndInstance + Empty + B + End},
      // Separators inside parentheses belong to the node, and parentheses nest.
      {"Path(0x6,0x1,a/b,c)", "0601050000" + std::string(End)},
      {"Msg(0x1,(00))/A", "030106000000" + A + End},
      {"HardwarePath(0x9,01)/HardwarePath(0x9,02),HardwarePath(0x9,03)",
       "0109050001"
       "0109050002"
       "7f010400"
       "0109050003" +
           std::string(End)},
  };
  for (const EncodeRow& Row : Rows) EXPECT_EQ(EncodeToHex(Row.Text), Row.Hex) << Row.Text;
}

TEST_F(PathTextTest, EncodeKeepsFilePathCharactersAsUcs2) {
  // U+00E9 and U+1F600 (a surrogate pair) in a file name.
  EXPECT_EQ(EncodeToHex("\xC3\xA9\xF0\x9F\x98\x80"), "04040c00e9003dd800de0000" + std::string(End));
}

TEST_F(PathTextTest, EncodeRejectsBadTextWithItsPosition) {
  const std::pair<std::string, std::string> Rows[] = {
      {"Pcx(0)", "unknown keyword \"Pcx\" at column 1"},
      {"HardwarePath(0x9,)/Foo(1)", "unknown keyword \"Foo\" at column 20"},
      {"hardwarepath(0x9,)", "unknown keyword \"hardwarepath\" at column 1; did you mean \"HardwarePath\"?"},
      {"A/ Path(1,1,)", "unknown keyword \" Path\" at column 3"},
      {"A/Bad\tName(1)", "unknown keyword \"Bad^{0009}Name\" at column 3"},
      {"HardwarePath(0x9,", "unbalanced parentheses: '(' at column 13 is never closed"},
      {"HardwarePath(0x9,(00)", "unbalanced parentheses: '(' at column 13 is never closed"},
      {"HardwarePath(0x9,))", "unbalanced parentheses: ')' at column 19 closes nothing"},
      {"A)B", "unbalanced parentheses: ')' at column 2 closes nothing"},
      {"HardwarePath(0x9,)x", "unexpected text after ')' at column 19"},
      {"HardwarePath(0x9,)(1)", "unexpected text after ')' at column 19"},
      {"A/(1)", "node without a keyword at column 3"},
      // An end-of-path node written as a node, of either end type, with or without data:
      // its bytes would end the path before the nodes after it.
      {"Path(0x7f,0xff)", "the node at column 1 is an end-of-path node (sub-type 0xFF), which a path text does not "
                          "write: encode ends the path itself"},
      {"A/Path(0xFF,0xFF,01)/B", "the node at column 3 is an end-of-path node (sub-type 0xFF), which a path text "
                                 "does not write: encode ends the path itself"},
      {"Pci(0,0)/Path(0x050000000200000001,0x1000000000000000020000,0111)",
       "the node at column 10 is an end-of-path node (sub-type 0xFF), which a path text does not write: encode ends "
       "the path itself"},
      // The generic parser refuses data that the 16-bit Length cannot hold.
      {"A/Path(1,1," + std::string(2 * 65532, '0') + ")",
       "the \"Path\" parser built no node from its parameters at column 3"},
      {std::string(32765, 'a'), "file path at column 1 is too long for one node (32765 characters, at most 32764)"},
  };
  for (const auto& [Text, Message] : Rows) {
    EXPECT_EQ(EncodeToHex(Text), "error: " + Message) << Text.substr(0, 40);
  }
  // The longest file path fits the 16-bit Length.
  const devpath::EncodeResult Longest = devpath::EncodePath(std::u16string(32764, u'a'));
  ASSERT_TRUE(Longest.Ok);
  EXPECT_EQ(Longest.Path[2], 0xFE);  // 4 + 2 * 32765
  EXPECT_EQ(Longest.Path[3], 0xFF);
}

struct DecodeRow {
  const char* Hex;
  const char* Text;
};

TEST_F(PathTextTest, DecodeJoinsNodesWithSlashesAndInstancesWithCommas) {
  const DecodeRow Rows[] = {
      {"7fff0400", ""},
      // Nodes without a formatter row, end-type ones included, in the generic form.
      {"0109060000ff 7fff0400", "HardwarePath(0x9,00FF)"},
      {"06010500ab 7fff0400", "Path(0x6,0x1,AB)"},
      {"00000400 7fff0400", "Path(0x0,0x0,)"},
      {"7f020400 7fff0400", "Path(0x7F,0x2,)"},
      {"7f000500 01 7fff0400", "Path(0x7F,0x0,01)"},
      {"01090400 01090500 01 7fff0400", "HardwarePath(0x9,)/HardwarePath(0x9,01)"},
      {"01090400 7f010400 01090400 7fff0400", "HardwarePath(0x9,),HardwarePath(0x9,)"},
      {"01090400 01090400 7f010400 7fff0400", "HardwarePath(0x9,)/HardwarePath(0x9,),"},
      {"7f010400 7f010400 7fff0400", ",,"},
  };
  for (const DecodeRow& Row : Rows) EXPECT_EQ(DecodeToText(Hex(Row.Hex)), Row.Text) << Row.Hex;
}

struct DamagedRow {
  const char* Hex;
  const char* Text;  // what decode writes: the readable nodes, then the marker
  const char* Error;
};

TEST_F(PathTextTest, DecodeWritesTheReadablePartOfADamagedPath) {
  const DamagedRow Rows[] = {
      {"", "^{damaged}", "no data: a path needs at least its end node 7f ff 04 00"},
      {"0109060000ff", "HardwarePath(0x9,00FF)/^{damaged}", "no end node: the data ends after 6 bytes"},
      {"7f010400", ",^{damaged}", "no end node: the data ends after 4 bytes"},
      {"0109", "^{damaged}", "node at offset 0: only 2 bytes are left, a node header needs 4"},
      {"0109060000ff 7fff04", "HardwarePath(0x9,00FF)/^{damaged}",
       "node at offset 6: only 3 bytes are left, a node header needs 4"},
      {"0109060000ff 7f", "HardwarePath(0x9,00FF)/^{damaged}",
       "node at offset 6: only 1 byte is left, a node header needs 4"},
      {"01090300 7fff0400", "^{damaged}", "node at offset 0: Length 3 is below 4"},
      {"02010c00d041030a00000000 01010000 021f 7fff0400", "PciRoot(0x0)/^{damaged}",
       "node at offset 12: Length 0 is below 4"},
      {"0109060000ff 01092000 7fff0400", "HardwarePath(0x9,00FF)/^{damaged}",
       "node at offset 6: Length 32 runs past the end of the data (8 bytes left)"},
      {"0109ffff 7fff0400", "^{damaged}", "node at offset 0: Length 65535 runs past the end of the data (8 bytes left)"},
      {"01090500", "^{damaged}", "node at offset 0: Length 5 runs past the end of the data (4 bytes left)"},
      {"0109060000ff 7f010400 01090500", "HardwarePath(0x9,00FF),^{damaged}",
       "node at offset 10: Length 5 runs past the end of the data (4 bytes left)"},
      {"7fff0400 00", "^{damaged}", "data after the end node: 1 byte from offset 4"},
      {"0109060000ff 7fff0400 7fff0400", "HardwarePath(0x9,00FF)/^{damaged}",
       "data after the end node: 4 bytes from offset 10"},
      {"7fff0500 00", "^{damaged}", "node at offset 0: the end node has Length 5, not 4"},
  };
  for (const DamagedRow& Row : Rows) {
    const devpath::DecodeResult Result = devpath::DecodePath(Hex(Row.Hex), false, true);
    EXPECT_FALSE(Result.Ok) << Row.Hex;
    EXPECT_EQ(Utf8(Result.Text), Row.Text) << Row.Hex;
    EXPECT_EQ(Result.Error, Row.Error) << Row.Hex;
  }
}

// The end node of early EFI, type 0xFF: read as the 0x7F one, with a warning per node.
TEST_F(PathTextTest, DecodeReadsTheLegacyEndNodeWithAWarning) {
  const struct {
    const char* Hex;
    const char* Text;
    size_t Warnings;
  } Rows[] = {
      {"ffff0400", "", 1},
      {"0109060000ff ffff0400", "HardwarePath(0x9,00FF)", 1},
      {"0109060000ff ff010400 0109060000ff 7fff0400", "HardwarePath(0x9,00FF),HardwarePath(0x9,00FF)", 1},
      {"0109060000ff ff010400 0109060000ff ffff0400", "HardwarePath(0x9,00FF),HardwarePath(0x9,00FF)", 2},
  };
  for (const auto& Row : Rows) {
    const devpath::DecodeResult Result = devpath::DecodePath(Hex(Row.Hex), false, true);
    EXPECT_TRUE(Result.Ok) << Row.Hex << ": " << Result.Error;
    EXPECT_EQ(Utf8(Result.Text), Row.Text) << Row.Hex;
    EXPECT_EQ(Result.Warnings.size(), Row.Warnings) << Row.Hex;
  }
  EXPECT_EQ(devpath::DecodePath(Hex("0109060000ff ffff0400"), false, true).Warnings,
            std::vector<std::string>{
                "node at offset 6: type 0xFF is the end node of early EFI, read as type 0x7F (end of the path)"});
  // Other sub-types of 0xFF are nodes like any other, and a long legacy end node is damage.
  EXPECT_EQ(DecodeToText(Hex("ff020400 7fff0400")), "Path(0xFF,0x2,)");
  EXPECT_EQ(DecodeToText(Hex("ffff0500 00")), "error: node at offset 0: the end node has Length 5, not 4");
}

// Every prefix of a path and every single-byte change of it decodes to a text or an
// error, from an exactly-sized block, so the sanitizers see any read past the data.
TEST_F(PathTextTest, DecodeSurvivesCutAndDamagedPaths) {
  const Bytes Path =
      Hex("01010600021f 02010c00d041030a00000000 030e130000000000 00c2010000000000 080102 "
          "040410005c0045004600490000000000 7f010400 03180800 61626364 7fff0400");
  ASSERT_TRUE(devpath::DecodePath(Path, false, true).Ok);
  for (size_t Size = 0; Size < Path.size(); ++Size) {
    const Bytes Cut(Path.begin(), Path.begin() + static_cast<std::ptrdiff_t>(Size));
    EXPECT_FALSE(devpath::DecodePath(Cut, false, true).Ok) << Size;
  }
  std::mt19937 Random(7);
  for (size_t At = 0; At < Path.size(); ++At) {
    for (const int Value : {0x00, 0x01, 0x03, 0x04, 0x7f, 0xff, static_cast<int>(Random() & 0xFF)}) {
      Bytes Damaged = Path;
      Damaged[At] = static_cast<uint8_t>(Value);
      for (int Flags = 0; Flags < 4; ++Flags) devpath::DecodePath(Damaged, Flags & 1, Flags & 2);
    }
  }
}

// Thousands of nodes go through both directions (their speed is measured in bench/).
TEST_F(PathTextTest, LongPathsRoundTrip) {
  std::string Text;
  for (int Index = 0; Index < 5000; ++Index) {
    Text += Index == 0 ? "" : (Index % 100 == 0 ? "," : "/");
    Text += Index % 2 == 0 ? "HardwarePath(0x9,0102)" : "file" + std::to_string(Index);
  }
  const devpath::EncodeResult Encoded = devpath::EncodePath(Ucs2(Text));
  ASSERT_TRUE(Encoded.Ok) << Encoded.Error;
  const devpath::DecodeResult Decoded = devpath::DecodePath(Encoded.Path, false, true);
  ASSERT_TRUE(Decoded.Ok) << Decoded.Error;
  EXPECT_TRUE(Utf8(Decoded.Text) == Text) << "decoded text differs";
}

}  // namespace
}  // namespace devpath_test
