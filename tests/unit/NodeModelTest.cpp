/*
 * Tests the shared helpers that turn text into single device path nodes and back. The first tests
 * cover the pieces: cutting parameters at commas, reading numbers and allocating a node with its
 * header. Later ones run the pieces together through the generic parsers and formatter, and check
 * that written text reads back to the same bytes. The fixture-based tests use the simulated pool,
 * so a node or text buffer obtained directly from a helper is handed back through FreePool. The
 * table tests at the end allocate no nodes and pin row order, uniqueness and the closing empty
 * rows.
 */
#include <algorithm>
#include <set>
#include <sstream>

#include "NodeTestSupport.h"
#include "devicepath/NodeSupport.h"

namespace {
using NodeModelTest = PoolTest;

TEST_F(NodeModelTest, NextParameterSplitsAtEveryComma) {
  // A lone "," gives one empty parameter and leaves the cursor at the end. In ",a," the third,
  // empty text is therefore what the exhausted cursor returns, so a caller can't tell a trailing
  // empty parameter from no parameter.
  struct Case {
    const char* Text;
    std::vector<std::string> Parameters;  // then empty texts without moving
  } Cases[] = {
      {"1,,3", {"1", "", "3"}}, {"", {}}, {",", {""}}, {" 1 , 2", {" 1 ", " 2"}}, {",a,", {"", "a", ""}},
  };
  for (const Case& C : Cases) {
    std::u16string Text = U16(C.Text);
    CHAR16* Cursor = Text.data();
    for (const std::string& Expected : C.Parameters) {
      EXPECT_EQ(Narrow(NextParameter(&Cursor)), Expected) << C.Text;
    }
    CHAR16* End = Cursor;
    EXPECT_EQ(*End, 0) << C.Text;
    EXPECT_EQ(Narrow(NextParameter(&Cursor)), "") << C.Text;
    EXPECT_EQ(Cursor, End) << "the cursor moved past the end of " << C.Text;
  }
}

TEST_F(NodeModelTest, ParseNumberDecidesTheBaseFromTheText) {
  // One leading space is skipped but a tab is not, so "\t0x10" reads as 0. Leading zeros don't
  // mean octal: "00010" is 10. Reading stops at the first character that is no digit, so "12abc"
  // is 12, and a value too big for 64 bits becomes the maximum instead of wrapping.
  struct Case {
    std::u16string Text;
    UINTN Value;
  } Cases[] = {
      {u"0x10", 16},
      {u"10", 10},
      {u"0X1f", 31},
      {u" 0x10", 16},
      {u"\t0x10", 0},
      {u"x10", 0},
      {u"", 0},
      {u"12abc", 12},
      {u"abc", 0},
      {u"00010", 10},
      {u"99999999999999999999", ~UINTN{0}},
      {u"0xFFFFFFFFFFFFFFFFF", ~UINTN{0}},
      {u" 1 ", 1},
      {u" 2", 2},
      {u"0x", 0},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(ParseNumber(C.Text.c_str()), C.Value) << Narrow(C.Text.c_str());
    // Byte 0 is a guard and the value goes to bytes 1 to 8, an address with no alignment promise,
    // which is why it is read back with memcpy. A store of fewer than eight bytes would leave some
    // 0xAA in the result.
    uint8_t Unaligned[9] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    ParseNumber64(C.Text.c_str(), Unaligned + 1);
    UINT64 Stored;
    std::memcpy(&Stored, Unaligned + 1, 8);
    EXPECT_EQ(Stored, C.Value) << "ParseNumber64 differs for " << Narrow(C.Text.c_str());
    EXPECT_EQ(Unaligned[0], 0xAA);
  }
}

TEST_F(NodeModelTest, ParseNumberGivesZeroForAnOverLongText) {
  // 1000001 digits would overflow and give the maximum if they were evaluated, so a result of 0
  // shows that the length itself is refused. The next step turns the same text into "0x777..." to
  // check the hexadecimal path.
  std::u16string Long(1000001, u'7');
  EXPECT_EQ(ParseNumber(Long.c_str()), 0u);
  Long[1] = u'x';
  Long[0] = u'0';
  EXPECT_EQ(ParseNumber(Long.c_str()), 0u);
  // Starts at 1 so that the final 0 must have been written by ParseNumber64.
  UINT64 Value = 1;
  ParseNumber64(Long.c_str(), &Value);
  EXPECT_EQ(Value, 0u);
}

TEST_F(NodeModelTest, NewNodeSetsTheHeaderAndZeroFills) {
  // A length of 3 can't hold the 4-byte header, and the count below shows it is refused before the
  // pool is asked.
  EXPECT_EQ(NewNode(1, 1, 3), nullptr);
  EXPECT_EQ(SimPoolAllocationCount(), 0u);
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(0x7F, 0xFF, 4);
  ASSERT_NE(Node, nullptr);
  EXPECT_EQ(HexText(Bytes(reinterpret_cast<uint8_t*>(Node), reinterpret_cast<uint8_t*>(Node) + 4)), "7F FF 04 00");
  DriverBootServices->FreePool(Node);
  // 0x1234 needs both length bytes, low byte first, whereas the length 4 above leaves the high
  // byte 0.
  Node = NewNode(3, 10, 0x1234);
  ASSERT_NE(Node, nullptr);
  const auto* Raw = reinterpret_cast<uint8_t*>(Node);
  EXPECT_EQ(NodeLength(Node), 0x1234);
  EXPECT_TRUE(std::all_of(Raw + 4, Raw + 0x1234, [](uint8_t B) { return B == 0; }));
  DriverBootServices->FreePool(Node);
  // The 1 counts from this call: two nodes have already been allocated in this test.
  SimPoolFailAllocation(1);
  EXPECT_EQ(NewNode(1, 1, 6), nullptr);
}

TEST_F(NodeModelTest, GenericParsersBuildAnyNode) {
  // Path takes type and subtype as parameters, while the other keywords fix the type. Numbers keep
  // their low byte, so 0x104 becomes type 4. An odd last digit is dropped ("123" gives the single
  // byte 12), and one bad digit zeroes the data but keeps its size: "12G4" still gives two bytes,
  // so length 6.
  struct Case {
    const char* Keyword;
    const char* Params;
    const char* Expected;
  } Cases[] = {
      {"HardwarePath", "0x5,0011", "01 05 06 00 00 11"},
      {"Path", "1,1,0100", "01 01 06 00 01 00"},
      {"Msg", "0x1", "03 01 04 00"},
      {"Msg", "0x1,123", "03 01 05 00 12"},
      {"Msg", "0x1,12G4", "03 01 06 00 00 00"},
      {"Path", "0x104,1", "04 01 04 00"},
      {"Path", "0x7F,0xFF", "7F FF 04 00"},
      {"AcpiPath", "0x201,aBcD", "02 01 06 00 AB CD"},
      {"MediaPath", "4,", "04 04 04 00"},
      {"BbsPath", ",ff", "05 00 05 00 FF"},
  };
  for (const Case& C : Cases) {
    std::optional<Bytes> Node = Parse(C.Keyword, C.Params);
    ASSERT_TRUE(Node.has_value()) << C.Keyword << "(" << C.Params << ")";
    EXPECT_EQ(HexText(*Node), C.Expected) << C.Keyword << "(" << C.Params << ")";
  }
}

TEST_F(NodeModelTest, GenericNodeBeyondTheLengthFieldIsRefused) {
  // 65531 data bytes plus the 4-byte header make 65535, the most a 16-bit length can hold. Two
  // more digits would need 65536.
  const std::u16string Largest = u"1," + std::u16string(2 * 65531, u'a');
  std::optional<Bytes> Node = ParseWith("HardwarePath", Largest);
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(Node->size(), 65535u);
  EXPECT_EQ((*Node)[65534], 0xAA);
  EXPECT_FALSE(ParseWith("HardwarePath", Largest + u"aa").has_value());
  EXPECT_EQ(SimPoolLiveBlocks(), 0u);
}

TEST_F(NodeModelTest, GenericParsersReturnNullWhenThePoolIsEmpty) {
  SimPoolFailEvery(true);
  EXPECT_FALSE(Parse("Msg", "1,00").has_value());
}

TEST_F(NodeModelTest, GenericFormReadsBackToTheSameBytes) {
  const char* Nodes[] = {
      "01 01 05 00 07",  // HardwarePath(0x1,07)
      "03 0A 04 00",     // no data
      "05 01 07 00 00 FF 10",
      "09 02 06 00 AB CD",  // a type without a generic keyword
      "7F FF 04 00",
  };
  for (const char* Hex : Nodes) {
    const Bytes Node = HexBytes(Hex);
    TextBuffer Buffer{};
    AppendGenericNode(&Buffer, reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Node.data()));
    ASSERT_NE(Buffer.Text, nullptr);
    // The text is copied out before the buffer is freed, because the checks below still use it.
    const std::string Text = Narrow(Buffer.Text);
    DriverBootServices->FreePool(Buffer.Text);
    EXPECT_EQ(Text, GenericForm(Node));
    std::optional<Bytes> Back = ParseNodeText(Text);
    ASSERT_TRUE(Back.has_value()) << Text;
    EXPECT_EQ(HexText(*Back), HexText(Node)) << Text;
  }
  // The loop compares with the GenericForm helper; this literal pins the written form
  // independently of it.
  const Bytes Example = HexBytes("01 01 05 00 07");
  TextBuffer Buffer{};
  AppendGenericNode(&Buffer, reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Example.data()));
  EXPECT_EQ(Narrow(Buffer.Text), "HardwarePath(0x1,07)");
  DriverBootServices->FreePool(Buffer.Text);
}

TEST_F(NodeModelTest, EndInstanceIsACommaWhateverTheFlags) {
  // Bit 0 drives DisplayOnly and bit 1 AllowShortcuts, so 0 to 3 covers the four combinations.
  for (int Flags = 0; Flags < 4; ++Flags) {
    EXPECT_EQ(FormatNode(HexBytes("7F 01 04 00"), Flags & 1, Flags & 2), ",");
  }
  // Data after the header changes nothing.
  EXPECT_EQ(FormatNode(HexBytes("7F 01 06 00 12 34")), ",");
}

TEST_F(NodeModelTest, NodeStringLengthsStopAtTheNodeEnd) {
  const Bytes Node = HexBytes("04 04 0A 00 41 00 42 00 00 00");
  const auto* Header = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Node.data());
  // Both calls start at the same byte: as 16-bit characters it holds 41 00, 42 00 and a
  // terminator, but as single bytes the 00 after 41 already ends the string.
  EXPECT_EQ(NodeUcs2Length(Header, 4), 2u);
  EXPECT_EQ(NodeAsciiLength(Header, 4), 1u);
  const Bytes Unterminated = HexBytes("04 04 09 00 41 00 42 00 00");
  const auto* Cut = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Unterminated.data());
  EXPECT_EQ(NodeUcs2Length(Cut, 4), NoTerminator);  // the last NUL byte is only half a character
  // Offset 9 equals the node's length, so there is no byte left to search.
  EXPECT_EQ(NodeAsciiLength(Cut, 9), NoTerminator);
}

// The table orders every caller relies on, written out in full.
constexpr const char* ExpectedKeywords =
    "Path HardwarePath Pci PcCard MemoryMapped VenHw Ctrl BMC AcpiPath Acpi PciRoot PcieRoot Floppy Keyboard Serial "
    "ParallelPort AcpiEx AcpiExp AcpiAdr Msg Ata Scsi Fibre FibreEx I1394 USB I2O Infiniband VenMsg VenPcAnsi "
    "VenVt100 VenVt100Plus VenUtf8 UartFlowCtrl SAS SasEx NVMe UFS SD eMMC DebugPort MAC IPv4 IPv6 Uart UsbClass "
    "UsbAudio UsbCDCControl UsbHID UsbImage UsbPrinter UsbMassStorage UsbHub UsbCDCData UsbSmartCard UsbVideo "
    "UsbDiagnostic UsbWireless UsbDeviceFirmwareUpdate UsbIrdaBridge UsbTestAndMeasurement UsbWwid Unit iSCSI Vlan "
    "Dns Uri Bluetooth Wi-Fi BluetoothLE MediaPath HD CDROM VenMedia Media Fv FvFile Offset RamDisk VirtualDisk "
    "VirtualCD PersistentVirtualDisk PersistentVirtualCD BbsPath BBS Sata";
// Decimal Type,SubType pairs in row order, which differs from the keyword order above; 127,1 is
// the 7F 01 node that formats as a comma.
constexpr const char* ExpectedPairs =
    "1,1 1,2 1,3 1,4 1,5 1,6 2,1 2,2 2,3 3,1 3,2 3,3 3,21 3,22 3,23 3,25 3,26 3,29 3,4 3,5 3,16 3,17 3,15 3,18 3,6 "
    "3,11 3,12 3,13 3,9 3,14 3,10 3,19 3,20 3,31 3,24 3,27 3,28 3,30 4,1 4,2 4,3 4,5 4,4 4,7 4,6 4,8 4,9 5,1 127,1";

TEST(NodeTables, KeywordsAndPairsStandInTheirFixedOrderOnce) {
  std::istringstream Keywords(ExpectedKeywords);
  std::string Keyword;
  size_t Row = 0;
  std::set<std::u16string> Seen;
  while (Keywords >> Keyword) {
    // An assertion that ends the test, since at NodeParserCount the row is the closing one with a
    // null keyword. A table with too few rows stops here; one with too many fails the count
    // comparison after the loop.
    ASSERT_LT(Row, NodeParserCount);
    ASSERT_NE(NodeParserTable[Row].Keyword, nullptr);
    EXPECT_EQ(Narrow(NodeParserTable[Row].Keyword), Keyword) << "row " << Row + 1;
    EXPECT_NE(NodeParserTable[Row].Parser, nullptr) << Keyword;
    EXPECT_TRUE(Seen.insert(NodeParserTable[Row].Keyword).second) << Keyword << " occurs twice";
    ++Row;
  }
  EXPECT_EQ(Row, NodeParserCount);
  EXPECT_EQ(NodeParserTable[NodeParserCount].Keyword, nullptr);
  EXPECT_EQ(NodeParserTable[NodeParserCount].Parser, nullptr);

  std::istringstream Pairs(ExpectedPairs);
  std::string Pair;
  std::set<std::pair<int, int>> SeenPairs;
  Row = 0;
  while (Pairs >> Pair) {
    ASSERT_LT(Row, NodeFormatterCount);
    const int Type = std::stoi(Pair.substr(0, Pair.find(',')));
    const int SubType = std::stoi(Pair.substr(Pair.find(',') + 1));
    EXPECT_EQ(NodeFormatterTable[Row].Type, Type) << "row " << Row + 1;
    EXPECT_EQ(NodeFormatterTable[Row].SubType, SubType) << "row " << Row + 1;
    EXPECT_NE(NodeFormatterTable[Row].Formatter, nullptr) << Pair;
    EXPECT_TRUE(SeenPairs.insert({Type, SubType}).second) << Pair << " occurs twice";
    ++Row;
  }
  EXPECT_EQ(Row, NodeFormatterCount);
  // The closing row sits at index NodeFormatterCount, so the array holds one row more than its
  // count.
  const NodeFormatterRow& Last = NodeFormatterTable[NodeFormatterCount];
  EXPECT_TRUE(Last.Type == 0 && Last.SubType == 0 && Last.Formatter == nullptr);
}

TEST(NodeTables, EveryTypeHasItsGenericKeyword) {
  const char* Expected[] = {"HardwarePath", "AcpiPath", "Msg", "MediaPath", "BbsPath"};
  // Expected is indexed by the table's own count, so a new row there needs its keyword added here.
  // Types run from 1 without gaps, which ties a row's position to its type.
  for (size_t Index = 0; Index < NodeTypeNameCount; ++Index) {
    EXPECT_EQ(NodeTypeNames[Index].Type, Index + 1);
    EXPECT_EQ(Narrow(NodeTypeNames[Index].Keyword), Expected[Index]);
    // The generic keyword must also be known to the parser table, or text written with it could
    // not be read back.
    EXPECT_NE(FindParser(Expected[Index]), nullptr);
  }
  EXPECT_EQ(NodeTypeNames[NodeTypeNameCount].Type, 0);
  EXPECT_EQ(NodeTypeNames[NodeTypeNameCount].Keyword, nullptr);
}
}  // namespace
