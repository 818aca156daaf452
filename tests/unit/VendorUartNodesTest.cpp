/*
 * Checks both directions for vendor, SAS and UART device path nodes, text to bytes and bytes to
 * text, along with the 16-bit word that packs the SAS topology fields. Expected vendor and SAS
 * bytes are assembled by GuidBytes, VendorBytes and SasBytes, so they do not lean on the parser or
 * formatter being tested. Tables of cases go through ParseNodeText or FormatNode, and the
 * round-trip tests chain the two. The fixture is PoolTest itself, whose TearDown fails a test that
 * leaves a pool block live, so a TextBuffer filled here must be freed in the test body. The last
 * tests cover the length limit, failed allocations and nodes cut to different lengths.
 */
#include <algorithm>

#include "NodeTestSupport.h"
#include "devicepath/NodeSupport.h"
#include "devicepath/VendorUartNodes.h"
#include "support/Memory.h"

namespace {
using VendorUartNodesTest = PoolTest;

// The SAS device and topology information word, shared with the SAS Ex node.
TEST_F(VendorUartNodesTest, SasInfoIsBuiltFromItsFourParameters) {
  // A first parameter that is none of the keywords is read as a number and cut to 16 bits, and the
  // next three are then ignored: 0x12345 gives 0x2345, and Sas, which starts with no digit, gives
  // 0.
  struct Case {
    const char* Text;  // device type, location, connection, drive bay, then what follows
    // The low four bits give the form: 0 no topology, 1 without a bay, 2 with one. Bit 4 is SATA,
    // bit 5 External, bits 6-7 the connection, and the high byte holds the bay minus one. For
    // SATA,External,Expanded,0x10 that is 0x02 + 0x10 + 0x20 + 0x40 = 0x72 with bay 0x10 stored as
    // 0x0F, so 0x0F72.
    UINT16 Info;
  } Cases[] = {
      {"NoTopology,External,Expanded,5,rest", 0x0000},
      {"SAS,Internal,Direct,0,rest", 0x0001},
      {"SAS,Internal,Direct,1,rest", 0x0002},
      {"SATA,External,Expanded,0x10,rest", 0x0F72},
      {"SAS,,,,rest", 0x0001},
      {"SAS,3,7,257,rest", 0x00E2},            // location keeps bit 0, connection bits 0-1, bay its low byte
      {"SAS,external,direct,0,rest", 0x0001},  // keywords are case-sensitive
      {"0x1234,External,Expanded,5,rest", 0x1234},
      {"0x12345,,,,rest", 0x2345},
      {"Sas,,,,rest", 0x0000},
  };
  for (const Case& C : Cases) {
    // ParseSasInfo takes a pointer to a non-const character pointer, so each text gets its own
    // mutable string. Cursor points into that string and is valid only as long as it lives.
    std::u16string Text = U16(C.Text);
    CHAR16* Cursor = Text.data();
    EXPECT_EQ(ParseSasInfo(&Cursor), C.Info) << C.Text;
    // The cursor must stand just past the fourth comma even when the first parameter alone decides
    // the word, because the SAS node's last field is read from there.
    EXPECT_EQ(Narrow(Cursor), "rest") << "four parameters are always taken from " << C.Text;
  }
  // When the text ends early, the missing parameters count as empty, so the word equals that of
  // "SAS,,,,", and the cursor must stop at the terminator instead of running past it.
  std::u16string Short = u"SAS";
  CHAR16* Cursor = Short.data();
  EXPECT_EQ(ParseSasInfo(&Cursor), 0x0001);
  EXPECT_EQ(*Cursor, 0);
}

TEST_F(VendorUartNodesTest, SasInfoIsWrittenAsFourFields) {
  struct Case {
    // A form above 2 or a connection above 1 has no keyword, so the whole word is written in hex
    // with three zeros as filler: 0x0082 has connection 2 and becomes 0x82,0,0,0. With form 2 the
    // bay is the high byte plus one, so 0xFF02 gives 0x100. Form 0 is NoTopology whatever bits 4-6
    // hold.
    UINT16 Info;
    const char* Text;
  } Cases[] = {
      {0x0000, "NoTopology,0,0,0"},
      {0x0070, "NoTopology,0,0,0"},
      {0x0003, "0x3,0,0,0"},
      {0x0082, "0x82,0,0,0"},
      {0x0001, "SAS,Internal,Direct,0"},
      {0x0002, "SAS,Internal,Direct,0x1"},
      {0x0F72, "SATA,External,Expanded,0x10"},
      {0xFF02, "SAS,Internal,Direct,0x100"},
      {0xFF31, "SATA,External,Direct,0"},  // kind 1 writes no bay
  };
  for (const Case& C : Cases) {
    // Trailing is written straight after the fourth field, so the caller decides whether a
    // separator follows. Both a comma and nothing are tried on every word.
    for (const char16_t* Trailing : {u",", u""}) {
      TextBuffer Buffer{};
      AppendSasInfo(&Buffer, C.Info, Trailing);
      const std::string Expected = std::string(C.Text) + Narrow(Trailing);
      // Narrow turns a null pointer into an empty string, so an append that failed shows up here
      // as a mismatch and not as a crash.
      EXPECT_EQ(Narrow(Buffer.Text), Expected) << std::hex << C.Info;
      // Each pass starts with a zeroed buffer and so gets a new block. It has to go before the
      // next pass, or TearDown counts it as leaked.
      PoolFree(Buffer.Text);
    }
  }
}

TEST_F(VendorUartNodesTest, SasInfoTextReadsBackToTheSameWord) {
  // Only words whose text keeps every bit belong in this list. 0x0070 would come back as 0 and
  // 0xFF31 as 0x0031, since NoTopology and the form without a bay drop bits. 0x00C1 (connection 3)
  // and 0x1234 (form 4) survive because they are written in hex.
  for (UINT16 Info : {0x0001, 0x0002, 0x0012, 0x0022, 0x0042, 0x0072, 0xFF72, 0x0071, 0x0003, 0x0082, 0x00C1, 0x1234}) {
    TextBuffer Buffer{};
    AppendSasInfo(&Buffer, Info, u"");
    // The string below is built from this pointer and Length, which needs a non-null pointer, so
    // the test stops here if the append failed.
    ASSERT_NE(Buffer.Text, nullptr);
    // The text is copied out first, so the pool block can be freed before parsing and the cursor
    // never points into released memory.
    std::u16string Text(Buffer.Text, Buffer.Length);
    PoolFree(Buffer.Text);
    CHAR16* Cursor = Text.data();
    EXPECT_EQ(ParseSasInfo(&Cursor), Info) << Narrow(Text.c_str());
  }
}
}  // namespace

namespace {
// A GUID's registry text to its 16 bytes in EFI_GUID order (first three groups
// little-endian), computed independently of the library.
Bytes GuidBytes(const std::string& Text) {
  // The offsets step over the dashes at positions 8, 13, 18 and 23. The text must have the full 36
  // characters, as substr throws when its start lies beyond the end.
  const Bytes Big =
      HexBytes(Text.substr(0, 8) + Text.substr(9, 4) + Text.substr(14, 4) + Text.substr(19, 4) + Text.substr(24, 12));
  // Big holds the bytes in reading order. The first group is reversed as four bytes and the next
  // two as pairs, while the last eight bytes stay put: E0C14753-F9BE-11D2 becomes 53 47 C1 E0 BE
  // F9 D2 11.
  return {Big[3], Big[2], Big[1],  Big[0],  Big[5],  Big[4],  Big[7],  Big[6],
          Big[8], Big[9], Big[10], Big[11], Big[12], Big[13], Big[14], Big[15]};
}

// Header, GUID and data of a vendor node; Length from the parts.
Bytes VendorBytes(uint8_t Type, uint8_t SubType, const std::string& Guid, const std::string& Data = "") {
  // The two Length bytes are placeholders until the GUID and data are in. They are then filled
  // from the total size, low byte first: two data bytes give 4 + 16 + 2 = 22, stored as 16 00.
  Bytes Node = {Type, SubType, 0, 0};
  const Bytes G = GuidBytes(Guid);
  Node.insert(Node.end(), G.begin(), G.end());
  const Bytes D = HexBytes(Data);
  Node.insert(Node.end(), D.begin(), D.end());
  Node[2] = static_cast<uint8_t>(Node.size());
  Node[3] = static_cast<uint8_t>(Node.size() >> 8);
  return Node;
}

// The GUIDs are kept as upper-case text because the tests need them in two roles: turned into node
// bytes by GuidBytes, and pasted unchanged into the expected vendor form.
constexpr const char* PcAnsi = "E0C14753-F9BE-11D2-9A0C-0090273FC14D";
constexpr const char* Vt100 = "DFA66065-B419-11D3-9A2D-0090273FC14D";
constexpr const char* Vt100Plus = "7BAEC70B-57E0-4C76-8E87-2F9E28088343";
constexpr const char* Utf8 = "AD15A0D6-8BEC-4ACF-A073-D01DE77E2D88";
constexpr const char* FlowControl = "37499A9D-542F-4C89-A026-35DA142094E4";
constexpr const char* Sas = "D487DDB4-008B-11D9-AFDC-001083FFCA4D";
constexpr const char* DebugPort = "EBA4E8D2-3858-41EC-A281-2647BA9660D0";
// This one matches no short form, so it is written as VenMsg even with shortcuts allowed.
constexpr const char* Other = "12345678-9ABC-DEF0-1122-334455667788";

// SAS address 0x5000C500A1B2C3D4, LUN 0x1, info, target port 0x2, reserved 0x9.
Bytes SasBytes(const std::string& Info) {
  // Info is hex text in memory order, low byte first, so "7201" is the word 0x0172: SATA,
  // External, Expanded, bay 2. The data is 4 + 8 + 8 + 2 + 2 = 24 bytes, which makes the node 44
  // bytes long.
  return VendorBytes(3, 10, Sas, "09000000 D4C3B2A100C50050 0100000000000000" + Info + "0200");
}

// Guards the helper itself: nearly all expected vendor nodes below rest on GuidBytes, so a slip in
// its byte order should fail here first.
TEST_F(VendorUartNodesTest, PcAnsiGuidIsStoredInEfiByteOrder) {
  EXPECT_EQ(HexText(GuidBytes(PcAnsi)), "53 47 C1 E0 BE F9 D2 11 9A 0C 00 90 27 3F C1 4D");
}

TEST_F(VendorUartNodesTest, TextsBuildTheirNodes) {
  // Malformed input still yields a node. A bad GUID becomes zeros while its data is kept, and data
  // with an odd digit count or a non-hex digit keeps its rounded-up size but is zeroed: 123 gives
  // 00 00. Numbers are cut to their field, so target port 0x10002 is stored as 2 and 0x107 data
  // bits as 7.
  struct Case {
    const char* Text;
    // In the UART rows the last three bytes are data bits, parity and stop bits. Stop bits 1.5 and
    // 2 are keywords for 2 and 3, while 3 and 4 are taken as plain numbers. Keywords are
    // case-sensitive: DEFAULT gives 115200 baud (0x1C200, stored as 00 C2 01), but default gives
    // 0.
    Bytes Node;
  } Cases[] = {
      {"VenHw(12345678-9ABC-DEF0-1122-334455667788,0123)", VendorBytes(1, 4, Other, "0123")},
      {"VenHw(12345678-9ABC-DEF0-1122-334455667788,123)", VendorBytes(1, 4, Other, "0000")},  // odd: zeros
      {"VenHw(12345678-9ABC-DEF0-1122-334455667788,01G3)", VendorBytes(1, 4, Other, "0000")},
      {"VenMedia(12345678-9abc-def0-1122-334455667788)", VendorBytes(4, 3, Other)},
      {"VenMsg()", VendorBytes(3, 10, "00000000-0000-0000-0000-000000000000")},
      {"VenMsg(not a guid,ABCDEF)", VendorBytes(3, 10, "00000000-0000-0000-0000-000000000000", "ABCDEF")},
      {"VenMsg(E0C14753-F9BE-11D2-9A0C-0090273FC14D,00,extra)", VendorBytes(3, 10, PcAnsi, "00")},
      {"VenPcAnsi()", VendorBytes(3, 10, PcAnsi)},
      {"VenPcAnsi(abc)", VendorBytes(3, 10, PcAnsi)},
      {"VenVt100()", VendorBytes(3, 10, Vt100)},
      {"VenVt100Plus()", VendorBytes(3, 10, Vt100Plus)},
      {"VenUtf8(1,2)", VendorBytes(3, 10, Utf8)},
      {"DebugPort()", VendorBytes(3, 10, DebugPort)},
      {"UartFlowCtrl(XonXoff)", VendorBytes(3, 10, FlowControl, "02000000")},
      {"UartFlowCtrl(Hardware)", VendorBytes(3, 10, FlowControl, "01000000")},
      {"UartFlowCtrl(None)", VendorBytes(3, 10, FlowControl, "00000000")},
      {"UartFlowCtrl(2)", VendorBytes(3, 10, FlowControl, "00000000")},
      {"UartFlowCtrl(hardware)", VendorBytes(3, 10, FlowControl, "00000000")},
      {"UartFlowCtrl()", VendorBytes(3, 10, FlowControl, "00000000")},
      {"SAS(0x5000C500A1B2C3D4,0x1,0x2,SAS,Internal,Direct,0,0x9)", SasBytes("0100")},
      {"SAS(0x5000C500A1B2C3D4,1,0x10002,SATA,External,Expanded,2,9)", SasBytes("7201")},
      {"SAS(0x5000C500A1B2C3D4,0x1,0x2,NoTopology,x,y,z,0x9)", SasBytes("0000")},
      {"SAS(0x5000C500A1B2C3D4,0x1,0x2,0x82,,,,0x9)", SasBytes("8200")},
      {"SAS()", VendorBytes(3, 10, Sas, "00000000 0000000000000000 0000000000000000 0000 0000")},
      {"Uart(9600,7,Even,1.5)", HexBytes("03 0E 13 00 00000000 8025000000000000 07 02 02")},
      {"Uart(DEFAULT,DEFAULT,N,1)", HexBytes("03 0E 13 00 00000000 00C2010000000000 08 01 01")},
      {"Uart(115200,8,O,2)", HexBytes("03 0E 13 00 00000000 00C2010000000000 08 03 03")},
      {"Uart(0x100,0x107,Mark,D)", HexBytes("03 0E 13 00 00000000 0001000000000000 07 04 00")},
      {"Uart(1,2,Space,3)", HexBytes("03 0E 13 00 00000000 0100000000000000 02 05 03")},
      {"Uart(x,x,x,x)", HexBytes("03 0E 13 00 00000000 0000000000000000 00 00 00")},
      {"Uart(,,e,1.50)", HexBytes("03 0E 13 00 00000000 0000000000000000 00 00 01")},  // 1.50 is no keyword
      {"Uart(default,8,3,4)", HexBytes("03 0E 13 00 00000000 0000000000000000 08 03 04")},
      {"Uart()", HexBytes("03 0E 13 00 00000000 0000000000000000 00 00 00")},
  };
  for (const Case& C : Cases) {
    std::optional<Bytes> Node = ParseNodeText(C.Text);
    ASSERT_TRUE(Node.has_value()) << C.Text;
    EXPECT_EQ(HexText(*Node), HexText(C.Node)) << C.Text;
  }
}

TEST_F(VendorUartNodesTest, NodesAreWrittenAsText) {
  struct Case {
    Bytes Node;
    // Shortcuts apply to messaging vendor nodes (type 3, subtype 10) only: the same GUID in a
    // hardware or media node keeps its vendor form. The UART text does not depend on this flag.
    bool AllowShortcuts;
    const char* Text;
  } Cases[] = {
      {VendorBytes(3, 10, PcAnsi), false, "VenMsg(E0C14753-F9BE-11D2-9A0C-0090273FC14D)"},
      {VendorBytes(3, 10, PcAnsi), true, "VenPcAnsi()"},
      {VendorBytes(1, 4, PcAnsi), true, "VenHw(E0C14753-F9BE-11D2-9A0C-0090273FC14D)"},
      {VendorBytes(4, 3, PcAnsi, "00"), true, "VenMedia(E0C14753-F9BE-11D2-9A0C-0090273FC14D,00)"},
      {VendorBytes(3, 10, Vt100), true, "VenVt100()"},
      {VendorBytes(3, 10, Vt100Plus), true, "VenVt100Plus()"},
      {VendorBytes(3, 10, Utf8), true, "VenUtf8()"},
      {VendorBytes(3, 10, DebugPort), true, "DebugPort()"},
      {VendorBytes(3, 10, DebugPort), false, "VenMsg(EBA4E8D2-3858-41EC-A281-2647BA9660D0)"},
      {VendorBytes(3, 10, Other), true, "VenMsg(12345678-9ABC-DEF0-1122-334455667788)"},
      {VendorBytes(1, 4, Other, "0123"), false, "VenHw(12345678-9ABC-DEF0-1122-334455667788,0123)"},
      {VendorBytes(4, 3, Other, "00FFa5"), false, "VenMedia(12345678-9ABC-DEF0-1122-334455667788,00FFA5)"},
      {VendorBytes(3, 10, FlowControl, "00000000"), true, "UartFlowCtrl(None)"},
      {VendorBytes(3, 10, FlowControl, "01000000"), true, "UartFlowCtrl(Hardware)"},
      {VendorBytes(3, 10, FlowControl, "02000000"), true, "UartFlowCtrl(XonXoff)"},
      {VendorBytes(3, 10, FlowControl, "04000000"), true, "UartFlowCtrl(None)"},  // only bits 0-1 count
      {VendorBytes(3, 10, FlowControl, "FEFFFFFF"), true, "UartFlowCtrl(XonXoff)"},
      {VendorBytes(3, 10, FlowControl, "02000000"), false, "VenMsg(37499A9D-542F-4C89-A026-35DA142094E4,02000000)"},
      // A map of 3 has no keyword: the vendor form keeps the node in the text.
      {VendorBytes(3, 10, FlowControl, "03000000"), true, "VenMsg(37499A9D-542F-4C89-A026-35DA142094E4,03000000)"},
      // Too short for the short form's fields: the vendor form.
      {VendorBytes(3, 10, FlowControl), true, "VenMsg(37499A9D-542F-4C89-A026-35DA142094E4)"},
      {VendorBytes(3, 10, FlowControl, "010000"), true, "VenMsg(37499A9D-542F-4C89-A026-35DA142094E4,010000)"},
      {SasBytes("0100"), true, "SAS(0x5000C500A1B2C3D4,0x1,0x2,SAS,Internal,Direct,0,0x9)"},
      {SasBytes("0200"), true, "SAS(0x5000C500A1B2C3D4,0x1,0x2,SAS,Internal,Direct,0x1,0x9)"},
      {SasBytes("7000"), true, "SAS(0x5000C500A1B2C3D4,0x1,0x2,NoTopology,0,0,0,0x9)"},
      {SasBytes("0300"), true, "SAS(0x5000C500A1B2C3D4,0x1,0x2,0x3,0,0,0,0x9)"},
      {SasBytes("8200"), true, "SAS(0x5000C500A1B2C3D4,0x1,0x2,0x82,0,0,0,0x9)"},
      {SasBytes("7201"), true, "SAS(0x5000C500A1B2C3D4,0x1,0x2,SATA,External,Expanded,0x2,0x9)"},
      {SasBytes("0100"), false,
       "VenMsg(D487DDB4-008B-11D9-AFDC-001083FFCA4D,09000000D4C3B2A100C50050010000000000000001000200)"},
      {Truncated(SasBytes("0100"), 43), true,
       "VenMsg(D487DDB4-008B-11D9-AFDC-001083FFCA4D,09000000D4C3B2A100C500500100000000000000010002)"},
      {HexBytes("03 0E 13 00 00000000 0000000000000000 00 00 00"), false, "Uart(DEFAULT,DEFAULT,D,D)"},
      {HexBytes("03 0E 13 00 FFFFFFFF 8025000000000000 07 02 02"), false, "Uart(9600,7,E,1.5)"},
      {HexBytes("03 0E 13 00 00000000 00C2010000000000 08 01 01"), true, "Uart(115200,8,N,1)"},
      {HexBytes("03 0E 13 00 00000000 0100000000000000 FF 03 03"), false, "Uart(1,255,O,2)"},
      {HexBytes("03 0E 13 00 00000000 0100000000000000 05 04 00"), false, "Uart(1,5,M,D)"},
      {HexBytes("03 0E 13 00 00000000 0100000000000000 05 05 00"), false, "Uart(1,5,S,D)"},
      {HexBytes("03 0E 13 00 00000000 0100000000000000 05 06 04"), false, "Uart(1,5,x,x)"},
      {HexBytes("03 0E 14 00 00000000 0100000000000000 05 FF FF 00"), false, "Uart(1,5,x,x)"},
      // The baud rate is unsigned: from 2^63 on it is not written with a minus sign.
      {HexBytes("03 0E 13 00 00000000 0000000000000080 08 01 01"), false, "Uart(9223372036854775808,8,N,1)"},
      {HexBytes("03 0E 13 00 00000000 FFFFFFFFFFFFFFFF 08 01 01"), false, "Uart(18446744073709551615,8,N,1)"},
  };
  for (const Case& C : Cases) {
    // DisplayOnly must make no difference to these nodes, so every row is checked with both values
    // against one text.
    for (bool DisplayOnly : {false, true}) {
      EXPECT_EQ(FormatNode(C.Node, DisplayOnly, C.AllowShortcuts), C.Text) << HexText(C.Node);
      // Inside a path a node may start at any address; the fields are read unaligned.
      EXPECT_EQ(FormatNodeAtOddAddress(C.Node, DisplayOnly, C.AllowShortcuts), C.Text) << HexText(C.Node);
    }
  }
}

// The vendor form's text of a messaging vendor node with data.
std::string VendorForm(const char* Guid, const Bytes& Data) {
  // HexText puts spaces between bytes and the vendor form has none, so they are stripped. Data
  // must not be empty: the comma is added regardless, whereas the formatter leaves it out when no
  // data follows the GUID.
  std::string Digits = HexText(Data);
  Digits.erase(std::remove(Digits.begin(), Digits.end(), ' '), Digits.end());
  return "VenMsg(" + std::string(Guid) + "," + Digits + ")";
}

// A recognised GUID takes its short form only when Length is exactly its layout's: a
// longer node would lose its extra bytes in the short form, a shorter one lacks the
// fields. Either is written in the vendor form, which reads back to the same bytes.
TEST_F(VendorUartNodesTest, ShortFormsOnlyAtTheirLayoutLength) {
  struct Case {
    const char* Guid;
    // Empty for the terminal and debug-port GUIDs, whose layout ends with the GUID at 20 bytes.
    // Flow control adds 4 bytes and SAS adds 24.
    const char* Data;  // exactly the layout's
    const char* ShortForm;
  } Cases[] = {
      {PcAnsi, "", "VenPcAnsi()"},
      {Vt100, "", "VenVt100()"},
      {Vt100Plus, "", "VenVt100Plus()"},
      {Utf8, "", "VenUtf8()"},
      {DebugPort, "", "DebugPort()"},
      {FlowControl, "01000000", "UartFlowCtrl(Hardware)"},
      {Sas, "09000000 D4C3B2A100C50050 0100000000000000 0100 0200",
       "SAS(0x5000C500A1B2C3D4,0x1,0x2,SAS,Internal,Direct,0,0x9)"},
  };
  for (const Case& C : Cases) {
    const Bytes Exact = VendorBytes(3, 10, C.Guid, C.Data);
    EXPECT_EQ(FormatNode(Exact, false, true), C.ShortForm) << C.Guid;
    // The short form has to rebuild the very same bytes, which shows that nothing was lost by
    // choosing it at the exact length.
    std::optional<Bytes> Back = ParseNodeText(C.ShortForm);
    ASSERT_TRUE(Back.has_value()) << C.ShortForm;
    EXPECT_EQ(HexText(*Back), HexText(Exact)) << C.ShortForm;
    // One extra byte, two, and a long run: every one of them stays in the text.
    for (const char* Extra : {"AB", "0001", "00112233445566778899AABBCCDDEEFF"}) {
      const Bytes Longer = VendorBytes(3, 10, C.Guid, std::string(C.Data) + Extra);
      const std::string Text = FormatNode(Longer, false, true);
      // The data starts at offset 20, after the 4-byte header and the 16-byte GUID.
      EXPECT_EQ(Text, VendorForm(C.Guid, Bytes(Longer.begin() + 20, Longer.end())))
          << C.ShortForm << " + " << Extra;
      std::optional<Bytes> Again = ParseNodeText(Text);
      ASSERT_TRUE(Again.has_value()) << Text;
      EXPECT_EQ(HexText(*Again), HexText(Longer)) << Text;
    }
    // One byte short of the layout (the terminal and debug-port forms have none to spare).
    if (std::string(C.Data).empty()) continue;
    // Leaves 23 bytes for flow control and 43 for SAS, so the last field is incomplete and the
    // vendor form has to carry what is there.
    const Bytes Shorter = Truncated(Exact, Exact.size() - 1);
    const std::string Text = FormatNode(Shorter, false, true);
    EXPECT_EQ(Text, VendorForm(C.Guid, Bytes(Shorter.begin() + 20, Shorter.end())));
    std::optional<Bytes> Again = ParseNodeText(Text);
    ASSERT_TRUE(Again.has_value()) << Text;
    EXPECT_EQ(HexText(*Again), HexText(Shorter)) << Text;
  }
}

// Texts already in the formatter's own spelling must survive parsing and formatting unchanged. The
// SAS rows include the largest values of the fields: bay 0x100, which is stored as 0xFF, target
// port 0xFFFF and reserved 0xFFFFFFFF.
TEST_F(VendorUartNodesTest, CanonicalTextsReadBackToThemselves) {
  const char* Texts[] = {
      "VenHw(12345678-9ABC-DEF0-1122-334455667788,0123)",
      "VenHw(12345678-9ABC-DEF0-1122-334455667788)",
      "VenMsg(12345678-9ABC-DEF0-1122-334455667788,00FF)",
      "VenMedia(12345678-9ABC-DEF0-1122-334455667788,A5)",
      "VenPcAnsi()",
      "VenVt100()",
      "VenVt100Plus()",
      "VenUtf8()",
      "DebugPort()",
      "UartFlowCtrl(None)",
      "UartFlowCtrl(Hardware)",
      "UartFlowCtrl(XonXoff)",
      "SAS(0x5000C500A1B2C3D4,0x1,0x2,SAS,Internal,Direct,0,0x9)",
      "SAS(0x0,0x0,0x0,NoTopology,0,0,0,0x0)",
      "SAS(0x1,0xFFFFFFFFFFFFFFFF,0xFFFF,SATA,External,Expanded,0x100,0xFFFFFFFF)",
      "SAS(0x1,0x2,0x3,0x83,0,0,0,0x4)",
      "Uart(115200,8,N,1)",
      "Uart(9600,7,E,1.5)",
      "Uart(57600,6,O,2)",
      "Uart(300,5,M,D)",
      "Uart(1,8,S,1)",
      "Uart(2,8,D,1)",
      "Uart(18446744073709551615,8,N,1)",
  };
  for (const char* Text : Texts) {
    std::optional<Bytes> Node = ParseNodeText(Text);
    ASSERT_TRUE(Node.has_value()) << Text;
    // Shortcuts have to be allowed here, or texts such as VenPcAnsi() would come back in the
    // VenMsg form.
    EXPECT_EQ(FormatNode(*Node, false, true), Text);
  }
  // Documented non-round-trips: the reader turns DEFAULT into 115200 baud and 8 data
  // bits, and "x" into 0, which reads back as D.
  struct Pair {
    const char* Text;
    const char* Written;
  } Pairs[] = {
      {"Uart(DEFAULT,DEFAULT,N,1)", "Uart(115200,8,N,1)"},
      {"Uart(9600,7,Even,1.5)", "Uart(9600,7,E,1.5)"},
      {"Uart(1,5,x,x)", "Uart(1,5,D,D)"},
      {"VenHw(12345678-9ABC-DEF0-1122-334455667788,123)", "VenHw(12345678-9ABC-DEF0-1122-334455667788,0000)"},
      {"VenPcAnsi(abc)", "VenPcAnsi()"},
  };
  for (const Pair& P : Pairs) {
    std::optional<Bytes> Node = ParseNodeText(P.Text);
    ASSERT_TRUE(Node.has_value()) << P.Text;
    EXPECT_EQ(FormatNode(*Node, false, true), P.Written) << P.Text;
  }
}

TEST_F(VendorUartNodesTest, VendorDataUpToTheLengthLimit) {
  // Length is a 16-bit field, so a node has at most 65,535 bytes. Less the 20 bytes of header and
  // GUID, that leaves 65,515 data bytes, or 131,030 digits.
  const std::string Guid = std::string(Other) + ",";
  // 131,030 digits fill the node to Length 65,535; one half byte more does not fit.
  std::optional<Bytes> Full = Parse("VenHw", Guid + std::string(131030, 'A'));
  ASSERT_TRUE(Full.has_value());
  EXPECT_EQ(Full->size(), 65535u);
  EXPECT_EQ((*Full)[65534], 0xAA);
  // An odd digit count is rounded up to whole bytes, so 131,029 digits also need 65,515 bytes and
  // just fit. The data is zeroed because the count is odd, which the first data byte at offset 20
  // shows.
  std::optional<Bytes> OddFull = Parse("VenMsg", Guid + std::string(131029, 'A'));
  ASSERT_TRUE(OddFull.has_value());
  EXPECT_EQ(OddFull->size(), 65535u);
  EXPECT_EQ((*OddFull)[20], 0x00);
  EXPECT_EQ(SimPoolLiveBlocks(), 0u);
  // The count is taken after the successful parses, so only the two refused texts are measured.
  // 131,031 digits round up to 65,516 bytes, which would make Length 65,536, one more than the
  // field can hold.
  const size_t Before = SimPoolAllocationCount();
  EXPECT_FALSE(Parse("VenMedia", Guid + std::string(131031, 'A')).has_value());
  EXPECT_FALSE(Parse("VenHw", Guid + std::string(2000000, 'A')).has_value());
  EXPECT_EQ(SimPoolAllocationCount(), Before) << "a refused text allocates nothing";
  const std::string Text = FormatNode(*Full);
  // The fixed characters and the GUID make 8 + 36, and each of the 65,515 data bytes takes two
  // digits, 131,074 characters in all. Only the size is compared, which keeps a failure message
  // short.
  EXPECT_EQ(Text.size(), std::string("VenHw(,)").size() + 36 + 2 * 65515);
}

TEST_F(VendorUartNodesTest, ParsersYieldNullWhenTheNodeCannotBeAllocated) {
  for (const char* Text : {"VenHw(12345678-9ABC-DEF0-1122-334455667788,01)", "VenPcAnsi()", "UartFlowCtrl(None)",
                           "SAS(1,2,3,SAS,Internal,Direct,0,4)", "DebugPort()", "Uart(1,8,N,1)"}) {
    // Every text in the list is well formed, so a missing node points to the failed allocation and
    // not to the parsing. TearDown then checks that the failure path left no block behind.
    SimPoolFailAllocation(1);
    EXPECT_FALSE(ParseNodeText(Text).has_value()) << Text;
    SimPoolFailAllocation(0);
  }
}

TEST_F(VendorUartNodesTest, FormattersReadOnlyTheirNodeAtEveryLength) {
  struct Case {
    Bytes Node;
    // The smallest Length at which a node still has its own text: header and GUID for vendor
    // nodes, the whole 19-byte layout for UART. It stays 20 for flow control and SAS too, because
    // a node too short for the short form still fits the vendor form.
    size_t MinLength;
  } Cases[] = {
      {VendorBytes(1, 4, Other, "0102"), 20},
      {VendorBytes(4, 3, PcAnsi, "0102"), 20},
      {VendorBytes(3, 10, PcAnsi), 20},
      {VendorBytes(3, 10, Vt100), 20},
      {VendorBytes(3, 10, Vt100Plus), 20},
      {VendorBytes(3, 10, Utf8), 20},
      {VendorBytes(3, 10, DebugPort), 20},
      {VendorBytes(3, 10, FlowControl, "01000000"), 20},
      {VendorBytes(3, 10, FlowControl, "03000000"), 20},
      {SasBytes("7201"), 20},
      {HexBytes("03 0E 13 00 00000000 8025000000000000 07 02 02"), 19},
  };
  for (const Case& C : Cases) {
    // Lengths run to four bytes past the full node, so the change from short form back to vendor
    // form beyond the exact layout is covered as well.
    FormatAtEveryLength(C.Node, C.MinLength, C.Node.size() + 4);
  }
}
}  // namespace
