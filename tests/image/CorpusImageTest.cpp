// The image's own parsers and formatters (Microsoft x64 convention, reached through the
// image's dispatch tables as the map locates them) against the host build's (System V
// build of the same sources) on one corpus: every keyword with representative
// parameter texts, every parsed node formatted back, and hand-made nodes for every
// formatter row, each cut to every shorter Length too, all with the four flag
// combinations. Node bytes, the parser's edits to its parameter text and the appended
// text must agree byte for byte. The image's blocks come from and go back to the
// dispatcher's pool, the host's to the simulated one; neither may keep a block live.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devicepath/DevicePath.h"
#include "driver/DebugPort.h"
#include "image/ImageTestSupport.h"
#include "platform/host/SimBootServices.h"

namespace {
using Bytes = std::vector<uint8_t>;

// The image's tables are read through the host's row types, so a row of another size would make
// every index after the first land in the wrong place.
static_assert(sizeof(NodeParserRow) == 16 && sizeof(NodeFormatterRow) == 16 && sizeof(NodeTypeNameRow) == 16,
              "the tables' rows must be laid out alike in both builds");
// FindFormatter reads this pointer straight out of the image's memory, so its offset matters as
// much as the size of the row.
static_assert(__builtin_offsetof(NodeFormatterRow, Formatter) == 8);
// The tests create the TextBuffer and the image's formatters fill it in, so both builds must see
// the same structure.
static_assert(sizeof(TextBuffer) == 24);

// One build's converters and the pool its blocks belong to.
struct Build {
  // Goes into failure messages, to tell which build misbehaved.
  const char* Name;
  // Ends with a row whose Keyword is null; FindParser has no other bound.
  const NodeParserRow* Parsers;
  // Ends with a row whose Formatter is null; Type and SubType do not mark the end.
  const NodeFormatterRow* Formatters;
  // Nodes and texts made by this build's converters must be freed here, as the two builds allocate
  // from different pools.
  EFI_BOOT_SERVICES* Pool;
};

// Compares whole keywords, case included, and takes the first match. For the image, both the
// keyword and the returned parser lie in the image's memory.
NodeParser FindParser(const Build& In, const std::u16string& Keyword) {
  for (const NodeParserRow* Row = In.Parsers; Row->Keyword != nullptr; ++Row) {
    if (Keyword == Row->Keyword) return Row->Parser;
  }
  return nullptr;
}

// A linear search on the exact pair of Type and SubType; nullptr when the table has no such row.
NodeFormatter FindFormatter(const Build& In, uint8_t Type, uint8_t SubType) {
  for (const NodeFormatterRow* Row = In.Formatters; Row->Formatter != nullptr; ++Row) {
    if (Row->Type == Type && Row->SubType == SubType) return Row->Formatter;
  }
  return nullptr;
}

// The defaulted comparison makes two runs equal only when the node bytes and the edited text both
// agree, so a parser that builds the right node but cuts its text differently still fails.
struct ParseOutcome {
  std::optional<Bytes> Node;  // nullopt when the parser gave NULL
  std::u16string TextAfter;   // the parameter text as the parser left it
  bool operator==(const ParseOutcome&) const = default;
};

// Looks the parser up in one build, runs it on a private copy of Params and returns everything
// comparable as host-owned data. The node itself is already freed when this returns, so callers
// have nothing to clean up.
ParseOutcome RunParser(const Build& In, const std::u16string& Keyword, const std::u16string& Params) {
  ParseOutcome Out;
  NodeParser Parser = FindParser(In, Keyword);
  if (Parser == nullptr) {
    ADD_FAILURE() << In.Name << " has no parser for the keyword";
    // The failure is recorded first, because two builds that both lack the keyword would return
    // equal empty outcomes and pass the comparison.
    return Out;
  }
  // Parsers write into their text. A fresh copy for each run gives the second build the same input
  // as the first.
  std::u16string Writable = Params;
  DirtyStack();
  EFI_DEVICE_PATH_PROTOCOL* Node = Parser(Writable.data());
  // The string keeps its own size, so NULs that the parser put in place of separators are copied
  // and compared too, with everything behind them.
  Out.TextAfter = Writable;
  if (Node != nullptr) {
    const auto* Raw = reinterpret_cast<const uint8_t*>(Node);
    // The size comes from the node's own Length field, and the bytes must be copied out before the
    // block is freed on the next line.
    Out.Node = Bytes(Raw, Raw + NodeLength(Node));
    EXPECT_EQ(In.Pool->FreePool(Node), EFI_SUCCESS) << In.Name << ": the node is no block of its pool";
  }
  return Out;
}

// Appends Node's text to Buffer through In's formatter, from an exactly-sized copy.
bool AppendNode(const Build& In, TextBuffer& Buffer, const Bytes& Node, bool DisplayOnly, bool AllowShortcuts) {
  // Bytes 0 and 1 of a node are its Type and SubType, so Node must hold at least its header.
  NodeFormatter Formatter = FindFormatter(In, Node[0], Node[1]);
  // Buffer stays untouched when the table has no row for the node. RunFormatter then yields an
  // outcome without text, which differs from that of a build that has the row and writes
  // something.
  if (Formatter == nullptr) return false;
  // The formatter works on a copy so that the caller's Node stays intact as the reference for the
  // comparison below.
  Bytes Exact = Node;
  DirtyStack();
  Formatter(&Buffer, reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Exact.data()), DisplayOnly, AllowShortcuts);
  EXPECT_EQ(Exact, Node) << In.Name << ": the formatter wrote into its node";
  return true;
}

// HasText tells a buffer that was never allocated from one that holds an empty text; Text alone
// would be empty in both cases.
struct FormatOutcome {
  bool HasText;
  std::u16string Text;
  UINTN Length;
  bool operator==(const FormatOutcome&) const = default;
};

// Takes the text out of Buffer, gives the block back to the build's pool and leaves Buffer empty.
// Call it once after the last append, with the same build that did the appending.
FormatOutcome Collect(const Build& In, TextBuffer& Buffer) {
  FormatOutcome Out{Buffer.Text != nullptr, {}, Buffer.Length};
  if (Buffer.Text != nullptr) {
    // Length counts characters without the terminator, so the NUL is expected at index Length, and
    // NULs inside the text would be kept and compared.
    Out.Text.assign(Buffer.Text, Buffer.Length);
    EXPECT_EQ(Buffer.Text[Buffer.Length], u'\0') << In.Name << ": the text is not terminated";
    EXPECT_EQ(In.Pool->FreePool(Buffer.Text), EFI_SUCCESS) << In.Name << ": the text is no block of its pool";
  }
  // The block is freed by now; emptying the buffer keeps the caller from appending to it or
  // freeing it again.
  Buffer = TextBuffer{};
  return Out;
}

// One node in a buffer of its own, so the text does not depend on what was written before it.
FormatOutcome RunFormatter(const Build& In, const Bytes& Node, bool DisplayOnly, bool AllowShortcuts) {
  TextBuffer Buffer{};
  AppendNode(In, Buffer, Node, DisplayOnly, AllowShortcuts);
  return Collect(In, Buffer);
}

std::string Printable(const std::u16string& Text) {
  std::string Out;
  // An escape takes six characters and a NUL. A char16_t never needs more than four hex digits, so
  // eight bytes are enough.
  char Escape[8];
  for (char16_t C : Text) {
    if (C >= 0x20 && C < 0x7F) {
      Out.push_back(static_cast<char>(C));
    } else {
      std::snprintf(Escape, sizeof(Escape), "\\u%04X", static_cast<unsigned>(C));
      Out += Escape;
    }
  }
  return Out;
}

// Upper-case pairs with one blank between them and none at the ends. ImageWritesTheDocumentedTexts
// compares its NodeHex strings with this exact form.
std::string Hex(const Bytes& Data) {
  std::string Out;
  // Room for a blank, two digits and the NUL.
  char Pair[4];
  for (size_t Index = 0; Index < Data.size(); ++Index) {
    std::snprintf(Pair, sizeof(Pair), Index == 0 ? "%02X" : " %02X", Data[Index]);
    Out += Pair;
  }
  return Out;
}

// A missing node prints as NULL, which cannot be mistaken for the hex of a node.
std::string Describe(const ParseOutcome& Outcome) {
  return (Outcome.Node ? Hex(*Outcome.Node) : std::string("NULL")) + " / text left: " + Printable(Outcome.TextAfter);
}
std::string Describe(const FormatOutcome& Outcome) {
  // Length is printed beside the text because the escapes make the printed form longer than the
  // real one.
  return Outcome.HasText ? "\"" + Printable(Outcome.Text) + "\" (" + std::to_string(Outcome.Length) + ")"
                         : std::string("(no text)");
}

// gtest prints the outcomes through these.
void PrintTo(const ParseOutcome& Outcome, std::ostream* Out) { *Out << Describe(Outcome); }
// gtest finds both overloads by argument-dependent lookup, so they have to stay in the namespace
// of the outcome types.
void PrintTo(const FormatOutcome& Outcome, std::ostream* Out) { *Out << Describe(Outcome); }

// Gives the first Length bytes as a node of their own, with the header's Length rewritten to
// match: a 24-byte node cut to 5 has 05 00 in bytes 2 and 3. Length must be at least 4, or the two
// writes would fall outside Out, and at most Node.size().
Bytes Cut(const Bytes& Node, size_t Length) {
  Bytes Out(Node.begin(), Node.begin() + static_cast<std::ptrdiff_t>(Length));
  Out[2] = static_cast<uint8_t>(Length);
  Out[3] = static_cast<uint8_t>(Length >> 8);
  return Out;
}

// ---------------------------------------------------------------------------------------
// The parse corpus: every keyword with representative texts, including the shapes each
// family's parser treats specially (keywords, empty and missing parameters, overflow,
// odd digit counts, characters above 0xFF).

struct ParseCase {
  // Must be spelled exactly as in the table; a keyword that neither build knows fails the test in
  // RunParser.
  const char16_t* Keyword;
  // The text between the parentheses, without them.
  const char16_t* Params;
};

// A macro and not a constant, so that the compiler can join it with the literals beside it, as in
// the HD and Infiniband cases.
#define GUID_A u"6D1E9F20-3B4C-4A5D-8E6F-708192A3B4C5"
// No expected results are given: the host build's outcome is the reference. Each keyword of the
// parser table needs at least one entry, which the coverage test checks. Several values are too
// wide on purpose: 4294967297 is 2^32 + 1, 65537 is 2^16 + 1, and 99999999999999999999 does not
// fit in 64 bits, so both builds must cut or refuse them alike.
const ParseCase ParseCorpus[] = {
    {u"Path", u"1,1,0100"},
    {u"Path", u"0x104,1"},
    {u"Path", u"0x7F,0x1"},
    {u"Path", u"4,4,41004200430000"},
    {u"HardwarePath", u"0x5,0011"},
    {u"HardwarePath", u"1,ABCDEF0"},
    {u"Pci", u"0x1F,0x2"},
    {u"Pci", u"0x11F,0"},
    {u"Pci", u"0x1F"},
    {u"Pci", u""},
    {u"Pci", u" 3 , 4,5"},
    {u"PcCard", u"0x3"},
    {u"PcCard", u""},
    {u"MemoryMapped", u"0xB,0xE0000000,0xEFFFFFFF"},
    {u"MemoryMapped", u"11,0x123456789ABCDEF0,99999999999999999999"},
    {u"VenHw", GUID_A u",0123"},
    {u"VenHw", GUID_A u",123"},
    {u"VenHw", GUID_A},
    {u"VenHw", u""},
    {u"VenHw", u"E0C14753-F9BE-11D2-9A0C-0090273FC14D,FFEE"},
    {u"Ctrl", u"0x2"},
    {u"Ctrl", u"4294967297"},
    {u"BMC", u"0x1,0x100"},
    {u"BMC", u"1,F0000"},
    {u"BMC", u"3,0x123456789ABCDEF0"},
    {u"AcpiPath", u"0x1,D041030A00000000"},
    {u"AcpiPath", u"9,"},
    {u"Acpi", u"PNP0A03,0"},
    {u"Acpi", u"pnp0501,1"},
    {u"Acpi", u"PNP0A05,0"},
    {u"Acpi", u"ABC1234,2"},
    {u"Acpi", u"0x12340443,2"},
    {u"Acpi", u"0X123456789,1"},
    {u"Acpi", u"PNP0301,0x7"},
    {u"Acpi", u"PN"},
    {u"Acpi", u""},
    {u"PciRoot", u"0"},
    {u"PciRoot", u"0x7"},
    {u"PcieRoot", u"0x2"},
    {u"Floppy", u"1"},
    {u"Keyboard", u"0"},
    {u"Serial", u"0x1"},
    {u"ParallelPort", u"0"},
    {u"AcpiEx", u"ABC0001,PNP0A03,0x7,HS,CS,US"},
    {u"AcpiEx", u"ABC0001,ABC0002,0,HS,CS,US"},
    {u"AcpiEx", u"PNP0A08,0,0,,,MYUID"},
    {u"AcpiEx", u"ABC0001,0,0x7,,,"},
    {u"AcpiEx", u""},
    {u"AcpiEx", u"PNP0A03,PNP0A08,5,\u0141X,Y,Z"},
    {u"AcpiExp", u"PNP0A03,0,MYUID"},
    {u"AcpiExp", u"PNP0A08,PNP0A03,UID2"},
    {u"AcpiExp", u"ABC0001,XYZ0002,"},
    {u"AcpiAdr", u"0x80010100,0x80010200"},
    {u"AcpiAdr", u""},
    {u"AcpiAdr", u"1,,2"},
    {u"AcpiAdr", u"1,2,3,4,5"},
    {u"Msg", u"0x1"},
    {u"Msg", u"0x1,123"},
    {u"Msg", u"0x1,12G4"},
    {u"Msg", u"31,0001020304"},
    {u"Ata", u"Primary,Master,0x0"},
    {u"Ata", u"Secondary,Slave,0x3"},
    {u"Ata", u"2,0,0"},
    {u"Ata", u"0x1,1,0xFFFF"},
    {u"Ata", u"primary,slave,1"},
    {u"Scsi", u"0x1,0x2"},
    {u"Scsi", u"0x10000,65537"},
    {u"Fibre", u"0x1,0x2"},
    {u"Fibre", u"0x123456789ABCDEF0,0xFEDCBA9876543210"},
    {u"FibreEx", u"0x1,0x2"},
    {u"FibreEx", u"0x0102030405060708,0x1112131415161718"},
    {u"I1394", u"10"},
    {u"I1394", u"0x123456789ABCDEF0"},
    {u"USB", u"0x1,0x2"},
    {u"USB", u"0x101,3"},
    {u"I2O", u"0x12345678"},
    {u"Infiniband", u"0x1," GUID_A u",0x2,0x3,0x4"},
    {u"Infiniband", u"0,notaguid,1,2,3"},
    {u"VenMsg", u"E0C14753-F9BE-11D2-9A0C-0090273FC14D"},
    {u"VenMsg", u"DFA66065-B419-11D3-9A2D-0090273FC14D,ABCD"},
    {u"VenMsg", u"37499A9D-542F-4C89-A026-35DA142094E4,03000000"},
    {u"VenMsg", u"D487DDB4-008B-11D9-AFDC-001083FFCA4D,000000003412000000000000050000000000000001000600"},
    {u"VenMsg", u"EBA4E8D2-3858-41EC-A281-2647BA9660D0"},
    {u"VenMsg", u""},
    {u"VenPcAnsi", u""},
    {u"VenPcAnsi", u"abc"},
    {u"VenVt100", u""},
    {u"VenVt100Plus", u""},
    {u"VenUtf8", u""},
    {u"UartFlowCtrl", u"XonXoff"},
    {u"UartFlowCtrl", u"Hardware"},
    {u"UartFlowCtrl", u"None"},
    {u"UartFlowCtrl", u"2"},
    {u"SAS", u"0x1234,0x5,0x6,SAS,Internal,Direct,0,0x7"},
    {u"SAS", u"0x1234,0x5,0x6,SATA,External,Expanded,3,0"},
    {u"SAS", u"1,2,3,NoTopology,x,y,z,4"},
    {u"SAS", u"1,2,3,0x82,0,0,0,0"},
    {u"SAS", u"1,2,3,SAS,1,2,0x101,0"},
    {u"SAS", u""},
    {u"SasEx", u"0x1234,0x5,0x6,SAS,Internal,Direct,0"},
    {u"SasEx", u"0x0102030405060708,0x1,0x2,SATA,External,Expanded,2"},
    {u"SasEx", u"1,2,3,NoTopology"},
    {u"SasEx", u"1,2,3,0x3"},
    {u"NVMe", u"0x1,01-02-03-04-05-06-07-08"},
    {u"NVMe", u"0x1,01-02"},
    {u"NVMe", u"7,0x1A-FF-100"},
    {u"UFS", u"0x100,1"},
    {u"UFS", u"2,3"},
    {u"SD", u"0x1"},
    {u"eMMC", u"2"},
    {u"DebugPort", u""},
    {u"DebugPort", u"x"},
    {u"MAC", u"001122334455,0x1"},
    {u"MAC", u"0011223344556677889900112233445566778899001122334455667788990011,0x6"},
    {u"MAC", u"0011,0x0"},
    {u"MAC", u"001122334455"},
    {u"IPv4", u"192.168.0.1,TCP,Static,192.168.0.2,192.168.0.254,255.255.255.0"},
    {u"IPv4", u"10.0.0.1,UDP,DHCP,10.0.0.2"},
    {u"IPv4", u"1.2.3.4,17,static,5.6.7.8,9.9.9.9,"},
    {u"IPv4", u"1.2.3.4,udp,DHCP,5.6.7.8"},
    {u"IPv4", u"256.1.1.1,0x99"},
    {u"IPv6", u"2001:db8::1,TCP,Static,2001:db8::2,64,2001:db8::fe"},
    {u"IPv6", u"::1,UDP,StatelessAutoConfigure,::2"},
    {u"IPv6", u"fe80::1,6,StatefulAutoConfigure,fe80::2,0x40,"},
    {u"IPv6", u"::,0x99,bogus,::"},
    {u"IPv6", u"1:2:3:4:5:6:7:8,TCP,Static,::ffff:1.2.3.4,128,::1"},
    {u"IPv6", u"1:2:3:4:5:6:1.2.3.4,TCP,Static,::1.2.3.256,96,::ffff:1.2.3.4/96"},
    {u"Uart", u"115200,8,N,1"},
    {u"Uart", u"DEFAULT,DEFAULT,N,1"},
    {u"Uart", u"9600,7,Even,1.5"},
    {u"Uart", u"0,0,D,D"},
    {u"Uart", u"1,5,x,x"},
    {u"Uart", u"57600,8,O,2"},
    {u"Uart", u"300,6,M,3"},
    {u"Uart", u"1,1,S,1"},
    {u"Uart", u""},
    {u"UsbClass", u"0x1,0x2"},
    {u"UsbClass", u"0x1,0x2,0x1,0x3,0x4"},
    {u"UsbClass", u"0x46D,0xC52B,0x3,0x1,0x2"},
    {u"UsbClass", u"0x1,0x2,254,4,0"},
    {u"UsbClass", u"1,2,0xE0,1,1"},
    {u"UsbAudio", u"0x1,0x2,0x3,0x4"},
    {u"UsbAudio", u",,,"},
    {u"UsbCDCControl", u"0x1,0x2,0x3,0x4"},
    {u"UsbHID", u",,,"},
    {u"UsbHID", u" , , , "},
    {u"UsbHID", u"0x46D,0xC52B,1,2"},
    {u"UsbImage", u"0x1,0x2,0x3,0x4"},
    {u"UsbPrinter", u"0x1,0x2,0x3,0x4"},
    {u"UsbMassStorage", u"0x1,0x2,0x6,0x50"},
    {u"UsbHub", u"0x1,0x2,0x3,0x4"},
    {u"UsbCDCData", u"0x1,0x2,0x3,0x4"},
    {u"UsbSmartCard", u"0x1,0x2,0x3,0x4"},
    {u"UsbVideo", u"0x1,0x2,0x3,0x4"},
    {u"UsbDiagnostic", u"0x1,0x2,0x3,0x4"},
    {u"UsbWireless", u"0x1,0x2,0x3,0x4"},
    {u"UsbDeviceFirmwareUpdate", u"0x1,0x2,0x0"},
    {u"UsbIrdaBridge", u"0x1,0x2,0x3"},
    {u"UsbTestAndMeasurement", u"0x1,0x2,0x3"},
    {u"UsbTestAndMeasurement", u""},
    {u"UsbWwid", u"0x1,0x2,0x3,\"ABC\""},
    {u"UsbWwid", u"0x1,0x2,0x3,ABC"},
    {u"UsbWwid", u"1,2,3,\"\""},
    {u"UsbWwid", u"1,2,3,\"A,B\""},
    {u"UsbWwid", u"1,2,3,"},
    {u"UsbWwid", u"1,2,3,\u0141\u20AC"},
    {u"Unit", u"0x5"},
    {u"Unit", u"0x105"},
    {u"iSCSI", u"iqn.2001-04.com.example:storage,0x1,0x1,CRC32C,CRC32C,CHAP_UNI,TCP"},
    {u"iSCSI", u"target,1,1,None,None,None,"},
    {u"iSCSI", u"t,2,0x0102030405060708,CRC32C,None,CHAP_BI,UDP"},
    {u"iSCSI", u",,,,,,"},
    {u"iSCSI", u"\u0141x,3,0xFFFFFFFFFFFFFFFF,None,CRC32C,CHAP_UNI"},
    {u"Vlan", u"0x10"},
    {u"Vlan", u"4095"},
    {u"Dns", u"192.168.0.1,192.168.0.2"},
    {u"Dns", u"2001:db8::1,2001:db8::2"},
    {u"Dns", u""},
    {u"Dns", u","},
    {u"Dns", u"1.2.3.4,"},
    {u"Dns", u"1.2.3.4,::1"},
    {u"Dns", u"::1,1.2.3.4,,fe80::1"},
    {u"Dns", u"::ffff:1.2.3.4,1:2:3:4:5:6:7:1.2.3.4,::1.2.3"},
    {u"Uri", u"http://example.com/boot.efi"},
    {u"Uri", u""},
    {u"Uri", u"http://a,b"},
    {u"Uri", u"x\u0142y"},
    {u"Bluetooth", u"001122334455"},
    {u"Bluetooth", u"0011"},
    {u"Bluetooth", u"00112233445566"},
    {u"Wi-Fi", u"HomeNetwork"},
    {u"Wi-Fi", u""},
    {u"Wi-Fi", u"0123456789012345678901234567890123456789"},
    {u"Wi-Fi", u"01234567890123456789012345678901"},
    {u"Wi-Fi", u"Caf\u00E9\u0141"},
    {u"BluetoothLE", u"001122334455,0x1"},
    {u"BluetoothLE", u"001122334455,0x101"},
    {u"BluetoothLE", u""},
    {u"MediaPath", u"0x4,5C0041000000"},
    {u"MediaPath", u"0x1,00"},
    {u"HD", u"1,MBR,0x1234,0x800,0x1000"},
    {u"HD", u"2,GPT," GUID_A u",0x800,0x100000"},
    {u"HD", u"3,1,0xFF,0x1,0x2"},
    {u"HD", u"4,0,x,5,6"},
    {u"HD", u"5,GPT,notaguid,1,2"},
    {u"HD", u""},
    {u"CDROM", u"0x1,0x2,0x3"},
    {u"CDROM", u"0"},
    {u"VenMedia", GUID_A u",00FF"},
    {u"VenMedia", u"E0C14753-F9BE-11D2-9A0C-0090273FC14D"},
    {u"Media", GUID_A},
    {u"Media", u"garbage"},
    {u"Fv", GUID_A},
    {u"FvFile", GUID_A},
    {u"Offset", u"0x1,0x2"},
    {u"Offset", u"0x123456789ABCDEF0,0xFFFFFFFFFFFFFFFF"},
    {u"RamDisk", u"0x1000,0x2000,1," GUID_A},
    {u"RamDisk", u"0x1000,0x2000,0,77AB535A-45FC-624B-5560-F7B281D1F96E"},
    {u"VirtualDisk", u"0x1000,0x1FFF,0"},
    {u"VirtualCD", u"0x1000,0x1FFF,1," GUID_A},
    {u"PersistentVirtualDisk", u"0x1,0x2,3"},
    {u"PersistentVirtualCD", u"0x1,0x2,0x10003"},
    {u"BbsPath", u"0x1,0100"},
    {u"BBS", u"HD,Boot disk,0x1"},
    {u"BBS", u"Network,PXE,0"},
    {u"BBS", u"hd,x,2"},
    {u"BBS", u"7,,0"},
    {u"BBS", u"Floppy,\u0141abc,1"},
    {u"BBS", u"CDROM,cd"},
    {u"BBS", u"PCMCIA,c,1"},
    {u"BBS", u"USB,u,1"},
    {u"Sata", u"0x1,0x2,0x3"},
    {u"Sata", u"0x1,,0x0"},
    {u"Sata", u"0x1, ,0x0"},
};
#undef GUID_A

// ---------------------------------------------------------------------------------------
// Hand-made nodes for every formatter row: the values each formatter chooses its text
// by, and malformed nodes (strings without their NUL).

struct NodeBuilder {
  // The node so far. Its Length bytes stay 0 until Done fills them in on a copy.
  Bytes Node;
  // The two zeros hold the place of Length, so fields appended later start at offset 4 as they do
  // in a real node.
  NodeBuilder(uint8_t Type, uint8_t SubType) : Node{Type, SubType, 0, 0} {}
  NodeBuilder& U8(uint64_t Value) { return Put(Value, 1); }
  NodeBuilder& U16(uint64_t Value) { return Put(Value, 2); }
  NodeBuilder& U32(uint64_t Value) { return Put(Value, 4); }
  NodeBuilder& U64(uint64_t Value) { return Put(Value, 8); }
  // Appends the low Width bytes of Value, lowest first: Put(0x1234, 2) adds 34 12. Higher bits are
  // dropped without notice, so a value that is too wide for its field is not reported.
  NodeBuilder& Put(uint64_t Value, int Width) {
    for (int Index = 0; Index < Width; ++Index) Node.push_back(static_cast<uint8_t>(Value >> (8 * Index)));
    return *this;
  }
  // For data whose byte order is already that of the node, such as GUIDs, network addresses and
  // byte arrays.
  NodeBuilder& Raw(const Bytes& More) {
    Node.insert(Node.end(), More.begin(), More.end());
    return *this;
  }
  // With Terminated false the text runs straight to whatever follows, or to the end of the node,
  // which is how the malformed strings are made.
  NodeBuilder& Text8(const std::string& Text, bool Terminated = true) {
    Node.insert(Node.end(), Text.begin(), Text.end());
    if (Terminated) Node.push_back(0);
    return *this;
  }
  // Each character takes two bytes, low byte first, and so does the NUL.
  NodeBuilder& Text16(const std::u16string& Text, bool Terminated = true) {
    for (char16_t C : Text) U16(C);
    if (Terminated) U16(0);
    return *this;
  }
  NodeBuilder& Zeros(size_t Count) { return Raw(Bytes(Count, 0)); }
  // Returns a finished copy whose Length is its real size. NodeBuilder(1, 1).U8(2).U8(0x1F) gives
  // 01 01 06 00 02 1F. Only the low 16 bits of the size are stored, so a node must stay below
  // 65536 bytes.
  Bytes Done() const {
    Bytes Out = Node;
    Out[2] = static_cast<uint8_t>(Out.size());
    Out[3] = static_cast<uint8_t>(Out.size() >> 8);
    return Out;
  }
};

// These GUIDs are stored as they lie in a node: an EFI_GUID keeps its first three fields
// little-endian and its last eight bytes in text order, so Raw can append them unchanged.
const Bytes GuidPcAnsi = {0x53, 0x47, 0xC1, 0xE0, 0xBE, 0xF9, 0xD2, 0x11,
                          0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D};
const Bytes GuidVt100 = {0x65, 0x60, 0xA6, 0xDF, 0x19, 0xB4, 0xD3, 0x11,
                         0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D};
const Bytes GuidVt100Plus = {0x0B, 0xC7, 0xAE, 0x7B, 0xE0, 0x57, 0x76, 0x4C,
                             0x8E, 0x87, 0x2F, 0x9E, 0x28, 0x08, 0x83, 0x43};
const Bytes GuidVtUtf8 = {0xD6, 0xA0, 0x15, 0xAD, 0xEC, 0x8B, 0xCF, 0x4A,
                          0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88};
const Bytes GuidFlowControl = {0x9D, 0x9A, 0x49, 0x37, 0x2F, 0x54, 0x89, 0x4C,
                               0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4};
const Bytes GuidSas = {0xB4, 0xDD, 0x87, 0xD4, 0x8B, 0x00, 0xD9, 0x11, 0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D};
const Bytes GuidDebugPort = {0xD2, 0xE8, 0xA4, 0xEB, 0x58, 0x38, 0xEC, 0x41,
                             0xA2, 0x81, 0x26, 0x47, 0xBA, 0x96, 0x60, 0xD0};
const Bytes GuidOther = {0x78, 0xE5, 0x8C, 0x8C, 0x3D, 0x8A, 0x1C, 0x4F,
                         0x99, 0x35, 0x89, 0x61, 0x85, 0xC3, 0x2D, 0xD3};
const Bytes GuidVirtualDisk = {0x5A, 0x53, 0xAB, 0x77, 0xFC, 0x45, 0x4B, 0x62,
                               0x55, 0x60, 0xF7, 0xB2, 0x81, 0xD1, 0xF9, 0x6E};
const Bytes GuidVirtualCd = {0x30, 0xBD, 0x5A, 0x3D, 0x75, 0x41, 0xCE, 0x87,
                             0x6D, 0x64, 0xD2, 0xAD, 0xE5, 0x23, 0xC4, 0xBB};
const Bytes GuidPersistentDisk = {0xC9, 0x02, 0xEA, 0x5C, 0x07, 0x4D, 0xD3, 0x69,
                                  0x26, 0x9F, 0x44, 0x96, 0xFB, 0xE0, 0x96, 0xF9};
const Bytes GuidPersistentCd = {0x88, 0x81, 0x01, 0x08, 0xCD, 0x42, 0x48, 0xBB,
                                0x10, 0x0F, 0x53, 0x87, 0xD5, 0x3D, 0xED, 0x3D};

// IPv6 addresses are in network byte order, so they are added with Raw; U64 would reverse each
// half.
const Bytes Ipv6A = {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
const Bytes Ipv6B = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55};

// Builds the list anew on each call, in a fixed order that OneBufferGrowsAlikeAcrossManyAppends
// relies on for both builds. Every formatter row needs at least two nodes here or the coverage
// test fails. Shorter forms of a node need no entry of their own, since
// CompareFormattingAtEveryLength cuts each one down to its header.
std::vector<Bytes> HandMadeNodes() {
  std::vector<Bytes> Nodes;
  // The chained calls return a reference to a temporary builder. Done copies the node out before
  // that temporary ends with the full expression, so nothing dangles.
  auto Add = [&](const NodeBuilder& Builder) { Nodes.push_back(Builder.Done()); };
  // Hardware.
  Add(NodeBuilder(1, 1).U8(2).U8(0x1F));
  Add(NodeBuilder(1, 1).U8(0xFF).U8(0xFF));
  Add(NodeBuilder(1, 2).U8(7));
  Add(NodeBuilder(1, 3).U32(0xB).U64(0xE0000000).U64(0xEFFFFFFF));
  Add(NodeBuilder(1, 3).U32(0xFFFFFFFF).U64(0x123456789ABCDEF0).U64(0xFFFFFFFFFFFFFFFF));
  Add(NodeBuilder(1, 4).Raw(GuidOther));
  Add(NodeBuilder(1, 4).Raw(GuidPcAnsi).Raw({0x01, 0x02, 0x03}));
  Add(NodeBuilder(1, 5).U32(0x12345678));
  Add(NodeBuilder(1, 6).U8(1).U64(0x100));
  Add(NodeBuilder(1, 6).U8(3).U64(0xFEDCBA9876543210));
  // ACPI: every shortcut product, another PNP product, a non-PNP vendor.
  for (uint32_t Product : {0x0301u, 0x0401u, 0x0501u, 0x0604u, 0x0A03u, 0x0A08u, 0x0A05u}) {
    // The product goes above the vendor code: 0x0A03 gives 0x0A0341D0, which lies in the node as
    // D0 41 03 0A. The other products get a UID with its top bit set, which would show up if one
    // build took it as signed.
    Add(NodeBuilder(2, 1).U32((Product << 16) | 0x41D0).U32(Product == 0x0A03 ? 0 : 0x80000001));
  }
  Add(NodeBuilder(2, 1).U32(0x12340443).U32(2));
  // The strings follow the three numbers in the order HID, UID, CID, while the AcpiEx parameter
  // text gives the CID string before the UID string.
  Add(NodeBuilder(2, 2).U32(0x0A0341D0).U32(0).U32(0).Text8("").Text8("MYUID").Text8(""));
  Add(NodeBuilder(2, 2).U32(0x0A0841D0).U32(0).U32(0x0A0341D0).Text8("").Text8("U").Text8(""));
  Add(NodeBuilder(2, 2).U32(0x00010443).U32(7).U32(0x0A0341D0).Text8("HS").Text8("US").Text8("CS"));
  Add(NodeBuilder(2, 2).U32(0x00010443).U32(7).U32(0x00020443).Text8("HS").Text8("US").Text8("CS"));
  Add(NodeBuilder(2, 2).U32(0x00010443).U32(0).U32(0x00020443).Text8("HS").Text8("US").Text8("CS"));
  Add(NodeBuilder(2, 2).U32(0).U32(0).U32(0).Text8("HID").Text8("UID").Text8("CID"));
  // All three strings are empty but present, so the numeric IDs are all there is to choose the
  // text by.
  Add(NodeBuilder(2, 2).U32(0x0A0841D0).U32(9).U32(0).Text8("").Text8("").Text8(""));
  Add(NodeBuilder(2, 2).U32(0x0A0841D0).U32(9).U32(0).Text8("AB").Text8("CD", false));  // CIDSTR missing
  Add(NodeBuilder(2, 3).U32(0x80010100).U32(0x80010200));
  Add(NodeBuilder(2, 3).U32(0));
  // The second address is only half there: two of its four bytes, for a Length of 10.
  Add(NodeBuilder(2, 3).U32(1).U16(2));
  // Storage and bus.
  Add(NodeBuilder(3, 1).U8(0).U8(0).U16(0));
  Add(NodeBuilder(3, 1).U8(1).U8(1).U16(3));
  // Neither 2 nor 5 is one of the two values used in the nodes above, so this shows what is
  // written for a value without a name.
  Add(NodeBuilder(3, 1).U8(2).U8(5).U16(0xFFFF));
  Add(NodeBuilder(3, 2).U16(1).U16(2));
  Add(NodeBuilder(3, 3).U32(0).U64(0x123456789ABCDEF0).U64(1));
  // Both numbers are eight-byte arrays here, unlike the 64-bit integers of the (3, 3) node above,
  // so they are added in the order they are stored.
  Add(NodeBuilder(3, 21).U32(0).Raw({1, 2, 3, 4, 5, 6, 7, 8}).Raw({0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}));
  // The low four bits run through 0 to 3, with different bits set above them, and 0x0172 and
  // 0xFF32 fill the second byte as well. Builds that test different bits of the field would part
  // on one of these.
  for (uint16_t Info : {0x0000, 0x0070, 0x0001, 0x0172, 0x0002, 0x0003, 0x0082, 0x00F1, 0xFF32}) {
    Add(NodeBuilder(3, 22).Raw({0, 0, 0, 0, 0, 0, 0x12, 0x34}).Raw({0, 0, 0, 0, 0, 0, 0, 5}).U16(Info).U16(6));
  }
  Add(NodeBuilder(3, 23).U32(1).Raw({8, 7, 6, 5, 4, 3, 2, 1}));
  Add(NodeBuilder(3, 25).U8(0).U8(1));
  Add(NodeBuilder(3, 26).U8(1));
  Add(NodeBuilder(3, 29).U8(2));
  Add(NodeBuilder(3, 4).U32(0).U64(0x10));
  Add(NodeBuilder(3, 4).U32(0).U64(0xFEDCBA9876543210));
  Add(NodeBuilder(3, 6).U32(0x12345678));
  Add(NodeBuilder(3, 9).U32(1).Raw(GuidOther).U64(2).U64(0x8000000000000003).U64(4));
  Add(NodeBuilder(3, 17).U8(5));
  Add(NodeBuilder(3, 18).U16(1).U16(0xFFFF).U16(0));
  // USB.
  Add(NodeBuilder(3, 5).U8(1).U8(2));
  Add(NodeBuilder(3, 16).U16(3).U16(1).U16(2).Text16(u"ABC", false));
  // A NUL inside the string with another character behind it: does the text stop there or go on to
  // the end of the node?
  Add(NodeBuilder(3, 16).U16(3).U16(1).U16(2).Text16(u"A", true).Text16(u"C", false));
  Add(NodeBuilder(3, 16).U16(3).U16(1).U16(2).U8('A'));  // odd Length
  // The node ends right after its three numbers, so the string has no characters at all.
  Add(NodeBuilder(3, 16).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF));
  // Class 254 is left to the next loop, because its text depends on the SubClass too.
  for (int Class : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 14, 220, 224, 255}) {
    Add(NodeBuilder(3, 15).U16(0x46D).U16(0xC52B).U8(Class).U8(1).U8(2));
  }
  // SubClass 1 to 3 are device firmware update, IrDA bridge, and test and measurement; 0 and 4 lie
  // just outside them.
  for (int SubClass : {0, 1, 2, 3, 4}) {
    Add(NodeBuilder(3, 15).U16(1).U16(2).U8(254).U8(SubClass).U8(3));
  }
  // Network.
  Add(NodeBuilder(3, 11).Raw({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}).Zeros(26).U8(1));
  // The address field takes 32 bytes whatever the size of the address, so six bytes of address
  // need 26 of padding before the type byte.
  Add(NodeBuilder(3, 11).Raw({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}).Zeros(26).U8(0));
  Bytes Mac32;
  // Fills the whole field with distinct bytes: the last is 31 * 9 = 279, cut to 0x17.
  for (int Index = 0; Index < 32; ++Index) Mac32.push_back(static_cast<uint8_t>(Index * 9));
  Add(NodeBuilder(3, 11).Raw(Mac32).U8(6));
  // 6 is TCP and 17 is UDP; 0x99 stands for a protocol without a name here.
  for (uint16_t Protocol : {6, 17, 0x99}) {
    for (uint8_t Static : {0, 1}) {
      Add(NodeBuilder(3, 12)
              .Raw({10, 0, 0, 2})
              .Raw({192, 168, 0, 1})
              .U16(1)
              .U16(2)
              .U16(Protocol)
              .U8(Static)
              .Raw({192, 168, 0, 254})
              .Raw({255, 255, 255, 0}));
    }
  }
  // Ends after the gateway, without the subnet mask: Length 23 where the nodes of the loop above
  // have 27.
  Add(NodeBuilder(3, 12).Raw({10, 0, 0, 2}).Raw({192, 168, 0, 1}).U16(0).U16(0).U16(6).U8(1).Raw({1, 2, 3, 4}));
  // Origins 0 to 2 are the defined ones. 7 is not, and that node also gets the unnamed protocol
  // 0x99.
  for (uint8_t Origin : {0, 1, 2, 7}) {
    Add(NodeBuilder(3, 13)
            .Raw(Ipv6A)
            .Raw(Ipv6B)
            .U16(0)
            .U16(0)
            .U16(Origin == 7 ? 0x99 : 6)
            .U8(Origin)
            .U8(64)
            .Raw(Ipv6B));
  }
  // The gateway is left out, which makes the node 16 bytes shorter than the 60 of the loop above.
  Add(NodeBuilder(3, 13).Raw(Ipv6A).Raw(Ipv6B).U16(0).U16(0).U16(17).U8(1).U8(64));  // Length 44
  // Four values with a single bit set, then 0x180A, which is all four together, then every bit.
  // The last one also changes the protocol field in front from 0 to 1.
  for (uint16_t Login : {0x0000, 0x0002, 0x0008, 0x0800, 0x1000, 0x180A, 0xFFFF}) {
    Add(NodeBuilder(3, 19)
            .U16(Login == 0xFFFF ? 1 : 0)
            .U16(Login)
            .Raw({1, 2, 3, 4, 5, 6, 7, 8})
            .U16(0x10)
            .Text8("iqn.2001-04.com.example:disk"));
  }
  // The target name is not terminated, so only the Length of the node says where it ends.
  Add(NodeBuilder(3, 19).U16(0).U16(0).Zeros(8).U16(1).Text8("nonul", false));
  Add(NodeBuilder(3, 20).U16(16));
  Add(NodeBuilder(3, 20).U16(0xFFFF));
  // Every address takes a 16-byte entry, so the four bytes of an IPv4 address are followed by 12
  // zeros.
  Add(NodeBuilder(3, 31).U8(0).Raw({192, 168, 0, 1}).Zeros(12).Raw({8, 8, 8, 8}).Zeros(12));
  Add(NodeBuilder(3, 31).U8(1).Raw(Ipv6A).Raw(Ipv6B));
  // The family byte alone, with no address behind it.
  Add(NodeBuilder(3, 31).U8(0));
  Add(NodeBuilder(3, 31).U8(0).Raw({1, 2, 3, 4}).Zeros(12).Raw({5, 6, 7}));  // a partial entry
  Add(NodeBuilder(3, 24).Text8("http://example.com/a,b", false));
  Add(NodeBuilder(3, 24));
  // A NUL in the middle of the URI, with two more characters before the node ends.
  Add(NodeBuilder(3, 24).Text8("ab").Text8("cd", false));
  Add(NodeBuilder(3, 27).Raw({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
  // The name field is 32 bytes: 11 characters, the NUL and 20 zeros.
  Add(NodeBuilder(3, 28).Text8("HomeNetwork").Zeros(20));
  // 32 characters fill the field completely and leave no room for a NUL.
  Add(NodeBuilder(3, 28).Text8("01234567890123456789012345678901", false));
  Add(NodeBuilder(3, 30).Raw({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}).U8(1));
  // Vendor, terminal, flow control, SAS, debug port and UART.
  for (uint8_t Type : {1, 3, 4}) {
    // The SubType of the vendor node differs by Type: 4 for hardware, 10 for messaging, 3 for
    // media. The same GUIDs go through all three, since the Type may change the text.
    const uint8_t SubType = Type == 1 ? 4 : (Type == 3 ? 10 : 3);
    for (const Bytes* Guid : {&GuidPcAnsi, &GuidVt100, &GuidVt100Plus, &GuidVtUtf8, &GuidDebugPort, &GuidOther}) {
      Add(NodeBuilder(Type, SubType).Raw(*Guid));
      // The same GUID with two bytes of data behind it, in case a recognised GUID is written
      // differently when data follows.
      Add(NodeBuilder(Type, SubType).Raw(*Guid).Raw({0xDE, 0xAD}));
    }
    // 4 and 0xFFFFFFFE have 0 and 2 in their low two bits, so they tell a comparison of the whole
    // value from one of the low bits alone.
    for (uint32_t Map : {0u, 1u, 2u, 3u, 4u, 0xFFFFFFFEu}) {
      Add(NodeBuilder(Type, SubType).Raw(GuidFlowControl).U32(Map));
    }
    for (uint16_t Info : {0x0000, 0x0070, 0x0001, 0x0011, 0x0172, 0x0002, 0x0003, 0x0082, 0x00F1, 0xFF32}) {
      // The two addresses are 64-bit integers in this layout, not the byte arrays of the (3, 22)
      // nodes above.
      Add(NodeBuilder(Type, SubType).Raw(GuidSas).U32(0x7).U64(0x1234).U64(5).U16(Info).U16(6));
    }
  }
  Add(NodeBuilder(3, 14).U32(0).U64(115200).U8(8).U8(1).U8(1));
  Add(NodeBuilder(3, 14).U32(0).U64(0).U8(0).U8(0).U8(0));
  // Two fields move together: Parity 2 to 6 goes with stop bits 0 to 4. UEFI defines parities up
  // to 5 and stop bits up to 3, so the last node has both out of range.
  for (uint8_t Parity = 2; Parity <= 6; ++Parity) {
    Add(NodeBuilder(3, 14).U32(0xFFFFFFFF).U64(0xFFFFFFFFFFFFFFFF).U8(7).U8(Parity).U8(Parity - 2));
  }
  // Media and BBS.
  Add(NodeBuilder(4, 1).U32(1).U64(0x800).U64(0x1000).U32(0x1234).Zeros(12).U8(1).U8(1));
  Add(NodeBuilder(4, 1).U32(2).U64(0x800).U64(0x100000).Raw(GuidOther).U8(2).U8(2));
  Add(NodeBuilder(4, 1).U32(3).U64(1).U64(2).Raw(GuidOther).U8(0).U8(0));
  Add(NodeBuilder(4, 1).U32(4).U64(0xFFFFFFFFFFFFFFFF).U64(2).Zeros(16).U8(0).U8(3));
  Add(NodeBuilder(4, 2).U32(1).U64(2).U64(3));
  Add(NodeBuilder(4, 4).Text16(u"\\EFI\\BOOT\\BOOTX64.EFI"));
  Add(NodeBuilder(4, 4).Text16(u"a,b(c)"));
  Add(NodeBuilder(4, 4).Text16(u"NoNul", false));
  // Only the terminator, so the path is empty but well formed, with a Length of 6.
  Add(NodeBuilder(4, 4).Text16(u""));
  Add(NodeBuilder(4, 5).Raw(GuidOther));
  Add(NodeBuilder(4, 7).Raw(GuidOther));
  Add(NodeBuilder(4, 6).Raw(GuidOther));
  Add(NodeBuilder(4, 8).U32(0).U64(1).U64(0xFFFFFFFFFFFFFFFF));
  for (const Bytes* Guid : {&GuidVirtualDisk, &GuidVirtualCd, &GuidPersistentDisk, &GuidPersistentCd, &GuidOther}) {
    Add(NodeBuilder(4, 9).U64(0x1000).U64(0x1FFF).Raw(*Guid).U16(0xFFFF));
  }
  // 1 to 6 are the device types with a name of their own in the text; 7 and 0xFFFF lie outside
  // them.
  for (uint16_t Device : {1, 2, 3, 4, 5, 6, 7, 0xFFFF}) {
    Add(NodeBuilder(5, 1).U16(Device).U16(0x1).Text8("Boot Device"));
  }
  Add(NodeBuilder(5, 1).U16(2).U16(0x8000).Text8("NoNul", false));
  // A second node for the rows above that have one: the extremes of their fields.
  Add(NodeBuilder(1, 2).U8(0xFF));
  Add(NodeBuilder(1, 5).U32(0));
  Add(NodeBuilder(3, 2).U16(0xFFFF).U16(0));
  Add(NodeBuilder(3, 3).U32(0xFFFFFFFF).U64(0).U64(0xFFFFFFFFFFFFFFFF));
  Add(NodeBuilder(3, 21).U32(0).Zeros(8).Raw(Bytes(8, 0xFF)));
  Add(NodeBuilder(3, 23).U32(0xFFFFFFFF).Zeros(8));
  Add(NodeBuilder(3, 25).U8(0xFF).U8(0xFF));
  Add(NodeBuilder(3, 26).U8(0));
  Add(NodeBuilder(3, 29).U8(0xFF));
  Add(NodeBuilder(3, 6).U32(0));
  Add(NodeBuilder(3, 9).U32(0xFFFFFFFF).Zeros(16).U64(0xFFFFFFFFFFFFFFFF).U64(0).U64(0x123456789ABCDEF0));
  Add(NodeBuilder(3, 17).U8(0xFF));
  Add(NodeBuilder(3, 18).U16(0).U16(0).U16(0xFFFF));
  Add(NodeBuilder(3, 5).U8(0xFF).U8(0));
  Add(NodeBuilder(3, 27).Raw(Bytes(6, 0xFF)));
  Add(NodeBuilder(3, 30).Raw(Bytes(6, 0xAB)).U8(0xFF));
  Add(NodeBuilder(4, 2).U32(0xFFFFFFFF).U64(0xFFFFFFFFFFFFFFFF).U64(0));
  Add(NodeBuilder(4, 5).Zeros(16));
  Add(NodeBuilder(4, 7).Raw(GuidPcAnsi));
  Add(NodeBuilder(4, 6).Raw(Bytes(16, 0xFF)));
  Add(NodeBuilder(4, 8).U32(0xFFFFFFFF).U64(0x8000000000000000).U64(0));
  // End of instance.
  Add(NodeBuilder(0x7F, 1));
  // Four bytes behind the header, where the end node above has none.
  Add(NodeBuilder(0x7F, 1).U32(0x04030201));
  return Nodes;
}
}  // namespace

// Brings up both builds side by side for each test and offers the comparisons that the tests
// share. Host and Shipped are filled in by SetUp and are unusable before it has finished.
class ImageCorpus : public DriverImageTest {
 protected:
  void SetUp() override {
    DriverImageTest::SetUp();
    // A failed ASSERT in the base class only leaves the base's SetUp. Without this check the code
    // would go on and use an image that may not be loaded.
    if (HasFatalFailure()) return;
    SimBootServicesInstall();
    ASSERT_EQ(RunEntry(), EFI_SUCCESS);
    // Read after SimBootServicesInstall, so that Pool is the simulated table that the host's
    // converters allocate from.
    Host = {"host build", NodeParserTable, NodeFormatterTable, DriverBootServices};
    // These pointers lead into the image's memory. The size and offset checks at the top of the
    // file are what allows reading them through the host's row types.
    Shipped = {"image", Symbol<NodeParserRow>("NodeParserTable"), Symbol<NodeFormatterRow>("NodeFormatterTable"),
               ImageDriverBootServices()};
    ASSERT_NE(Shipped.Parsers, nullptr);
    ASSERT_NE(Shipped.Formatters, nullptr);
    // The image must allocate from the dispatcher's table. If it shared the simulated pool, the
    // two builds' blocks could no longer be told apart.
    ASSERT_EQ(Shipped.Pool, &Firmware().BootServices);
  }
  void TearDown() override {
    // EXPECT and not ASSERT, so that the base class's TearDown still runs after a failure here.
    EXPECT_EQ(SimPoolLiveBlocks(), 0u) << "the host build left pool blocks live";
    EXPECT_TRUE(SimPoolFaults().empty()) << "the host build misused its pool";
    DriverImageTest::TearDown();
  }

  // Formats Node in both builds with all four flag combinations; counts differences.
  void CompareFormatting(const Bytes& Node, const std::string& Origin) {
    // Bit 0 is DisplayOnly and bit 1 is AllowShortcuts, so 0 to 3 covers each combination once.
    for (int Flags = 0; Flags < 4; ++Flags) {
      const bool DisplayOnly = (Flags & 1) != 0, AllowShortcuts = (Flags & 2) != 0;
      const FormatOutcome OnHost = RunFormatter(Host, Node, DisplayOnly, AllowShortcuts);
      const FormatOutcome InImage = RunFormatter(Shipped, Node, DisplayOnly, AllowShortcuts);
      ++Formatted;
      EXPECT_EQ(InImage, OnHost) << Origin << ", node " << Hex(Node) << ", DisplayOnly " << DisplayOnly
                                 << ", AllowShortcuts " << AllowShortcuts;
    }
  }

  // The node as it is and cut to every shorter Length down to the header.
  void CompareFormattingAtEveryLength(const Bytes& Node, const std::string& Origin) {
    // Stops at 4 because Cut rewrites the header. A 6-byte node is compared at 6, 5 and 4, which
    // with the flags makes 12 comparisons. The first pass is the whole node.
    for (size_t Length = Node.size(); Length >= 4; --Length) {
      CompareFormatting(Cut(Node, Length), Origin);
    }
  }

  Build Host{};
  Build Shipped{};
  // Goes up by one for each comparison, so that a test can show that it compared anything at all.
  size_t Formatted = 0;
};

TEST_F(ImageCorpus, TablesMatchTheHostBuildRowForRow) {
  // The bound includes the row after the last one: the searches rely on the null row there, so it
  // has to match as well.
  for (UINTN Row = 0; Row <= NodeParserCount; ++Row) {
    const NodeParserRow& Image = Shipped.Parsers[Row];
    const NodeParserRow& HostRow = Host.Parsers[Row];
    // Only the end row has no keyword. The continue keeps the string construction below away from
    // a null pointer.
    if (HostRow.Keyword == nullptr) {
      EXPECT_EQ(Image.Keyword, nullptr) << "parser row " << Row;
      EXPECT_EQ(Image.Parser, nullptr) << "parser row " << Row;
      continue;
    }
    // ASSERT, because the next line reads through the pointer.
    ASSERT_NE(Image.Keyword, nullptr) << "parser row " << Row;
    // The characters are compared, not the pointers, since each build has its own copy of the
    // literals.
    EXPECT_EQ(std::u16string(Image.Keyword), std::u16string(HostRow.Keyword)) << "parser row " << Row;
  }
  for (UINTN Row = 0; Row <= NodeFormatterCount; ++Row) {
    // Formatter is left out because the two builds' functions have different addresses; the other
    // tests compare what they do.
    EXPECT_EQ(Shipped.Formatters[Row].Type, Host.Formatters[Row].Type) << "formatter row " << Row;
    EXPECT_EQ(Shipped.Formatters[Row].SubType, Host.Formatters[Row].SubType) << "formatter row " << Row;
  }
  const auto* Names = Symbol<NodeTypeNameRow>("NodeTypeNames");
  ASSERT_NE(Names, nullptr);
  for (UINTN Row = 0; Row <= NodeTypeNameCount; ++Row) {
    EXPECT_EQ(Names[Row].Type, NodeTypeNames[Row].Type) << "type name row " << Row;
    // A std::u16string must not be made from a null pointer, so the texts are compared only when
    // both exist. Otherwise the rows agree only if both keywords are null.
    if (NodeTypeNames[Row].Keyword != nullptr && Names[Row].Keyword != nullptr) {
      EXPECT_EQ(std::u16string(Names[Row].Keyword), std::u16string(NodeTypeNames[Row].Keyword));
    } else {
      EXPECT_EQ(Names[Row].Keyword == nullptr, NodeTypeNames[Row].Keyword == nullptr) << "type name row " << Row;
    }
  }
}

// Guards the corpus itself: a keyword or formatter row added to the tables without test data fails
// here instead of going uncompared.
TEST_F(ImageCorpus, CorpusCoversEveryKeywordAndEveryFormatterRow) {
  // A set, so a keyword with several cases still counts once and the count below is 0 or 1.
  std::set<std::u16string> Keywords;
  for (const ParseCase& Case : ParseCorpus) Keywords.insert(Case.Keyword);
  // Stops before the end row, whose null Keyword could not be turned into a string.
  for (UINTN Row = 0; Row < NodeParserCount; ++Row) {
    EXPECT_EQ(Keywords.count(Host.Parsers[Row].Keyword), 1u)
        << "no parse case for keyword row " << Row << " " << Printable(Host.Parsers[Row].Keyword);
  }
  // A multiset, because the check below needs to know how many nodes a row has, not just whether
  // it has one.
  std::multiset<std::pair<int, int>> Rows;
  for (const Bytes& Node : HandMadeNodes()) Rows.insert({Node[0], Node[1]});
  for (UINTN Row = 0; Row < NodeFormatterCount; ++Row) {
    EXPECT_GE(Rows.count({Host.Formatters[Row].Type, Host.Formatters[Row].SubType}), 2u)
        << "fewer than two hand-made nodes for formatter row " << Row << " (" << int(Host.Formatters[Row].Type) << ","
        << int(Host.Formatters[Row].SubType) << ")";
  }
}

// Goes the whole way round: text to node in both builds, then the node back to text in both, at
// every shorter Length too.
TEST_F(ImageCorpus, EveryKeywordParsesAndFormatsBackAsOnTheHost) {
  size_t Parsed = 0;
  for (const ParseCase& Case : ParseCorpus) {
    const std::string Origin = Printable(Case.Keyword) + "(" + Printable(Case.Params) + ")";
    const ParseOutcome OnHost = RunParser(Host, Case.Keyword, Case.Params);
    const ParseOutcome InImage = RunParser(Shipped, Case.Keyword, Case.Params);
    EXPECT_EQ(InImage, OnHost) << Origin;
    // Only the host's node goes on to the formatters. If the image's node differs, the comparison
    // above has already failed, and both builds' formatters still get the same input.
    if (OnHost.Node) {
      ++Parsed;
      CompareFormattingAtEveryLength(*OnHost.Node, "formatting the node of " + Origin);
    }
  }
  // Without this, parsers that refuse every text in both builds would agree with each other and
  // pass.
  EXPECT_GT(Parsed, 0u);
  EXPECT_GT(Firmware().Allocations, 0u) << "the image's converters never used the image's pool";
}

TEST_F(ImageCorpus, HandMadeNodesFormatAsOnTheHostAtEveryLength) {
  for (const Bytes& Node : HandMadeNodes()) {
    CompareFormattingAtEveryLength(Node, "hand-made node");
  }
  // An empty node list would otherwise pass without a single comparison.
  EXPECT_GT(Formatted, 0u);
}

TEST_F(ImageCorpus, OneBufferGrowsAlikeAcrossManyAppends) {
  // Every hand-made node appended to one buffer, as a whole-path writer would: the text
  // buffer grows through the pool many times, holding earlier text.
  for (int Flags = 0; Flags < 4; ++Flags) {
    // New buffers for each flag combination; within one combination they carry the text from node
    // to node.
    TextBuffer HostBuffer{}, ImageBuffer{};
    for (const Bytes& Node : HandMadeNodes()) {
      AppendNode(Host, HostBuffer, Node, (Flags & 1) != 0, (Flags & 2) != 0);
      AppendNode(Shipped, ImageBuffer, Node, (Flags & 1) != 0, (Flags & 2) != 0);
    }
    // Collected once, after the last node: this compares the whole text and its Length, and frees
    // the one block that each build still holds.
    const FormatOutcome OnHost = Collect(Host, HostBuffer);
    const FormatOutcome InImage = Collect(Shipped, ImageBuffer);
    EXPECT_EQ(InImage, OnHost) << "flags " << Flags;
  }
}

TEST_F(ImageCorpus, ImageWritesTheDocumentedTexts) {
  // Anchors for the comparison: the image alone against known bytes and texts, so two
  // builds that agree on nothing useful cannot pass.
  struct Case {
    const char16_t* Keyword;
    const char16_t* Params;
    // Written the way Hex prints a node, header included.
    const char* NodeHex;
    // The text with both flags off.
    const char16_t* Text;
  };
  // Worked out by hand from the node layouts. Pci stores the function before the device, so
  // 0x1F,0x2 becomes 02 1F. In the Dns node, Length 0x15 is 4 bytes of header, 1 for the address
  // family and 16 for the address.
  const Case Cases[] = {
      {u"Pci", u"0x1F,0x2", "01 01 06 00 02 1F", u"Pci(0x1F,0x2)"},
      {u"MemoryMapped", u"0xB,0xE0000000,0xEFFFFFFF",
       "01 03 18 00 0B 00 00 00 00 00 00 E0 00 00 00 00 FF FF FF EF 00 00 00 00",
       u"MemoryMapped(0xB,0xE0000000,0xEFFFFFFF)"},
      {u"PciRoot", u"0", "02 01 0C 00 D0 41 03 0A 00 00 00 00", u"PciRoot(0x0)"},
      {u"Dns", u"::ffff:1.2.3.4", "03 1F 15 00 01 00 00 00 00 00 00 00 00 00 00 FF FF 01 02 03 04",
       u"Dns(0000:0000:0000:0000:0000:FFFF:0102:0304)"},
      {u"Acpi", u"0x12340443,0x2", "02 01 0C 00 43 04 34 12 02 00 00 00", u"Acpi(0x12340443,0x2)"},
      {u"AcpiAdr", u"0x80010100,0x80010200", "02 03 0C 00 00 01 01 80 00 02 01 80", u"AcpiAdr(0x80010100,0x80010200)"},
      {u"HardwarePath", u"0x5,0011", "01 05 06 00 00 11", u"HardwarePath(0x5,0011)"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Printable(Each.Keyword) + "(" + Printable(Each.Params) + ")");
    const ParseOutcome Parsed = RunParser(Shipped, Each.Keyword, Each.Params);
    // ASSERT, because the node is dereferenced in the lines that follow.
    ASSERT_TRUE(Parsed.Node.has_value());
    EXPECT_EQ(Hex(*Parsed.Node), Each.NodeHex);
    const FormatOutcome Text = RunFormatter(Shipped, *Parsed.Node, false, false);
    // Both sides go through Printable so that a failure shows readable text instead of UTF-16 code
    // units.
    EXPECT_EQ(Printable(Text.Text), Printable(Each.Text));
  }
}

TEST_F(ImageCorpus, LongTextsAtTheLengthLimitAsOnTheHost) {
  // The largest URI node, and one character more, which is refused rather than cut.
  for (const std::u16string& Params : {std::u16string(65531, u'u'), std::u16string(65532, u'u')}) {
    SCOPED_TRACE(testing::Message() << "Uri of " << Params.size() << " characters");
    const ParseOutcome InImage = RunParser(Shipped, u"Uri", Params);
    // Takes in the text that is left too, so even a refused URI must leave its parameter text the
    // same in both builds.
    EXPECT_EQ(InImage, RunParser(Host, u"Uri", Params));
    // Length is a 16-bit field: 4 + 65531 = 65535 just fits, while 4 + 65532 = 65536 would wrap to
    // 0.
    EXPECT_EQ(InImage.Node.has_value(), Params.size() == 65531);
  }
}

using ImageCorpusDeathTest = ImageCorpus;

// The suite's name ends in DeathTest, which makes gtest run it ahead of the other suites.
TEST_F(ImageCorpusDeathTest, AFaultInTheImageThatIsNoPortAccessIsNotSwallowed) {
  // The port trap steps over in and out only; a wild write in the image still kills the
  // process (or reaches the sanitizer's report).
  using MemCopyRoutine = VOID*(EFIAPI*)(VOID*, const VOID*, UINTN);
  // The routine follows the Microsoft x64 convention, so it has to be called through an EFIAPI
  // pointer type or its arguments would arrive in the wrong registers.
  auto Copy = reinterpret_cast<MemCopyRoutine>(SymbolAddress("MemCopy"));
  ASSERT_NE(Copy, nullptr);
  const UINT8 Source[4] = {1, 2, 3, 4};
  // Address 16 lies in the unmapped first page, so the first write faults. The empty pattern
  // accepts any output, since a plain signal and a sanitizer print different things.
  EXPECT_DEATH(Copy(reinterpret_cast<VOID*>(16), Source, sizeof(Source)), "");
}
