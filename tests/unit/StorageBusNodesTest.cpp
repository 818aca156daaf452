// Storage and bus messaging nodes: text to bytes, bytes to text, round trips, the
// texts that do not survive a round trip, and formatting at every Length.
#include "NodeTestSupport.h"

namespace {
using StorageBusNodesTest = PoolTest;

struct TextToBytes {
  const char* Text;
  const char* Bytes;
};

TEST_F(StorageBusNodesTest, ParsersBuildTheirNodes) {
  const TextToBytes Cases[] = {
      {"Ata(Primary,Master,0x0)", "03 01 08 00 00 00 0000"},
      {"Ata(Secondary,Slave,0x3)", "03 01 08 00 01 01 0300"},
      {"Ata(2,0,0)", "03 01 08 00 02 00 0000"},
      {"Ata(0x3)", "03 01 08 00 03 00 0000"},                   // the display form: channel 3
      {"Ata(primary,SLAVE,0x1234)", "03 01 08 00 00 00 3412"},  // keywords are case-sensitive
      {"Ata(0x101,0x1,0x12345)", "03 01 08 00 01 01 4523"},
      {"Scsi(0x1,0x2)", "03 02 08 00 0100 0200"},
      {"Scsi(0x12345,1)", "03 02 08 00 4523 0100"},
      {"Scsi()", "03 02 08 00 0000 0000"},
      {"Fibre(0x1,0x2)", "03 03 18 00 00000000 0100000000000000 0200000000000000"},
      {"Fibre(0x0102030405060708,99999999999999999999)", "03 03 18 00 00000000 0807060504030201 FFFFFFFFFFFFFFFF"},
      {"FibreEx(0x1,0x2)", "03 15 18 00 00000000 0000000000000001 0000000000000002"},
      {"FibreEx(0x0102030405060708,10)", "03 15 18 00 00000000 0102030405060708 000000000000000A"},
      {"I1394(10)", "03 04 10 00 00000000 1000000000000000"},
      {"I1394(0xABCDEF)", "03 04 10 00 00000000 EFCDAB0000000000"},
      {"I2O(0x12345678)", "03 06 08 00 78563412"},
      {"I2O(0x123456789)", "03 06 08 00 89674523"},
      {"Infiniband(0x1,12345678-9ABC-DEF0-1234-56789ABCDEF0,0x2,0x3,0x4)",
       "03 09 30 00 01000000 78563412BC9AF0DE123456789ABCDEF0 0200000000000000 0300000000000000 0400000000000000"},
      {"Infiniband(0x1,NotAGuid,0x2,0x3,0x4)",
       "03 09 30 00 01000000 00000000000000000000000000000000 0200000000000000 0300000000000000 0400000000000000"},
      {"Unit(0x1FF)", "03 11 05 00 FF"},
      {"Sata(0x1,,0x0)", "03 12 0A 00 0100 FFFF 0000"},
      {"Sata(0x1, ,0x0)", "03 12 0A 00 0100 0000 0000"},  // a blank is no empty parameter
      {"Sata(0x1,0x2,0x3)", "03 12 0A 00 0100 0200 0300"},
      {"Sata()", "03 12 0A 00 0000 FFFF 0000"},
      {"SasEx(0x1,0x2,0x3,NoTopology,0,0,0)", "03 16 18 00 0000000000000001 0000000000000002 0000 0300"},
      {"SasEx(0x0102030405060708,0x10,0x5,SATA,External,Expanded,2)",
       "03 16 18 00 0102030405060708 0000000000000010 7201 0500"},
      {"SasEx(0x1,0x2,0x3,SAS,Internal,Direct,0)", "03 16 18 00 0000000000000001 0000000000000002 0100 0300"},
      {"SasEx(0x1,0x2,0x3,0x82)", "03 16 18 00 0000000000000001 0000000000000002 8200 0300"},
      // NoTopology and a number ignore location, connection and bay; keywords are case-sensitive
      {"SasEx(0x1,0x2,0x3,NoTopology,External,Expanded,5)", "03 16 18 00 0000000000000001 0000000000000002 0000 0300"},
      {"SasEx(0x1,0x2,0x3,0x82,External,Expanded,5)", "03 16 18 00 0000000000000001 0000000000000002 8200 0300"},
      {"SasEx(0x1,0x2,0x3,sata,External,Expanded,5)", "03 16 18 00 0000000000000001 0000000000000002 0000 0300"},
      // numeric location keeps bit 0, numeric connection bits 0-1; bay 0x100 keeps 0xFF
      {"SasEx(0x1,0x2,0x3,SATA,0x3,0x7,0x0)", "03 16 18 00 0000000000000001 0000000000000002 F100 0300"},
      {"SasEx(0x1,0x2,0x3,SAS,external,Expanded,0x100)", "03 16 18 00 0000000000000001 0000000000000002 42FF 0300"},
      {"NVMe(0x1,01-02-03-04-05-06-07-08)", "03 17 10 00 01000000 0807060504030201"},
      {"NVMe(0x1,01-02)", "03 17 10 00 01000000 0000000000000201"},
      // each group is hexadecimal with or without 0x and keeps its low byte; a ninth is ignored
      {"NVMe(0x1,0x1FF-AB-1-2-3-4-5-6-7)", "03 17 10 00 01000000 06 05 04 03 02 01 AB FF"},
      {"NVMe(0x1)", "03 17 10 00 01000000 0000000000000000"},
      // an 'x' after no zero gives 0, "0x" alone 0, digits stop at the first non-digit
      {"NVMe(0x1,x5-0x-1G)", "03 17 10 00 01000000 00 00 00 00 00 01 00 00"},
      {"UFS(0x100,1)", "03 19 06 00 00 01"},
      {"SD(0x2)", "03 1A 05 00 02"},
      {"eMMC(0x3)", "03 1D 05 00 03"},
  };
  for (const TextToBytes& C : Cases) {
    const std::optional<Bytes> Node = ParseNodeText(C.Text);
    ASSERT_TRUE(Node.has_value()) << C.Text;
    EXPECT_EQ(HexText(*Node), HexText(HexBytes(C.Bytes))) << C.Text;
  }
}

struct BytesToText {
  const char* Bytes;
  bool DisplayOnly;
  const char* Text;
};

TEST_F(StorageBusNodesTest, FormattersWriteTheirNodes) {
  const BytesToText Cases[] = {
      {"03 01 08 00 01 01 0300", false, "Ata(Secondary,Slave,0x3)"},
      {"03 01 08 00 01 01 0300", true, "Ata(0x3)"},
      {"03 01 08 00 02 07 0000", false, "Ata(Primary,Master,0x0)"},  // only 1 is Secondary or Slave
      {"03 02 08 00 FFFF 0200", false, "Scsi(0xFFFF,0x2)"},
      {"03 03 18 00 00000000 0807060504030201 FFFFFFFFFFFFFFFF", false, "Fibre(0x102030405060708,0xFFFFFFFFFFFFFFFF)"},
      {"03 15 18 00 00000000 0000000000000001 00000000000000AB", false,
       "FibreEx(0x0000000000000001,0x00000000000000AB)"},
      {"03 04 10 00 00000000 EFCDAB0000000000", false, "I1394(0000000000ABCDEF)"},
      {"03 06 08 00 78563412", false, "I2O(0x12345678)"},
      {"03 09 30 00 01000000 78563412BC9AF0DE123456789ABCDEF0 0200000000000000 0300000000000000 0400000000000000",
       false, "Infiniband(0x1,12345678-9ABC-DEF0-1234-56789ABCDEF0,0x2,0x3,0x4)"},
      {"03 11 05 00 FF", false, "Unit(0xFF)"},
      {"03 12 0A 00 0100 FFFF 0000", false, "Sata(0x1,0xFFFF,0x0)"},
      {"03 16 18 00 0000000000000001 0000000000000002 0000 0300", false,
       "SasEx(0x0000000000000001,0x0000000000000002,0x3,NoTopology,0,0,0)"},
      // kind 0 with bits 4-6 set is still no topology
      {"03 16 18 00 0000000000000001 0000000000000002 7000 0300", false,
       "SasEx(0x0000000000000001,0x0000000000000002,0x3,NoTopology,0,0,0)"},
      {"03 16 18 00 0000000000000001 0000000000000002 0300 0300", false,
       "SasEx(0x0000000000000001,0x0000000000000002,0x3,0x3,0,0,0)"},
      {"03 16 18 00 0000000000000001 0000000000000002 8200 0300", false,
       "SasEx(0x0000000000000001,0x0000000000000002,0x3,0x82,0,0,0)"},
      {"03 16 18 00 0102030405060708 0000000000000010 7201 0500", false,
       "SasEx(0x0102030405060708,0x0000000000000010,0x5,SATA,External,Expanded,0x2)"},
      {"03 16 18 00 0000000000000001 0000000000000002 0100 0300", false,
       "SasEx(0x0000000000000001,0x0000000000000002,0x3,SAS,Internal,Direct,0)"},
      {"03 17 10 00 01000000 0605040302 01 AB FF", false, "NVMe(0x1,FF-AB-01-02-03-04-05-06)"},
      {"03 19 06 00 00 01", false, "UFS(0x0,0x1)"},
      {"03 1A 05 00 02", false, "SD(0x2)"},
      {"03 1D 05 00 03", false, "eMMC(0x3)"},
  };
  for (const BytesToText& C : Cases) {
    EXPECT_EQ(FormatNode(HexBytes(C.Bytes), C.DisplayOnly), C.Text) << C.Bytes;
  }
}

// Each canonical text reads to a node that is written back as the same text, whatever
// the flags (only ATA's display form differs, below).
TEST_F(StorageBusNodesTest, CanonicalTextsRoundTrip) {
  const char* const Texts[] = {
      "Ata(Primary,Master,0x0)",
      "Ata(Secondary,Slave,0x1F)",
      "Scsi(0x1,0x2)",
      "Fibre(0x1,0x2)",
      "Fibre(0xFFFFFFFFFFFFFFFF,0x0)",
      "FibreEx(0x0102030405060708,0x0000000000000002)",
      "I1394(0000000000ABCDEF)",
      "I2O(0x12345678)",
      "Infiniband(0x1,12345678-9ABC-DEF0-1234-56789ABCDEF0,0x2,0x3,0x4)",
      "Unit(0x7)",
      "Sata(0x1,0xFFFF,0x0)",
      "Sata(0x1,0x2,0x3)",
      "SasEx(0x0000000000000001,0x0000000000000002,0x3,NoTopology,0,0,0)",
      "SasEx(0x0102030405060708,0x0000000000000010,0x5,SATA,External,Expanded,0x2)",
      "SasEx(0x0102030405060708,0x0000000000000010,0x5,SAS,Internal,Direct,0)",
      "SasEx(0x0000000000000001,0x0000000000000002,0x3,0x82,0,0,0)",
      "SasEx(0x0000000000000001,0x0000000000000002,0x3,0x3,0,0,0)",
      "NVMe(0x1,01-02-03-04-05-06-07-08)",
      "UFS(0x1,0x2)",
      "SD(0x2)",
      "eMMC(0x3)",
  };
  for (const char* Text : Texts) {
    const std::optional<Bytes> Node = ParseNodeText(Text);
    ASSERT_TRUE(Node.has_value()) << Text;
    const bool IsAta = (*Node)[1] == 1;
    for (int Flags = 0; Flags < 4; ++Flags) {
      if (IsAta && (Flags & 1) != 0) continue;
      EXPECT_EQ(FormatNode(*Node, (Flags & 1) != 0, (Flags & 2) != 0), Text) << "flags " << Flags;
    }
  }
}

// Texts that read fine but are written back differently.
TEST_F(StorageBusNodesTest, TextsThatDoNotRoundTrip) {
  struct Case {
    const char* Text;
    bool DisplayOnly;
    const char* Written;
  } Cases[] = {
      {"Ata(Secondary,Slave,0x3)", true, "Ata(0x3)"},
      // the display form reads back as channel 3, drive 0, unit 0: another node
      {"Ata(0x3)", false, "Ata(Primary,Master,0x0)"},
      {"Ata(2,0,0)", false, "Ata(Primary,Master,0x0)"},
      {"Scsi(1,2)", false, "Scsi(0x1,0x2)"},
      {"FibreEx(0x1,0x2)", false, "FibreEx(0x0000000000000001,0x0000000000000002)"},
      {"I1394(10)", false, "I1394(0000000000000010)"},
      {"Sata(0x1,,0x0)", false, "Sata(0x1,0xFFFF,0x0)"},
      {"NVMe(0x1,01-02)", false, "NVMe(0x1,01-02-00-00-00-00-00-00)"},
      {"NVMe(0x1,a-b-c-d-e-f-10-11)", false, "NVMe(0x1,0A-0B-0C-0D-0E-0F-10-11)"},
      {"UFS(0x100,1)", false, "UFS(0x0,0x1)"},
      {"SasEx(0x1,0x2,0x3,0x70)", false, "SasEx(0x0000000000000001,0x0000000000000002,0x3,NoTopology,0,0,0)"},
      {"SasEx(0x1,0x2,0x3,SAS,Internal,Direct,0x101)", false,
       "SasEx(0x0000000000000001,0x0000000000000002,0x3,SAS,Internal,Direct,0x1)"},
  };
  for (const Case& C : Cases) {
    const std::optional<Bytes> Node = ParseNodeText(C.Text);
    ASSERT_TRUE(Node.has_value()) << C.Text;
    EXPECT_EQ(FormatNode(*Node, C.DisplayOnly), C.Written) << C.Text;
  }
}

TEST_F(StorageBusNodesTest, ParsersReturnNullWhenThePoolIsEmpty) {
  for (const char* Keyword : {"Ata", "Scsi", "Fibre", "FibreEx", "I1394", "I2O", "Infiniband", "Unit", "Sata", "SasEx",
                              "NVMe", "UFS", "SD", "eMMC"}) {
    SimPoolFailAllocation(1);
    EXPECT_FALSE(Parse(Keyword, "0x1,0x2,0x3,SAS,External,Expanded,0x4").has_value()) << Keyword;
    SimPoolFailAllocation(0);
  }
}

// Every node kind cut to every Length from 4 to a few bytes beyond its layout, from an
// exactly-sized block: below the layout it comes out in the generic form, and nothing
// is read outside the node (the sanitize preset checks that).
TEST_F(StorageBusNodesTest, FormattersReadOnlyInsideTheNode) {
  const char* const Texts[] = {
      "Ata(Secondary,Slave,0x3)",
      "Scsi(0x1,0x2)",
      "Fibre(0x1,0x2)",
      "FibreEx(0x1,0x2)",
      "I1394(ABCDEF)",
      "I2O(0x12345678)",
      "Infiniband(0x1,12345678-9ABC-DEF0-1234-56789ABCDEF0,0x2,0x3,0x4)",
      "Unit(0x7)",
      "Sata(0x1,,0x3)",
      "SasEx(0x1,0x2,0x3,SATA,External,Expanded,2)",
      "NVMe(0x1,01-02-03-04-05-06-07-08)",
      "UFS(0x1,0x2)",
      "SD(0x2)",
      "eMMC(0x3)",
  };
  for (const char* Text : Texts) {
    SCOPED_TRACE(Text);
    const std::optional<Bytes> Node = ParseNodeText(Text);
    ASSERT_TRUE(Node.has_value());
    FormatAtEveryLength(*Node, Node->size(), Node->size() + 3);
  }
  // The example of a short node: 5 bytes of an ATA node.
  EXPECT_EQ(FormatNode(HexBytes("03 01 05 00 07")), "Msg(0x1,07)");
}

// Inside a path a node may start at any address: its multi-byte fields and the port GID
// are read byte by byte (the sanitize preset flags a misaligned read).
TEST_F(StorageBusNodesTest, NodesAtAnOddAddress) {
  for (const char* Text : {"Fibre(0x1,0x2)", "I1394(0000000000ABCDEF)", "Scsi(0x1,0x2)", "Sata(0x1,0xFFFF,0x0)",
                           "Infiniband(0x1,12345678-9ABC-DEF0-1234-56789ABCDEF0,0x2,0x3,0x4)",
                           "SasEx(0x0102030405060708,0x0000000000000010,0x5,SATA,External,Expanded,0x2)"}) {
    const std::optional<Bytes> Node = ParseNodeText(Text);
    ASSERT_TRUE(Node.has_value()) << Text;
    EXPECT_EQ(FormatNodeAtOddAddress(*Node), Text);
  }
}
}  // namespace
