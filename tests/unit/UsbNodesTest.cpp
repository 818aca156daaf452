// USB, USB WWID and USB class nodes: text to bytes, bytes to text, every class
// keyword's round trip, the WWID quoting rule and size limit, formatting at every Length.
#include "NodeTestSupport.h"
#include "devicepath/UsbNodes.h"

namespace {
using UsbNodesTest = PoolTest;

// A USB WWID node with the given ids and serial number characters (no terminator).
Bytes WwidNode(uint16_t Interface, uint16_t Vendor, uint16_t Product, const std::u16string& Serial) {
  const size_t Length = 10 + 2 * Serial.size();
  Bytes Node = {0x03,
                0x10,
                static_cast<uint8_t>(Length),
                static_cast<uint8_t>(Length >> 8),
                static_cast<uint8_t>(Interface),
                static_cast<uint8_t>(Interface >> 8),
                static_cast<uint8_t>(Vendor),
                static_cast<uint8_t>(Vendor >> 8),
                static_cast<uint8_t>(Product),
                static_cast<uint8_t>(Product >> 8)};
  for (char16_t C : Serial) {
    Node.push_back(static_cast<uint8_t>(C));
    Node.push_back(static_cast<uint8_t>(C >> 8));
  }
  return Node;
}

TEST_F(UsbNodesTest, ParsersBuildTheirNodes) {
  struct Case {
    const char* Text;
    const char* Bytes;
  } Cases[] = {
      {"USB(0x1,0x2)", "03 05 06 00 01 02"},
      {"USB(0x101,)", "03 05 06 00 01 00"},
      {"UsbClass(0x1,0x2)", "03 0F 0B 00 0100 0200 FF FF FF"},
      {"UsbClass(,,,,)", "03 0F 0B 00 FFFF FFFF FF FF FF"},
      {"UsbClass(0x12345,0x1FFFF,0x1FE,0x101,0x1AB)", "03 0F 0B 00 4523 FFFF FE 01 AB"},
      {"UsbHID(,,,)", "03 0F 0B 00 FFFF FFFF 03 FF FF"},
      {"UsbHID( , , , )", "03 0F 0B 00 0000 0000 03 00 00"},  // blanks are numbers, not wildcards
      {"UsbAudio(0x1,0x2,0x3,0x4)", "03 0F 0B 00 0100 0200 01 03 04"},
      {"UsbClass(0x1,0x2,0x1,0x3,0x4)", "03 0F 0B 00 0100 0200 01 03 04"},
      {"UsbDeviceFirmwareUpdate(0x1,0x2,0x0)", "03 0F 0B 00 0100 0200 FE 01 00"},
      {"UsbIrdaBridge(0x1,0x2,0x5,0x9)", "03 0F 0B 00 0100 0200 FE 02 05"},  // extra parameters ignored
      {"UsbTestAndMeasurement(,,)", "03 0F 0B 00 FFFF FFFF FE 03 FF"},
      {"UsbWwid(0x1,0x2,0x3,\"ABC\")", "03 10 10 00 0300 0100 0200 4100 4200 4300"},
      {"UsbWwid(0x1,0x2,0x3,ABC)", "03 10 10 00 0300 0100 0200 4100 4200 4300"},
      {"UsbWwid(0x1,0x2,0x3,\"\")", "03 10 0A 00 0300 0100 0200"},
      {"UsbWwid(0x1,0x2,0x3)", "03 10 0A 00 0300 0100 0200"},
      {"UsbWwid(0x1,0x2,0x3,\")", "03 10 0C 00 0300 0100 0200 2200"},  // one quote is no pair
      // one outer pair goes, nothing is unescaped
      {"UsbWwid(0x1,0x2,0x3,\"A\"B\")", "03 10 10 00 0300 0100 0200 4100 2200 4200"},
      // a comma ends the parameter: the closing quote is lost and the opening one stays
      {"UsbWwid(0x1,0x2,0x3,\"A,B\")", "03 10 0E 00 0300 0100 0200 2200 4100"},
      {"UsbWwid(0x10001,0x10002,0x10003,X)", "03 10 0C 00 0300 0100 0200 5800"},
  };
  for (const Case& C : Cases) {
    const std::optional<Bytes> Node = ParseNodeText(C.Text);
    ASSERT_TRUE(Node.has_value()) << C.Text;
    EXPECT_EQ(HexText(*Node), HexText(HexBytes(C.Bytes))) << C.Text;
  }
}

TEST_F(UsbNodesTest, FormattersWriteTheirNodes) {
  struct Case {
    Bytes Node;
    const char* Text;
  } Cases[] = {
      {HexBytes("03 05 06 00 FF 00"), "USB(0xFF,0x0)"},
      {HexBytes("03 0F 0B 00 0100 0200 FF FF FF"), "UsbClass(0x1,0x2,0xFF,0xFF,0xFF)"},
      {HexBytes("03 0F 0B 00 0100 0200 00 01 02"), "UsbClass(0x1,0x2,0x0,0x1,0x2)"},
      {HexBytes("03 0F 0B 00 0100 0200 FE 04 00"), "UsbClass(0x1,0x2,0xFE,0x4,0x0)"},
      {HexBytes("03 0F 0B 00 0100 0200 FE 00 00"), "UsbClass(0x1,0x2,0xFE,0x0,0x0)"},
      {HexBytes("03 0F 0B 00 0100 0200 01 03 04"), "UsbAudio(0x1,0x2,0x3,0x4)"},
      {HexBytes("03 0F 0B 00 FFFF FFFF FE 02 FF"), "UsbIrdaBridge(0xFFFF,0xFFFF,0xFF)"},
      {WwidNode(3, 1, 2, u"ABC"), "UsbWwid(0x1,0x2,0x3,\"ABC\")"},
      {WwidNode(3, 1, 2, u""), "UsbWwid(0x1,0x2,0x3,\"\")"},
      // quotes and commas in the serial number are written as they are
      {WwidNode(3, 1, 2, u"a\"b,c"), "UsbWwid(0x1,0x2,0x3,\"a\"b,c\")"},
      // a zero character ends the serial number
      {WwidNode(3, 1, 2, std::u16string(u"AB\0D", 4)), "UsbWwid(0x1,0x2,0x3,\"AB\")"},
      // an odd last byte is no character
      {Truncated(WwidNode(3, 1, 2, u"AB"), 13), "UsbWwid(0x1,0x2,0x3,\"A\")"},
      {Truncated(WwidNode(3, 1, 2, u"A"), 11), "UsbWwid(0x1,0x2,0x3,\"\")"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(FormatNode(C.Node), C.Text) << HexText(C.Node);
  }
}

// Every class keyword reads to its class (and subclass) and its canonical text comes
// back in the same form, whatever the flags.
TEST_F(UsbNodesTest, EveryClassKeywordRoundTrips) {
  struct Case {
    const char* Text;
    uint8_t Class;
    uint8_t SubClass;
  } Cases[] = {
      {"UsbClass(0x1234,0x5678,0x5,0x6,0x7)", 0x05, 0x06},   {"UsbAudio(0x1234,0x5678,0x6,0x7)", 0x01, 0x06},
      {"UsbCDCControl(0x1234,0x5678,0x6,0x7)", 0x02, 0x06},  {"UsbHID(0x1234,0x5678,0x6,0x7)", 0x03, 0x06},
      {"UsbImage(0x1234,0x5678,0x6,0x7)", 0x06, 0x06},       {"UsbPrinter(0x1234,0x5678,0x6,0x7)", 0x07, 0x06},
      {"UsbMassStorage(0x1234,0x5678,0x6,0x7)", 0x08, 0x06}, {"UsbHub(0x1234,0x5678,0x6,0x7)", 0x09, 0x06},
      {"UsbCDCData(0x1234,0x5678,0x6,0x7)", 0x0A, 0x06},     {"UsbSmartCard(0x1234,0x5678,0x6,0x7)", 0x0B, 0x06},
      {"UsbVideo(0x1234,0x5678,0x6,0x7)", 0x0E, 0x06},       {"UsbDiagnostic(0x1234,0x5678,0x6,0x7)", 0xDC, 0x06},
      {"UsbWireless(0x1234,0x5678,0x6,0x7)", 0xE0, 0x06},    {"UsbDeviceFirmwareUpdate(0x1234,0x5678,0x7)", 0xFE, 0x01},
      {"UsbIrdaBridge(0x1234,0x5678,0x7)", 0xFE, 0x02},      {"UsbTestAndMeasurement(0x1234,0x5678,0x7)", 0xFE, 0x03},
  };
  for (const Case& C : Cases) {
    const std::optional<Bytes> Node = ParseNodeText(C.Text);
    ASSERT_TRUE(Node.has_value()) << C.Text;
    Bytes Expected = HexBytes("03 0F 0B 00 3412 7856 00 00 07");
    Expected[8] = C.Class;
    Expected[9] = C.SubClass;
    EXPECT_EQ(HexText(*Node), HexText(Expected)) << C.Text;
    for (int Flags = 0; Flags < 4; ++Flags) {
      EXPECT_EQ(FormatNode(*Node, (Flags & 1) != 0, (Flags & 2) != 0), C.Text) << "flags " << Flags;
    }
  }
  for (const char* Text : {"USB(0x1,0x2)", "UsbWwid(0x1,0x2,0x3,\"ABC\")", "UsbWwid(0xFFFF,0x0,0x1,\"\")"}) {
    const std::optional<Bytes> Node = ParseNodeText(Text);
    ASSERT_TRUE(Node.has_value()) << Text;
    for (int Flags = 0; Flags < 4; ++Flags) {
      EXPECT_EQ(FormatNode(*Node, (Flags & 1) != 0, (Flags & 2) != 0), Text) << "flags " << Flags;
    }
  }
}

// The form follows the node's values, not the keyword it was read from.
TEST_F(UsbNodesTest, TextsThatDoNotRoundTrip) {
  struct Case {
    const char* Text;
    const char* Written;
  } Cases[] = {
      {"UsbClass(0x1,0x2,0x1,0x3,0x4)", "UsbAudio(0x1,0x2,0x3,0x4)"},
      {"UsbClass(0x1,0x2,0xFE,0x3,0x4)", "UsbTestAndMeasurement(0x1,0x2,0x4)"},
      {"UsbClass(0x1,0x2)", "UsbClass(0x1,0x2,0xFF,0xFF,0xFF)"},
      {"UsbHID(,,,)", "UsbHID(0xFFFF,0xFFFF,0xFF,0xFF)"},
      {"USB(1,2)", "USB(0x1,0x2)"},
      {"UsbWwid(0x1,0x2,0x3,ABC)", "UsbWwid(0x1,0x2,0x3,\"ABC\")"},
      {"UsbWwid(0x1,0x2,0x3,\"A,B\")", "UsbWwid(0x1,0x2,0x3,\"\"A\")"},
  };
  for (const Case& C : Cases) {
    const std::optional<Bytes> Node = ParseNodeText(C.Text);
    ASSERT_TRUE(Node.has_value()) << C.Text;
    EXPECT_EQ(FormatNode(*Node), C.Written) << C.Text;
  }
}

// 10 + 2n must fit the 16-bit Length: at most 32,762 characters, quotes not counted.
TEST_F(UsbNodesTest, WwidSerialNumberBeyondTheLengthFieldGivesNull) {
  const std::string Longest(32762, 'S');
  std::optional<Bytes> Node = Parse("UsbWwid", "0x1,0x2,0x3," + Longest);
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(Node->size(), 65534u);
  const std::string Text = FormatNode(*Node);  // compared whole, not printed: 32 K characters
  EXPECT_TRUE(Text == "UsbWwid(0x1,0x2,0x3,\"" + Longest + "\")") << Text.substr(0, 40) << "... length " << Text.size();

  Node = Parse("UsbWwid", "0x1,0x2,0x3,\"" + Longest + "\"");
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(Node->size(), 65534u);

  EXPECT_FALSE(Parse("UsbWwid", "0x1,0x2,0x3," + Longest + "S").has_value());
  EXPECT_FALSE(Parse("UsbWwid", "0x1,0x2,0x3,\"" + Longest + "S\"").has_value());
  EXPECT_FALSE(Parse("UsbWwid", "0x1,0x2,0x3,\"" + Longest + "\"S").has_value());
  EXPECT_FALSE(Parse("UsbWwid", "0x1,0x2,0x3," + std::string(1000001, 'S')).has_value());
  EXPECT_EQ(SimPoolLiveBlocks(), 0u);
}

TEST_F(UsbNodesTest, ParsersReturnNullWhenThePoolIsEmpty) {
  for (const char* Keyword :
       {"USB", "UsbWwid", "UsbClass", "UsbAudio", "UsbCDCControl", "UsbHID", "UsbImage", "UsbPrinter", "UsbMassStorage",
        "UsbHub", "UsbCDCData", "UsbSmartCard", "UsbVideo", "UsbDiagnostic", "UsbWireless", "UsbDeviceFirmwareUpdate",
        "UsbIrdaBridge", "UsbTestAndMeasurement"}) {
    SimPoolFailAllocation(1);
    EXPECT_FALSE(Parse(Keyword, "0x1,0x2,0x3,\"ABC\"").has_value()) << Keyword;
    SimPoolFailAllocation(0);
  }
}

// Each node kind cut to every Length from 4 to beyond its layout, from an exactly-sized
// block: the generic form below the layout, and no read outside the node (checked under
// the sanitize preset). The serial number runs to the node's end with no zero character.
TEST_F(UsbNodesTest, FormattersReadOnlyInsideTheNode) {
  FormatAtEveryLength(HexBytes("03 05 06 00 01 02"), 6, 9);
  FormatAtEveryLength(HexBytes("03 0F 0B 00 0100 0200 01 03 04"), 11, 14);
  FormatAtEveryLength(HexBytes("03 0F 0B 00 0100 0200 FE 01 04"), 11, 14);
  const Bytes Wwid = WwidNode(3, 1, 2, u"ABCDEFGH");
  FormatAtEveryLength(Wwid, 10, Wwid.size());
  for (size_t Length = 10; Length <= Wwid.size(); ++Length) {
    const std::string Serial = std::string("ABCDEFGH").substr(0, (Length - 10) / 2);
    EXPECT_EQ(FormatNode(Truncated(Wwid, Length)), "UsbWwid(0x1,0x2,0x3,\"" + Serial + "\")") << Length;
  }
}

// Inside a path a node may start at any address: the ids and the serial number are read
// byte by byte (the sanitize preset flags a misaligned read).
TEST_F(UsbNodesTest, NodesAtAnOddAddress) {
  for (const char* Text : {"UsbWwid(0x1,0x2,0x3,\"ABC\")", "UsbClass(0x1234,0x5678,0x5,0x6,0x7)"}) {
    const std::optional<Bytes> Node = ParseNodeText(Text);
    ASSERT_TRUE(Node.has_value()) << Text;
    EXPECT_EQ(FormatNodeAtOddAddress(*Node), Text);
  }
}
}  // namespace
