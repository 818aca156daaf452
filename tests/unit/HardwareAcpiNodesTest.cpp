/*
 * Checks the conversion of hardware (type 1) and ACPI (type 2) device path nodes from text to
 * bytes and back. Most tests walk a table: text goes through ParseNodeText and is compared as hex
 * bytes, or node bytes go through FormatNode and are compared as text, and the round-trip tests
 * chain the two. The length-limit and failure tests use the simulated pool, whose allocation
 * counter and armed failure are shared state. They therefore compare against a count taken
 * beforehand, and clear an armed failure with SimPoolFailAllocation(0) before going on.
 */
#include <memory>

#include "NodeTestSupport.h"
#include "devicepath/HardwareAcpiNodes.h"
#include "devicepath/NodeSupport.h"

namespace {
using HardwareAcpiNodesTest = PoolTest;

// An expanded ACPI node from its three numbers and its strings in stored order.
Bytes AcpiExBytes(uint32_t Hid, uint32_t Uid, uint32_t Cid, const std::string& HidStr, const std::string& UidStr,
                  const std::string& CidStr) {
  // The last two bytes are the Length field, low byte first. They stay zero until the strings are
  // in, because only then is the total size known.
  Bytes Node = {2, 2, 0, 0};
  // Stored order is HID, UID, CID, which differs from the AcpiEx text, where CID comes before UID.
  // Each number goes in low byte first: 0x0A0341D0 becomes D0 41 03 0A.
  for (uint32_t Value : {Hid, Uid, Cid}) {
    for (int Shift = 0; Shift < 32; Shift += 8) Node.push_back(static_cast<uint8_t>(Value >> Shift));
  }
  for (const std::string* Text : {&HidStr, &UidStr, &CidStr}) {
    Node.insert(Node.end(), Text->begin(), Text->end());
    // An empty string still contributes its NUL, so the smallest node built here is 4 + 12 + 3 =
    // 19 bytes.
    Node.push_back(0);
  }
  Node[2] = static_cast<uint8_t>(Node.size());
  Node[3] = static_cast<uint8_t>(Node.size() >> 8);
  return Node;
}

// The first three characters give five bits each, so case does not matter, and the hex digits
// after them fill the upper 16 bits. For PNP0A03: P=16, N=14, P=16 gives 0x4000 + 0x1C0 + 0x10 =
// 0x41D0, and 0A03 goes on top. Only the low 16 bits of the number are kept (12345 becomes
// 0x2345), and text that is not hex counts as 0. A text that ends early leaves its remaining
// letters 0. A 0x prefix has no special meaning at this level: '0', 'x' and '1' are taken as the
// three letters.
TEST_F(HardwareAcpiNodesTest, EisaIdFromText) {
  struct Case {
    std::u16string Text;
    uint32_t Id;
  } Cases[] = {
      {u"PNP0A03", 0x0A0341D0},
      {u"pnp0a03", 0x0A0341D0},
      {u"ABC1234", 0x12340443},
      {u"ABC12345", 0x23450443},
      {u"PNP", 0x000041D0},
      {u"PNPxyz", 0x000041D0},
      {u"0x12340443", 0x04434311},
      {u"@[_1", 0x0001037F},
      {u"PN", 0x000041C0},
      {u"P", 0x00004000},
      {u"", 0},
  };
  for (const Case& C : Cases) {
    // An exactly-sized copy: the sanitizers catch a read past the terminator.
    std::unique_ptr<CHAR16[]> Exact(new CHAR16[C.Text.size() + 1]);
    // The extra element copies the terminator, which is the last readable element of the buffer.
    std::copy(C.Text.c_str(), C.Text.c_str() + C.Text.size() + 1, Exact.get());
    EXPECT_EQ(EisaIdFromText(Exact.get()), C.Id) << Narrow(C.Text.c_str());
  }
}

// Covers parameter order, defaults and truncation. Pci takes the device first but stores the
// function first, and keeps one byte of each, so 258 (0x102) is stored as 02. Missing numbers
// become 0. The second BMC parameter is hex even without a prefix, so 100 means 0x100. AcpiAdr
// stops at the first empty parameter, yet holds at least one value.
TEST_F(HardwareAcpiNodesTest, TextsBuildTheirNodes) {
  // In the AcpiEx rows the text order is HID, CID, UID, HIDSTR, CIDSTR, UIDSTR, while the bytes
  // hold UID before CID and UIDSTR before CIDSTR. A CID of "0" there is read as identifier text:
  // '0' supplies 16 as the first letter, giving 0x4000, or 00 40 00 00. AcpiExp instead stores 0
  // for a CID of "0" or "0A03".
  struct Case {
    const char* Text;
    const char* Node;
  } Cases[] = {
      {"Pci(0x1F,0x2)", "01 01 06 00 02 1F"},
      {"Pci(0x1F)", "01 01 06 00 00 1F"},
      {"Pci(0x11F,0)", "01 01 06 00 00 1F"},
      {"Pci(31,258)", "01 01 06 00 02 1F"},
      {"PcCard()", "01 02 05 00 00"},
      {"PcCard(0x3)", "01 02 05 00 03"},
      {"MemoryMapped(0xB,0xE0000000,0xEFFFFFFF)", "01 03 18 00 0B000000 000000E000000000 FFFFFFEF00000000"},
      {"MemoryMapped(0x10000000B,5,1)", "01 03 18 00 0B000000 0500000000000000 0100000000000000"},
      {"Ctrl(0x5)", "01 05 08 00 05 00 00 00"},
      {"Ctrl(0x123456789)", "01 05 08 00 89 67 45 23"},
      {"BMC(1,F0000)", "01 06 0D 00 01 00000F0000000000"},
      {"BMC(1,100)", "01 06 0D 00 01 0001000000000000"},
      {"BMC(0x1,0x100)", "01 06 0D 00 01 0001000000000000"},
      {"BMC(2,0xFEDCBA9876543210)", "01 06 0D 00 02 1032547698BADCFE"},
      {"Acpi(PNP0A03,0)", "02 01 0C 00 D0 41 03 0A 00 00 00 00"},
      {"PciRoot(0)", "02 01 0C 00 D0 41 03 0A 00 00 00 00"},
      {"PcieRoot(0x1)", "02 01 0C 00 D0 41 08 0A 01 00 00 00"},
      {"Floppy(2)", "02 01 0C 00 D0 41 04 06 02 00 00 00"},
      {"Keyboard()", "02 01 0C 00 D0 41 01 03 00 00 00 00"},
      {"Serial(0x1)", "02 01 0C 00 D0 41 01 05 01 00 00 00"},
      {"ParallelPort(0x100000003)", "02 01 0C 00 D0 41 01 04 03 00 00 00"},
      {"Acpi(pnp0501,1)", "02 01 0C 00 D0 41 01 05 01 00 00 00"},
      {"Acpi(ABC1234,2)", "02 01 0C 00 43 04 34 12 02 00 00 00"},
      {"AcpiExp(PNP0A03,0,MYUID)", "02 02 18 00 D0 41 03 0A 00 00 00 00 00 00 00 00 00 4D 59 55 49 44 00 00"},
      {"AcpiExp(PNP0A08,PNP0A03,U)", "02 02 14 00 D0 41 08 0A 00 00 00 00 D0 41 03 0A 00 55 00 00"},
      {"AcpiExp(PNP0A08,0A03,U)", "02 02 14 00 D0 41 08 0A 00 00 00 00 00 00 00 00 00 55 00 00"},
      {"AcpiExp(PNP0A08)", "02 02 13 00 D0 41 08 0A 00 00 00 00 00 00 00 00 00 00 00"},
      {"AcpiEx(ABC0001,PNP0A03,0x7,HS,CS,US)",
       "02 02 19 00 43 04 01 00 07 00 00 00 D0 41 03 0A 48 53 00 55 53 00 43 53 00"},
      {"AcpiEx()", "02 02 13 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"AcpiEx(PNP0A03,0,0,,,)", "02 02 13 00 D0 41 03 0A 00 00 00 00 00 40 00 00 00 00 00"},  // "0" lacks letters
      {"AcpiAdr(0x80010100,0x80010200)", "02 03 0C 00 00 01 01 80 00 02 01 80"},
      {"AcpiAdr()", "02 03 08 00 00 00 00 00"},
      {"AcpiAdr(1,,2)", "02 03 08 00 01 00 00 00"},
      {"AcpiAdr(1,2,0x100000003)", "02 03 10 00 01 00 00 00 02 00 00 00 03 00 00 00"},
  };
  for (const Case& C : Cases) {
    std::optional<Bytes> Node = ParseNodeText(C.Text);
    // A fatal assertion is needed here, since the next line dereferences the optional.
    ASSERT_TRUE(Node.has_value()) << C.Text;
    // The expected bytes are spaced by field for reading, so they are parsed and printed again to
    // get the same spacing as the actual node.
    EXPECT_EQ(HexText(*Node), HexText(HexBytes(C.Node))) << C.Text;
  }
}

// For expanded nodes that are not display-only, AcpiExp is chosen when UIDSTR is the only
// non-empty string, and a numeric UID is then dropped, as in the row with UID 5. Otherwise the
// six-parameter AcpiEx form is written. Display-only text prefers a nonzero UID over UIDSTR and
// uses HIDSTR or CIDSTR where the number is 0. It becomes PciRoot or PcieRoot when HID or CID
// carries product number 0A03 or 0A08. AcpiAdr ignores trailing bytes that do not fill a whole
// value: a 15-byte node yields two values.
TEST_F(HardwareAcpiNodesTest, NodesAreWrittenAsText) {
  struct Case {
    Bytes Node;
    bool DisplayOnly;
    const char* Text;
  } Cases[] = {
      {HexBytes("01 01 06 00 02 1F"), false, "Pci(0x1F,0x2)"},
      {HexBytes("01 02 05 00 00"), false, "PcCard(0x0)"},
      {HexBytes("01 03 18 00 0B000000 000000E000000000 FFFFFFEF00000000"), false,
       "MemoryMapped(0xB,0xE0000000,0xEFFFFFFF)"},
      {HexBytes("01 05 08 00 FF FF FF FF"), false, "Ctrl(0xFFFFFFFF)"},
      {HexBytes("01 06 0D 00 01 0001000000000000"), false, "BMC(0x1,0x100)"},
      {HexBytes("02 01 0C 00 D0 41 03 0A 00 00 00 00"), false, "PciRoot(0x0)"},
      {HexBytes("02 01 0C 00 D0 41 08 0A 01 00 00 00"), true, "PcieRoot(0x1)"},
      {HexBytes("02 01 0C 00 D0 41 04 06 02 00 00 00"), false, "Floppy(0x2)"},
      {HexBytes("02 01 0C 00 D0 41 01 03 00 00 00 00"), false, "Keyboard(0x0)"},
      {HexBytes("02 01 0C 00 D0 41 01 05 01 00 00 00"), false, "Serial(0x1)"},
      {HexBytes("02 01 0C 00 D0 41 01 04 0A 00 00 00"), false, "ParallelPort(0xA)"},
      {HexBytes("02 01 0C 00 D0 41 05 0A 00 00 00 00"), false, "Acpi(PNP0A05,0x0)"},
      {HexBytes("02 01 0C 00 43 04 34 12 02 00 00 00"), false, "Acpi(0x12340443,0x2)"},
      {HexBytes("02 01 0C 00 D1 41 03 0A 02 00 00 00"), false, "Acpi(0x0A0341D1,0x2)"},
      // Expanded ACPI: the AcpiExp form, the display forms and the full form.
      {AcpiExBytes(0x0A0341D0, 0, 0, "", "MYUID", ""), false, "AcpiExp(PNP0A03,0,MYUID)"},
      {AcpiExBytes(0x0A0341D0, 0, 0, "", "MYUID", ""), true, "PciRoot(MYUID)"},
      {AcpiExBytes(0x0A0341D0, 5, 0, "", "MYUID", ""), true, "PciRoot(0x5)"},
      {AcpiExBytes(0x0A0841D0, 5, 0x0A0341D0, "", "MYUID", ""), false, "AcpiExp(PNP0A08,PNP0A03,MYUID)"},
      {AcpiExBytes(0x0A0841D0, 0, 0x0A0341D0, "", "MYUID", ""), true, "PcieRoot(MYUID)"},
      {AcpiExBytes(0x00010443, 0, 0x0A0841D0, "", "", ""), true, "PcieRoot()"},
      {AcpiExBytes(0x0A030443, 0, 0, "H", "", ""), true, "PciRoot()"},  // the vendor code is not compared
      {AcpiExBytes(0x00010443, 7, 0x0A0341D0, "HS", "US", "CS"), false, "AcpiEx(ABC0001,PNP0A03,0x7,HS,CS,US)"},
      {AcpiExBytes(0x00010443, 7, 0x0A0341D0, "HS", "US", "CS"), true, "PciRoot(0x7)"},
      {AcpiExBytes(0x00010443, 0, 0x00020443, "HS", "US", "CS"), true, "AcpiEx(ABC0001,ABC0002,US)"},
      {AcpiExBytes(0x00010443, 7, 0x00020443, "HS", "US", "CS"), true, "AcpiEx(ABC0001,ABC0002,0x7)"},
      {AcpiExBytes(0, 0, 0, "HS", "US", "CS"), true, "AcpiEx(HS,CS,US)"},
      {AcpiExBytes(0, 0, 0, "HS", "US", "CS"), false, "AcpiEx(@@@0000,@@@0000,0x0,HS,CS,US)"},
      {AcpiExBytes(0, 0, 0, "", "", ""), false, "AcpiEx(@@@0000,@@@0000,0x0,,,)"},
      {AcpiExBytes(0x1234037F, 1, 0xFFFFFFFF, "", "", "C"), false, "AcpiEx(@[_1234,___FFFF,0x1,,C,)"},
      {AcpiExBytes(0x0A0341D0, 0, 0, "", "", ""), true, "PciRoot()"},
      {HexBytes("02 03 0C 00 00 01 01 80 00 02 01 80"), false, "AcpiAdr(0x80010100,0x80010200)"},
      {HexBytes("02 03 08 00 00 00 00 00"), false, "AcpiAdr(0x0)"},
      {HexBytes("02 03 0A 00 01 00 00 00 02 00"), false, "AcpiAdr(0x1)"},
      {HexBytes("02 03 0F 00 01 00 00 00 02 00 00 00 03 00 00"), false, "AcpiAdr(0x1,0x2)"},
  };
  for (const Case& C : Cases) {
    // Only the expanded ACPI formatter consults DisplayOnly; none consults AllowShortcuts.
    const bool Expanded = C.Node[0] == 2 && C.Node[1] == 2;
    // Bit 0 inverts the row's DisplayOnly and bit 1 sets AllowShortcuts, so a row whose text
    // depends on neither is checked in all four combinations.
    for (int Flags = 0; Flags < 4; ++Flags) {
      const bool DisplayOnly = (Flags & 1) != 0 ? !C.DisplayOnly : C.DisplayOnly;
      const bool AllowShortcuts = (Flags & 2) != 0;
      // An expanded node has different text in the other display mode, so its row holds only for
      // the mode it names. Two of the four combinations remain.
      if (Expanded && DisplayOnly != C.DisplayOnly) continue;
      EXPECT_EQ(FormatNode(C.Node, DisplayOnly, AllowShortcuts), C.Text) << HexText(C.Node) << " flags " << Flags;
      // Inside a path a node may start at any address; the fields are read unaligned.
      EXPECT_EQ(FormatNodeAtOddAddress(C.Node, DisplayOnly, AllowShortcuts), C.Text) << HexText(C.Node);
    }
  }
}

// All three strings must end inside the node. With 16 bytes of header and numbers, that takes at
// least 19 bytes, but the first two rows show that 19 is not sufficient when a NUL is absent. Such
// a node falls back to the generic form under every flag combination instead of being read past
// its end.
TEST_F(HardwareAcpiNodesTest, ExpandedNodeWithUnterminatedStringsIsWrittenGenerically) {
  const Bytes Malformed[] = {
      HexBytes("02 02 13 00 D0 41 03 0A 00 00 00 00 00 00 00 00 41 42 43"),  // no NUL at all
      HexBytes("02 02 13 00 D0 41 03 0A 00 00 00 00 00 00 00 00 00 00 43"),  // CIDSTR runs to the end
      HexBytes("02 02 12 00 D0 41 03 0A 00 00 00 00 00 00 00 00 00 00"),     // room for two strings only
      HexBytes("02 02 10 00 D0 41 03 0A 00 00 00 00 00 00 00 00"),
      HexBytes("02 02 0C 00 D0 41 03 0A 00 00 00 00"),
  };
  for (const Bytes& Node : Malformed) {
    for (int Flags = 0; Flags < 4; ++Flags) {
      EXPECT_EQ(FormatNode(Node, Flags & 1, Flags & 2), GenericForm(Node)) << HexText(Node);
    }
  }
}

// These texts are already in the form the formatter writes, so parsing and formatting must
// reproduce them exactly. The @@@0000 entries work because '@' has zero in its low five bits and
// therefore reads back as identifier 0.
TEST_F(HardwareAcpiNodesTest, CanonicalTextsReadBackToThemselves) {
  const char* Texts[] = {
      "Pci(0x1F,0x2)",
      "PcCard(0x3)",
      "MemoryMapped(0xB,0xE0000000,0xEFFFFFFF)",
      "Ctrl(0x5)",
      "BMC(0x1,0x100)",
      "Acpi(PNP0A05,0x1)",
      "Acpi(0x12340443,0x2)",
      "Acpi(0x0A0341D1,0x2)",
      "PciRoot(0x1)",
      "PcieRoot(0x2)",
      "Floppy(0x0)",
      "Keyboard(0x0)",
      "Serial(0x1)",
      "ParallelPort(0x0)",
      "AcpiEx(ABC0001,PNP0A03,0x7,HS,CS,US)",
      "AcpiEx(@@@0000,@@@0000,0x0,,,)",
      "AcpiExp(PNP0A03,0,MYUID)",
      "AcpiExp(PNP0A08,PNP0A03,MYUID)",
      "AcpiAdr(0x80010100,0x80010200)",
      "AcpiAdr(0x0)",
  };
  for (const char* Text : Texts) {
    std::optional<Bytes> Node = ParseNodeText(Text);
    ASSERT_TRUE(Node.has_value()) << Text;
    EXPECT_EQ(FormatNode(*Node), Text);
  }
  // Documented non-round-trips: the shortcut keywords win over Acpi, and an identifier
  // text outside PNP is written as a number.
  struct Pair {
    // Text is what gets parsed, and Written is the different text that the resulting node formats
    // to.
    const char* Text;
    const char* Written;
  } Pairs[] = {
      {"Acpi(PNP0A03,0)", "PciRoot(0x0)"},
      {"Acpi(ABC1234,2)", "Acpi(0x12340443,0x2)"},
      {"BMC(1,F0000)", "BMC(0x1,0xF0000)"},
      {"AcpiEx(PNP0A03,0,0x0,,,)", "AcpiEx(PNP0A03,P@@0000,0x0,,,)"},
      {"AcpiAdr(1,,2)", "AcpiAdr(0x1)"},
  };
  // In the AcpiEx pair the CID "0" is stored as 0x4000, whose letters are 16, 0, 0, so it is
  // written as P@@0000. In the AcpiAdr pair the 2 after the empty parameter never reaches the
  // node.
  for (const Pair& P : Pairs) {
    std::optional<Bytes> Node = ParseNodeText(P.Text);
    ASSERT_TRUE(Node.has_value()) << P.Text;
    EXPECT_EQ(FormatNode(*Node), P.Written) << P.Text;
  }
}

// An HID outside PNP is written as a number; Acpi reads a parameter that begins with
// 0x or 0X as that number (its low 32 bits), so the node comes back unchanged. Any
// other parameter, even one that is all digits, stays an identifier text.
TEST_F(HardwareAcpiNodesTest, AcpiReadsANumericHidBack) {
  struct Case {
    const char* Text;
    const char* Node;
    const char* Written;
  } Cases[] = {
      {"Acpi(0x12340443,2)", "02 01 0C 00 43 04 34 12 02 00 00 00", "Acpi(0x12340443,0x2)"},
      {"Acpi(0X12340443,0x2)", "02 01 0C 00 43 04 34 12 02 00 00 00", "Acpi(0x12340443,0x2)"},
      {"Acpi(0x0A0341D1,0x2)", "02 01 0C 00 D1 41 03 0A 02 00 00 00", "Acpi(0x0A0341D1,0x2)"},
      {"Acpi(0x00000000,0x0)", "02 01 0C 00 00 00 00 00 00 00 00 00", "Acpi(0x00000000,0x0)"},
      {"Acpi(0x1,0)", "02 01 0C 00 01 00 00 00 00 00 00 00", "Acpi(0x00000001,0x0)"},
      {"Acpi(0xffffffff,0)", "02 01 0C 00 FF FF FF FF 00 00 00 00", "Acpi(0xFFFFFFFF,0x0)"},
      {"Acpi(0x,0)", "02 01 0C 00 00 00 00 00 00 00 00 00", "Acpi(0x00000000,0x0)"},
      // The low 32 bits of a wider number; an overflow reads as all ones.
      {"Acpi(0x123456789,0)", "02 01 0C 00 89 67 45 23 00 00 00 00", "Acpi(0x23456789,0x0)"},
      {"Acpi(0x10000000000000000,0)", "02 01 0C 00 FF FF FF FF 00 00 00 00", "Acpi(0xFFFFFFFF,0x0)"},
      // A PNP number is the same node as its identifier text and takes its short form.
      {"Acpi(0x0A0341D0,0)", "02 01 0C 00 D0 41 03 0A 00 00 00 00", "PciRoot(0x0)"},
      {"Acpi(0x0A0541D0,1)", "02 01 0C 00 D0 41 05 0A 01 00 00 00", "Acpi(PNP0A05,0x1)"},
      // Not 0x at the very start: an identifier text, letters first.
      {"Acpi(00x12340443,2)", "02 01 0C 00 18 42 43 04 02 00 00 00", "Acpi(0x04434218,0x2)"},
      {"Acpi( 0x1234,2)", "02 01 0C 00 18 02 34 12 02 00 00 00", "Acpi(0x12340218,0x2)"},
      {"Acpi(12340443,2)", "02 01 0C 00 53 46 43 04 02 00 00 00", "Acpi(0x04434653,0x2)"},
  };
  // The identifier rows follow the letter packing. In 00x12340443 the letters '0', '0', 'x' give
  // 16, 16, 24, or 0x4000 + 0x200 + 0x18 = 0x4218, and the low 16 bits of the rest, 0x0443, go on
  // top. The leading space in " 0x1234" counts as a letter of value 0, which is why that row is
  // not read as a number.
  for (const Case& C : Cases) {
    std::optional<Bytes> Node = ParseNodeText(C.Text);
    ASSERT_TRUE(Node.has_value()) << C.Text;
    EXPECT_EQ(HexText(*Node), HexText(HexBytes(C.Node))) << C.Text;
    EXPECT_EQ(FormatNode(*Node), C.Written) << C.Text;
    // The written text may differ from the input, so it is parsed as well: the bytes must survive
    // even where the spelling does not.
    std::optional<Bytes> Again = ParseNodeText(C.Written);
    ASSERT_TRUE(Again.has_value()) << C.Written;
    EXPECT_EQ(HexText(*Again), HexText(*Node)) << C.Written << " reads back to the same node";
  }
}

TEST_F(HardwareAcpiNodesTest, ExpandedStringsUpToTheLengthLimit) {
  // 19 + 65,516 = 65,535: the three strings may hold 65,516 characters together.
  const std::string A(30000, 'a'), B(30000, 'b'), C(5516, 'c');
  // A, B and C are given as HIDSTR, CIDSTR and UIDSTR. The 19 in the sum above is 16 bytes of
  // header and numbers plus three terminators.
  std::optional<Bytes> Full = Parse("AcpiEx", "PNP0A03,PNP0A03,0," + A + "," + B + "," + C);
  ASSERT_TRUE(Full.has_value());
  ASSERT_EQ(Full->size(), 65535u);
  EXPECT_EQ((*Full)[16], 'a');
  // The terminator of HIDSTR, directly after its 30,000 characters. UIDSTR starts one byte later.
  EXPECT_EQ((*Full)[16 + 30000], 0);
  EXPECT_EQ((*Full)[16 + 30001], 'c');  // UIDSTR is stored second
  EXPECT_EQ((*Full)[65534], 0);
  EXPECT_EQ(FormatNode(*Full), "AcpiEx(PNP0A03,PNP0A03,0x0," + A + "," + B + "," + C + ")");
  // Taken after the successful parse, so that only allocations made by the refused texts would
  // show.
  const size_t Before = SimPoolAllocationCount();
  EXPECT_FALSE(Parse("AcpiEx", "PNP0A03,PNP0A03,0," + A + "," + B + "," + C + "c").has_value());
  // 19 + 65,517 = 65,536, which would wrap to 0 in 16 bits. The 1,100,000-character string below
  // would wrap to 51,443 and seem to fit, so the size has to be checked before it is narrowed.
  EXPECT_FALSE(Parse("AcpiEx", "PNP0A03,PNP0A03,0,,," + std::string(65517, 'u')).has_value());
  EXPECT_FALSE(Parse("AcpiEx", "PNP0A03,PNP0A03,0," + std::string(1100000, 'h') + ",,").has_value());
  EXPECT_FALSE(Parse("AcpiExp", "PNP0A03,0," + std::string(65517, 'u')).has_value());
  EXPECT_EQ(SimPoolAllocationCount(), Before) << "a refused text allocates nothing";
  // AcpiExp has the same limit: its two unused strings still take their terminators, leaving
  // 65,516 characters for UIDSTR.
  std::optional<Bytes> Exp = Parse("AcpiExp", "PNP0A03,0," + std::string(65516, 'u'));
  ASSERT_TRUE(Exp.has_value());
  EXPECT_EQ(Exp->size(), 65535u);
}

TEST_F(HardwareAcpiNodesTest, AdrNodeGrowsUpToTheLengthLimit) {
  std::string Values = "1";
  // Adds 16,381 values to the first one. Each is written with 0x and a digit, so none is an empty
  // parameter that would end the list early.
  for (int Index = 1; Index < 16382; ++Index) Values += ",0x" + std::to_string(Index % 10);
  std::optional<Bytes> Full = Parse("AcpiAdr", Values);
  ASSERT_TRUE(Full.has_value());
  // 4 + 4 * 16,382 = 65,532, the largest multiple of four that fits. One value more would make
  // 65,536.
  EXPECT_EQ(Full->size(), 4u + 4u * 16382u);
  EXPECT_EQ(HexText(Bytes(Full->end() - 4, Full->end())), "01 00 00 00");  // value 16,381: 0x1
  // One value more does not fit the 16-bit Length: NULL before anything is allocated.
  const size_t Before = SimPoolAllocationCount();
  EXPECT_FALSE(Parse("AcpiAdr", Values + ",2").has_value());
  // The count is already over the limit before the empty parameter is reached, so stopping there
  // does not rescue this list.
  EXPECT_FALSE(Parse("AcpiAdr", Values + ",2,3,,4").has_value());
  EXPECT_EQ(SimPoolAllocationCount(), Before);
  // Values after an empty parameter do not count.
  std::optional<Bytes> Cut = Parse("AcpiAdr", Values + ",,2,3");
  ASSERT_TRUE(Cut.has_value());
  EXPECT_EQ(Cut->size(), Full->size());
}

// The node is enlarged for each value after the first, so a failure can strike while an earlier
// block is still held. Each allocation is made to fail in turn, and no block may remain.
TEST_F(HardwareAcpiNodesTest, AdrNodeReleasesWhatItHoldsWhenAGrowthFails) {
  const size_t Before = SimPoolAllocationCount();
  ASSERT_TRUE(Parse("AcpiAdr", "1,2,3,4").has_value());
  // The count is measured on a run that succeeds, so the loop below reaches every allocation of
  // this text.
  const size_t Allocations = SimPoolAllocationCount() - Before;
  EXPECT_EQ(Allocations, 4u) << "one node and three growths";
  for (size_t K = 1; K <= Allocations; ++K) {
    SimPoolFailAllocation(K);
    EXPECT_FALSE(Parse("AcpiAdr", "1,2,3,4").has_value()) << "allocation " << K;
    SimPoolFailAllocation(0);
    // Live blocks are compared with zero, not with an earlier count, so a block left by the
    // successful parse above would be caught too.
    EXPECT_EQ(SimPoolLiveBlocks(), 0u) << "allocation " << K;
  }
}

TEST_F(HardwareAcpiNodesTest, ParsersYieldNullWhenTheNodeCannotBeAllocated) {
  for (const char* Text : {"Pci(1,2)", "PcCard(1)", "MemoryMapped(1,2,3)", "Ctrl(1)", "BMC(1,2)", "Acpi(PNP0A03,1)",
                           "PciRoot(1)", "PcieRoot(1)", "Floppy(1)", "Keyboard(1)", "Serial(1)", "ParallelPort(1)",
                           "AcpiEx(PNP0A03,PNP0A03,1,a,b,c)", "AcpiExp(PNP0A03,0,u)", "AcpiAdr(1)"}) {
    // Fails the first allocation of this text. It is armed again for each text and cleared
    // afterwards, so the cases stay independent.
    SimPoolFailAllocation(1);
    EXPECT_FALSE(ParseNodeText(Text).has_value()) << Text;
    SimPoolFailAllocation(0);
  }
}

// MinLength is the shortest length at which the node still has its specific form. For the two
// expanded nodes it equals the full size, because dropping even the last byte removes the
// terminator of CIDSTR. AcpiAdr needs only its header and one value, 8 bytes, though the sample
// holds two values.
TEST_F(HardwareAcpiNodesTest, FormattersReadOnlyTheirNodeAtEveryLength) {
  struct Case {
    const char* Node;
    size_t MinLength;
  } Cases[] = {
      {"01 01 06 00 02 1F", 6},
      {"01 02 05 00 03", 5},
      {"01 03 18 00 0B000000 000000E000000000 FFFFFFEF00000000", 24},
      {"01 05 08 00 05 00 00 00", 8},
      {"01 06 0D 00 01 0001000000000000", 13},
      {"02 01 0C 00 D0 41 03 0A 00 00 00 00", 12},
      {"02 01 0C 00 43 04 34 12 02 00 00 00", 12},
      {"02 02 18 00 D0 41 03 0A 00 00 00 00 00 00 00 00 00 4D 59 55 49 44 00 00", 24},
      {"02 02 19 00 43 04 01 00 07 00 00 00 D0 41 03 0A 48 53 00 55 53 00 43 53 00", 25},
      {"02 03 0C 00 00 01 01 80 00 02 01 80", 8},
  };
  for (const Case& C : Cases) {
    const Bytes Node = HexBytes(C.Node);
    // The upper bound lies four bytes beyond the sample, so lengths greater than the fixed layouts
    // are covered as well as truncated ones.
    FormatAtEveryLength(Node, C.MinLength, Node.size() + 4);
  }
}
}  // namespace
