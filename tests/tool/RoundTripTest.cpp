// Round trip over a corpus covering every node kind: for each binary path, the text
// decode writes (DisplayOnly off) encodes back to the same bytes, with shortcuts on and
// off. The nodes come from the shared node corpus (every keyword), from whole boot
// paths written here, and from nodes too short for their layout (the generic form).
// The cases where the text does not carry the node are pinned as such below.
#include <fstream>
#include <set>

#include "ToolTestSupport.h"

namespace devpath_test {
namespace {

class RoundTripTest : public PoolTest {};

std::vector<std::string> CorpusNodeTexts() {
  std::ifstream File(NODE_CORPUS_PATH);
  EXPECT_TRUE(File.good()) << NODE_CORPUS_PATH;
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(File, Line);) {
    if (!Line.empty() && Line[0] != '#') Lines.push_back(Line);
  }
  return Lines;
}

// Whole paths, each written the way decode writes it.
const char* const PathTexts[] = {
    "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/"
    "HD(1,GPT,12345678-9ABC-DEF0-1122-334455667788,0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI",
    "PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,01-02-03-04-05-06-07-08)/HD(2,MBR,0x00001234,0x800,0x1000)",
    "PciRoot(0x0)/Pci(0x2,0x0)/MAC(525400123456,0x1)/IPv4(192.168.0.1,TCP,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)/"
    "Uri(http://example.com/a/b(c))",
    "PciRoot(0x0)/Pci(0x14,0x0)/USB(0x1,0x0)/USB(0x2,0x0)/UsbMassStorage(0x781,0x5581,0x6,0x50)/CDROM(0x0,0x10,0x20)",
    "PcieRoot(0x1)/Pci(0x0,0x0)/Pci(0x0,0x0)/Scsi(0x0,0x0)/HD(1,MBR,0x0000ABCD,0x3F,0x10000)",
    "PciRoot(0x0)/Pci(0x1F,0x0)/Serial(0x1)/Uart(9600,7,E,1.5)/VenVt100Plus(),"
    "PciRoot(0x0)/Pci(0x2,0x0)/AcpiAdr(0x80010100)",
    "Fv(12345678-9ABC-DEF0-1122-334455667788)/FvFile(5A6B7C8D-1E2F-4A3B-9C4D-5E6F708192A3)",
    "MemoryMapped(0xB,0xE0000000,0xEFFFFFFF)/VirtualDisk(0x1000,0x1FFF,0)",
    "BBS(CDROM,Optical drive,0x1),BBS(0x9,,0x0)",
    "HardwarePath(0x9,00FF)/AcpiPath(0x9,)/Msg(0x7,01)/MediaPath(0xA,0102)/BbsPath(0x2,)/Path(0x7F,0x2,)/"
    "Path(0x6,0x1,AB)",
    "\\EFI\\Microsoft\\Boot\\bootmgfw.efi",
    "A//B",
    "A,/B",
    ",",
    "",
};

// Walks a well-formed binary path, collecting each node's (Type, SubType).
void CollectKinds(const Bytes& Path, std::set<std::pair<int, int>>& Kinds) {
  for (size_t Offset = 0; Offset + 4 <= Path.size();) {
    Kinds.insert({Path[Offset], Path[Offset + 1]});
    const size_t Length = Path[Offset + 2] | (Path[Offset + 3] << 8);
    if (Length < 4) return;
    Offset += Length;
  }
}

// Decodes Path and encodes the text back; the bytes must be the same.
void ExpectRoundTrip(const Bytes& Path, const std::string& Label) {
  for (const bool Shortcuts : {true, false}) {
    const devpath::DecodeResult Text = devpath::DecodePath(Path, false, Shortcuts);
    ASSERT_TRUE(Text.Ok) << Label << ": " << Text.Error;
    const devpath::EncodeResult Back = devpath::EncodePath(Text.Text);
    ASSERT_TRUE(Back.Ok) << Label << " -> " << Utf8(Text.Text) << ": " << Back.Error;
    EXPECT_EQ(devpath::HexOf(Back.Path), devpath::HexOf(Path))
        << Label << " -> " << Utf8(Text.Text) << (Shortcuts ? "" : " (no shortcuts)");
  }
}

TEST_F(RoundTripTest, EveryCorpusPathRoundTripsAndEveryNodeKindIsCovered) {
  const std::vector<std::string> Nodes = CorpusNodeTexts();
  std::vector<std::string> Texts(Nodes.begin(), Nodes.end());
  Texts.insert(Texts.end(), std::begin(PathTexts), std::end(PathTexts));
  // Every corpus node in one path, and every one as its own instance.
  std::string Slashed, Instances;
  for (const std::string& Node : Nodes) {
    Slashed += (Slashed.empty() ? "" : "/") + Node;
    Instances += (Instances.empty() ? "" : ",") + Node;
  }
  Texts.push_back(Slashed);
  Texts.push_back(Instances);

  std::set<std::pair<int, int>> Kinds;
  for (const std::string& Text : Texts) {
    const devpath::EncodeResult Path = devpath::EncodePath(Ucs2(Text));
    ASSERT_TRUE(Path.Ok) << Text << ": " << Path.Error;
    CollectKinds(Path.Path, Kinds);
    ExpectRoundTrip(Path.Path, Text);
  }
  for (const NodeFormatterRow* Row = NodeFormatterTable; Row->Formatter != nullptr; ++Row) {
    EXPECT_EQ(Kinds.count({Row->Type, Row->SubType}), 1u)
        << "no corpus node of kind " << int(Row->Type) << "," << int(Row->SubType);
  }
  EXPECT_EQ(Kinds.count({0x7F, 0x02}), 1u);  // a node without a formatter row
}

// Whole paths come back as the same text.
TEST_F(RoundTripTest, PathsDecodeToTheTextTheyCameFrom) {
  for (const char* Text : PathTexts) {
    const devpath::EncodeResult Path = devpath::EncodePath(Ucs2(Text));
    ASSERT_TRUE(Path.Ok) << Text << ": " << Path.Error;
    EXPECT_EQ(DecodeToText(Path.Path), Text);
  }
}

// A node too short for its layout is written in the generic form, which reads back
// through the generic parsers: every kind at Length 4 and 5.
TEST_F(RoundTripTest, ShortNodesOfEveryKindRoundTrip) {
  for (const NodeFormatterRow* Row = NodeFormatterTable; Row->Formatter != nullptr; ++Row) {
    if (Row->Type == END_DEVICE_PATH_TYPE) continue;  // its text is the separator
    for (const Bytes& Node : {Bytes{Row->Type, Row->SubType, 4, 0}, Bytes{Row->Type, Row->SubType, 5, 0, 0xAB}}) {
      if (Row->Type == MESSAGING_DEVICE_PATH && Row->SubType == 31 && Node.size() == 5) continue;  // Dns(), below
      Bytes Path = Node;
      Path.insert(Path.end(), {0x7F, 0xFF, 4, 0});
      ExpectRoundTrip(Path, devpath::HexOf(Node));
    }
  }
}

struct NonRoundTrip {
  const char* Hex;      // the binary path
  const char* Text;     // what decode writes for it
  const char* BackHex;  // what that text encodes to (nullptr when it does not encode)
  const char* Why;
};

// Nodes whose text does not carry them whole. The library's own (per node) and the
// path text's (file path texts that hold separators or parentheses; an empty file path
// on its own; an end-of-instance node with data).
TEST_F(RoundTripTest, DocumentedNonRoundTrips) {
  const NonRoundTrip Rows[] = {
      {"030e1300 00000000 0000000000000000 000101 7fff0400", "Uart(DEFAULT,DEFAULT,N,1)",
       "030e1300 00000000 00c2010000000000 080101 7fff0400", "DEFAULT reads as 115200 baud and 8 data bits"},
      {"030a1800 9d9a49372f54894ca02635da142094e4 06000000 7fff0400", "UartFlowCtrl(XonXoff)",
       "030a1800 9d9a49372f54894ca02635da142094e4 02000000 7fff0400", "only bits 0-1 of the flow control map count"},
      {"03180700 612c62 7fff0400", "Uri(a,b)", "03180500 61 7fff0400", "the URI parser stops at a comma"},
      {"031f0500 00 7fff0400", "Dns()", nullptr, "a DNS node without an entry"},
      {"030c1b00 c0a80002 c0a80001 0100 0200 0600 00 00000000 00000000 7fff0400",
       "IPv4(192.168.0.1,TCP,DHCP,192.168.0.2,0.0.0.0,0.0.0.0)",
       "030c1b00 c0a80002 c0a80001 0000 0000 0600 00 00000000 00000000 7fff0400", "the ports are not written"},
      {"03101000 0300 0100 0200 4100 2c00 4200 7fff0400", "UsbWwid(0x1,0x2,0x3,\"A,B\")",
       "03100e00 0300 0100 0200 2200 4100 7fff0400", "a comma in the serial number ends the parameter"},
      {"04040c00 61002f00 62000000 7fff0400", "a/b", "04040800 61000000 04040800 62000000 7fff0400",
       "a '/' in a file path separates nodes"},
      {"04040c00 61002c00 62000000 7fff0400", "a,b", "04040800 61000000 7f010400 04040800 62000000 7fff0400",
       "a ',' in a file path separates instances"},
      {"04041600 50006300 69002800 30002c00 30002900 0000 7fff0400", "Pci(0,0)", "01010600 0000 7fff0400",
       "a file path that looks like a node is one"},
      {"04040e00 61002800 62002900 0000 7fff0400", "a(b)", nullptr, "a file path with parentheses"},
      {"04040600 0000 7fff0400", "", "7fff0400", "an empty file path alone is an empty text"},
      {"04040a00 41000000 4200 7fff0400", "A", "04040800 41000000 7fff0400", "bytes after a file path's NUL"},
      {"7f010500 00 7fff0400", ",", "7f010400 7fff0400", "an end-of-instance node with data"},
      {"0109060000ff ffff0400", "HardwarePath(0x9,00FF)", "0109060000ff 7fff0400",
       "the end node of early EFI, type 0xFF"},
      {"0109060000ff ff010400 7fff0400", "HardwarePath(0x9,00FF),", "0109060000ff 7f010400 7fff0400",
       "the end-of-instance node of early EFI"},
      {"04040a00 6100 00d8 0000 7fff0400", "a\xEF\xBF\xBD", "04040a00 6100 fdff 0000 7fff0400",
       "a lone surrogate, which UTF-8 cannot carry, is U+FFFD"},
      // Fields no text shows.
      {"03031800 05000000 0100000000000000 0200000000000000 7fff0400", "Fibre(0x1,0x2)",
       "03031800 00000000 0100000000000000 0200000000000000 7fff0400", "the reserved word"},
      {"04012a00 01000000 0008000000000000 0010000000000000 34120000aa000000 0000000000000000 01 01 7fff0400",
       "HD(1,MBR,0x00001234,0x800,0x1000)",
       "04012a00 01000000 0008000000000000 0010000000000000 34120000 000000000000000000000000 01 01 7fff0400",
       "an MBR signature past its first 4 bytes"},
      {"030b2500 525400123456 77 00000000000000000000000000000000000000000000000000 01 7fff0400",
       "MAC(525400123456,0x1)",
       "030b2500 525400123456 00 00000000000000000000000000000000000000000000000000 01 7fff0400",
       "a MAC address past the 6 bytes of interface type 1"},
      {"031f1500 00 01020304 050000000000000000000000 7fff0400", "Dns(1.2.3.4)",
       "031f1500 00 01020304 000000000000000000000000 7fff0400", "an IPv4 DNS entry past its 4 bytes"},
      {"02021800 d041030a 05000000 00000000 00 4d595549440000 7fff0400", "AcpiExp(PNP0A03,0,MYUID)",
       "02021800 d041030a 00000000 00000000 00 4d595549440000 7fff0400", "the UID number of an AcpiExp node"},
      {"05010c00 0200 0000 41004200 7fff0400", "BBS(HD,A,0x0)", "05010a00 0200 0000 4100 7fff0400",
       "what follows a NUL inside a text"},
      // Values a word stands for only in part.
      {"03010800 02000000 7fff0400", "Ata(Primary,Master,0x0)", "03010800 00000000 7fff0400",
       "an ATA channel other than 0 and 1"},
      {"030d3c00 fe800000000000000000000000000002 fe800000000000000000000000000001 0000 0000 1100 03 40 "
       "fe8000000000000000000000000000fe 7fff0400",
       "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001,UDP,StatefulAutoConfigure,FE80:0000:0000:0000:0000:0000:0000:"
       "0002,0x40,FE80:0000:0000:0000:0000:0000:0000:00FE)",
       "030d3c00 fe800000000000000000000000000002 fe800000000000000000000000000001 0000 0000 1100 02 40 "
       "fe8000000000000000000000000000fe 7fff0400",
       "an IPv6 origin above 2"},
      {"03131500 0200 0000 0000000000000000 0100 6971 00 7fff0400",
       "iSCSI(iq,0x1,0x0000000000000000,None,None,CHAP_BI,reserved)",
       "03131500 0100 0000 0000000000000000 0100 6971 00 7fff0400", "an iSCSI protocol above 1"},
      {"04012a00 01000000 0008000000000000 0010000000000000 34120000 000000000000000000000000 03 01 7fff0400",
       "HD(1,MBR,0x00001234,0x800,0x1000)",
       "04012a00 01000000 0008000000000000 0010000000000000 34120000 000000000000000000000000 01 01 7fff0400",
       "a hard drive node's MBR type other than 1 and 2"},
      {"03161800 0000000000000001 0000000000000002 0001 0300 7fff0400",
       "SasEx(0x0000000000000001,0x0000000000000002,0x3,NoTopology,0,0,0)",
       "03161800 0000000000000001 0000000000000002 0000 0300 7fff0400", "SAS Ex information bits beside NoTopology"},
      {"02021900 43960100 07000000 d041030a 485300 555300 435300 7fff0400", "AcpiEx(ERC0001,PNP0A03,0x7,HS,CS,US)",
       "02021900 43160100 07000000 d041030a 485300 555300 435300 7fff0400",
       "bit 15 of an EISA identifier written as letters"},
  };
  for (const NonRoundTrip& Row : Rows) {
    const Bytes Path = Hex(Row.Hex);
    EXPECT_EQ(DecodeToText(Path), Row.Text) << Row.Why;
    const std::string Back = EncodeToHex(Row.Text);
    if (Row.BackHex != nullptr) {
      EXPECT_EQ(Back, devpath::HexOf(Hex(Row.BackHex))) << Row.Why;
    } else {
      EXPECT_EQ(Back.rfind("error: ", 0), 0u) << Row.Why << ": " << Back;
    }
    EXPECT_NE(Back, devpath::HexOf(Path)) << Row.Why;
  }
}

// Nodes whose text once lost part of them: an ACPI HID outside PNP, recognised vendor
// GUIDs with more or fewer bytes than their layout, and a node at the URI limit.
TEST_F(RoundTripTest, NodesWrittenAsNumbersOrVendorDataRoundTrip) {
  const char* Paths[] = {
      "02010c00 43043412 02000000 7fff0400",
      "02010c00 ffffffff ffffffff 7fff0400",
      "030a1600 5347c1e0bef9d2119a0c0090273fc14d abcd 7fff0400",
      "030a1500 d2e8a4eb5838ec41a2812647ba9660d0 00 7fff0400",
      "030a1900 9d9a49372f54894ca02635da142094e4 0100000000 7fff0400",
      "030a1700 9d9a49372f54894ca02635da142094e4 010000 7fff0400",
      "030a2d00 b4dd87d48b00d911afdc001083ffca4d 09000000 d4c3b2a100c50050 0100000000000000 0100 0200 ee 7fff0400",
  };
  for (const char* Path : Paths) ExpectRoundTrip(Hex(Path), Path);
  Bytes Longest = {0x03, 0x18, 0xFF, 0xFF};
  Longest.resize(65535, 'u');
  Longest.insert(Longest.end(), {0x7F, 0xFF, 4, 0});
  ExpectRoundTrip(Longest, "a URI of 65,531 characters");
}

// The batch protocol carries every corpus node there and back: parse, format the node,
// parse the formatted text again, and the node is the same.
TEST_F(RoundTripTest, BatchCarriesEveryCorpusNode) {
  for (const std::string& Text : CorpusNodeTexts()) {
    const size_t Open = Text.find('(');
    const std::string Parsed =
        devpath::BatchResponse("parse\t" + Text.substr(0, Open) + "\t" + Text.substr(Open + 1, Text.size() - Open - 2));
    ASSERT_EQ(Parsed.rfind("node\t", 0), 0u) << Text << ": " << Parsed;
    const std::string Formatted = devpath::BatchResponse("format\t2\t" + Parsed.substr(5));
    ASSERT_EQ(Formatted.rfind("text\t", 0), 0u) << Text << ": " << Formatted;
    const std::string Written = Formatted.substr(5);
    const size_t WrittenOpen = Written.find('(');
    const std::string Again = devpath::BatchResponse("parse\t" + Written.substr(0, WrittenOpen) + "\t" +
                                                     Written.substr(WrittenOpen + 1, Written.size() - WrittenOpen - 2));
    EXPECT_EQ(Again, Parsed) << Text << " -> " << Written;
  }
  EXPECT_EQ(SimPoolLiveBlocks(), 0u);
}

// Escapes carry the characters a file path may hold both ways.
TEST_F(RoundTripTest, BatchEscapesFormattedText) {
  // \EFI<TAB>x<U+0001><U+007F><U+00E9><U+D800>, a file path node.
  const Bytes Node = Hex("04041a00 5c004500460049000900780001007f00e90000d8 0000");
  EXPECT_EQ(devpath::BatchResponse("format\t0\t" + devpath::HexOf(Node)),
            "text\t\\\\EFI\\tx\\u0001\\u007f\xC3\xA9\\ud800");
}

}  // namespace
}  // namespace devpath_test
