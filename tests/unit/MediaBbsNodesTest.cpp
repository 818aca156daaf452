#include "NodeTestSupport.h"
#include "devicepath/MediaBbsNodes.h"

namespace {
using MediaBbsNodesTest = PoolTest;

// A GUID used wherever any GUID serves, and its stored bytes.
constexpr const char* AnyGuid = "5A6B7C8D-1E2F-4A3B-9C4D-5E6F708192A3";
constexpr const char* AnyGuidBytes = "8D 7C 6B 5A 2F 1E 3B 4A 9C 4D 5E 6F 70 81 92 A3";
constexpr const char* GptGuid = "4F3E2D1C-6B5A-4978-8A9B-0C1D2E3F4051";
constexpr const char* GptGuidBytes = "1C 2D 3E 4F 5A 6B 78 49 8A 9B 0C 1D 2E 3F 40 51";
constexpr const char* ZeroGuid = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

std::string Cat(std::initializer_list<std::string> Parts) {
  std::string Out;
  for (const std::string& Part : Parts) Out += Part + " ";
  return Out;
}

// The node a text parses to; an empty node (and a failure) when the parser gives NULL.
Bytes Parsed(const std::string& Text) {
  std::optional<Bytes> Node = ParseNodeText(Text);
  EXPECT_TRUE(Node.has_value()) << Text;
  return Node.value_or(Bytes{});
}

// Hard drive node: number, start, size (hex byte texts), signature, MbrType, SignatureType.
Bytes HdNode(const std::string& Number, const std::string& Start, const std::string& Size, const std::string& Signature,
             const std::string& Types) {
  return HexBytes(Cat({"04 01 2A 00", Number, Start, Size, Signature, Types}));
}
const std::string Mbr1234 = "34 12 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
const std::string U64x800 = "00 08 00 00 00 00 00 00";
const std::string U64x1000 = "00 10 00 00 00 00 00 00";

Bytes RamDisk(const std::string& DiskType, const std::string& Instance = "02 00") {
  return HexBytes(Cat({"04 09 26 00", "00 10 00 00 00 00 00 00", "FF 1F 00 00 00 00 00 00", DiskType, Instance}));
}
constexpr const char* VirtualDiskBytes = "5A 53 AB 77 FC 45 4B 62 55 60 F7 B2 81 D1 F9 6E";
constexpr const char* VirtualCdBytes = "30 BD 5A 3D 75 41 CE 87 6D 64 D2 AD E5 23 C4 BB";
constexpr const char* PersistentVirtualDiskBytes = "C9 02 EA 5C 07 4D D3 69 26 9F 44 96 FB E0 96 F9";
constexpr const char* PersistentVirtualCdBytes = "88 81 01 08 CD 42 48 BB 10 0F 53 87 D5 3D ED 3D";

// A file path node holding Path (ASCII) as UCS-2 with its NUL character.
Bytes FilePathNode(const std::string& Path) {
  const size_t Length = 4 + 2 * (Path.size() + 1);
  Bytes Node = {0x04, 0x04, static_cast<uint8_t>(Length), static_cast<uint8_t>(Length >> 8)};
  for (char C : Path) {
    Node.push_back(static_cast<uint8_t>(C));
    Node.push_back(0);
  }
  Node.push_back(0);
  Node.push_back(0);
  return Node;
}

TEST_F(MediaBbsNodesTest, ParsersBuildTheNodeLayouts) {
  struct Case {
    std::string Text;
    Bytes Node;
  } Cases[] = {
      // MBR: MbrType 1, SignatureType 1, the signature in bytes 24 to 27.
      {"HD(1,MBR,0x1234,0x800,0x1000)", HdNode("01 00 00 00", U64x800, U64x1000, Mbr1234, "01 01")},
      // The signature keeps its low 32 bits.
      {"HD(0x12345678,MBR,0x1122334455,0,0)",
       HdNode("78 56 34 12", "00 00 00 00 00 00 00 00", "00 00 00 00 00 00 00 00",
              "55 44 33 22 00 00 00 00 00 00 00 00 00 00 00 00", "01 01")},
      // GPT: MbrType 2, SignatureType 2, the GUID in its stored byte order.
      {std::string("HD(2,GPT,") + GptGuid + ",0x22,0xFFFFFFFFFFFFFFFF)",
       HdNode("02 00 00 00", "22 00 00 00 00 00 00 00", "FF FF FF FF FF FF FF FF", GptGuidBytes, "02 02")},
      // A GPT signature that is no GUID leaves the signature zero.
      {"HD(3,GPT,not-a-guid,1,2)",
       HdNode("03 00 00 00", "01 00 00 00 00 00 00 00", "02 00 00 00 00 00 00 00", ZeroGuid, "02 02")},
      // A numeric signature type leaves MbrType 0 and ignores the signature text.
      {"HD(2,1,0x1234,0x800,0x1000)", HdNode("02 00 00 00", U64x800, U64x1000, ZeroGuid, "00 01")},
      {"HD(1,3,0xFF,0x800,0x1000)", HdNode("01 00 00 00", U64x800, U64x1000, ZeroGuid, "00 03")},
      {"HD(1,0x102,0xFF,0x800,0x1000)", HdNode("01 00 00 00", U64x800, U64x1000, ZeroGuid, "00 02")},
      // Keywords match case-sensitively: "mbr" is the number 0.
      {"HD(1,mbr,0x1234,0x800,0x1000)", HdNode("01 00 00 00", U64x800, U64x1000, ZeroGuid, "00 00")},
      {"HD()", HdNode("00 00 00 00", "00 00 00 00 00 00 00 00", "00 00 00 00 00 00 00 00", ZeroGuid, "00 00")},
      {"CDROM(0x1,0x800,0x1000)", HexBytes(Cat({"04 02 18 00 01 00 00 00", U64x800, U64x1000}))},
      {"CDROM(0x100000001,2)", HexBytes("04 02 18 00 01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
      {std::string("Media(") + AnyGuid + ")", HexBytes(std::string("04 05 14 00 ") + AnyGuidBytes)},
      {std::string("FvFile(") + AnyGuid + ")", HexBytes(std::string("04 06 14 00 ") + AnyGuidBytes)},
      {std::string("Fv(") + AnyGuid + ")", HexBytes(std::string("04 07 14 00 ") + AnyGuidBytes)},
      {"Fv(5A6B7C8D-1E2F-4A3B-9C4D-5E6F708192A)", HexBytes(std::string("04 07 14 00 ") + ZeroGuid)},
      {"Offset(0x10,0xFFFFFFFFFFFFFFFF)",
       HexBytes("04 08 18 00 00 00 00 00 10 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF")},
      {std::string("RamDisk(0x1000,0x1FFF,2,") + AnyGuid + ")", RamDisk(AnyGuidBytes)},
      {"RamDisk(0x1000,0x1FFF,0x12345,bad)", RamDisk(ZeroGuid, "45 23")},
      // The named forms set their GUID; a fourth parameter is ignored.
      {"VirtualDisk(0x1000,0x1FFF,2)", RamDisk(VirtualDiskBytes)},
      {std::string("VirtualCD(0x1000,0x1FFF,2,") + AnyGuid + ")", RamDisk(VirtualCdBytes)},
      {"PersistentVirtualDisk(0x1000,0x1FFF,2)", RamDisk(PersistentVirtualDiskBytes)},
      {"PersistentVirtualCD(0x1000,0x1FFF,2)", RamDisk(PersistentVirtualCdBytes)},
      // BBS: 9 + n bytes; device type names are exact and case-sensitive.
      {"BBS(HD,Boot,0x10)", HexBytes("05 01 0D 00 02 00 10 00 42 6F 6F 74 00")},
      {"BBS(Floppy,,1)", HexBytes("05 01 09 00 01 00 01 00 00")},
      {"BBS(Network,A b,0x12345)", HexBytes("05 01 0C 00 06 00 45 23 41 20 62 00")},
      {"BBS(hd,x,)", HexBytes("05 01 0A 00 00 00 00 00 78 00")},
      {"BBS(HD ,x,)", HexBytes("05 01 0A 00 00 00 00 00 78 00")},
      {"BBS(7,x,)", HexBytes("05 01 0A 00 07 00 00 00 78 00")},
      {"BBS(0x10005)", HexBytes("05 01 09 00 05 00 00 00 00")},
  };
  for (const Case& C : Cases) {
    const std::optional<Bytes> Node = ParseNodeText(C.Text);
    ASSERT_TRUE(Node.has_value()) << C.Text;
    EXPECT_EQ(HexText(*Node), HexText(C.Node)) << C.Text;
  }
}

TEST_F(MediaBbsNodesTest, BbsDescriptionKeepsTheLowByteOfEachCharacter) {
  const std::optional<Bytes> Node = ParseWith("BBS", u"USB,A\u0141\u00E9,2");
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(HexText(*Node), "05 01 0C 00 05 00 02 00 41 41 E9 00");
}

TEST_F(MediaBbsNodesTest, BbsDescriptionMustFitTheSixteenBitLength) {
  // 65526 characters make the largest node, Length 0xFFFF; one more does not fit.
  std::u16string Params = u"HD," + std::u16string(65526, u'd') + u",1";
  const std::optional<Bytes> Largest = ParseWith("BBS", Params);
  ASSERT_TRUE(Largest.has_value());
  ASSERT_EQ(Largest->size(), 0xFFFFu);
  EXPECT_EQ(HexText(Bytes(Largest->begin(), Largest->begin() + 9)), "05 01 FF FF 02 00 01 00 64");
  EXPECT_EQ(Largest->back(), 0);

  Params = u"HD," + std::u16string(65527, u'd') + u",1";
  EXPECT_FALSE(ParseWith("BBS", Params).has_value());
  Params = u"HD," + std::u16string(200000, u'd');
  EXPECT_FALSE(ParseWith("BBS", Params).has_value());
}

TEST_F(MediaBbsNodesTest, FormattersWriteTheNodeText) {
  struct Case {
    Bytes Node;
    bool DisplayOnly;
    std::string Text;
  } Cases[] = {
      {HdNode("01 00 00 00", U64x800, U64x1000, Mbr1234, "01 01"), false, "HD(1,MBR,0x00001234,0x800,0x1000)"},
      // MbrType plays no part in the text.
      {HdNode("01 00 00 00", U64x800, U64x1000, Mbr1234, "55 01"), false, "HD(1,MBR,0x00001234,0x800,0x1000)"},
      // Only bytes 24 to 27 make the MBR signature.
      {HdNode("01 00 00 00", U64x800, U64x1000, "78 56 34 12 FF FF FF FF FF FF FF FF FF FF FF FF", "01 01"), false,
       "HD(1,MBR,0x12345678,0x800,0x1000)"},
      {HdNode("FF FF FF FF", "22 00 00 00 00 00 00 00", "FF FF FF FF FF FF FF FF", GptGuidBytes, "02 02"), true,
       std::string("HD(4294967295,GPT,") + GptGuid + ",0x22,0xFFFFFFFFFFFFFFFF)"},
      {HdNode("02 00 00 00", U64x800, U64x1000, ZeroGuid, "00 02"), false,
       "HD(2,GPT,00000000-0000-0000-0000-000000000000,0x800,0x1000)"},
      // Any other signature type writes the signature as the digit 0.
      {HdNode("01 00 00 00", U64x800, U64x1000, Mbr1234, "01 00"), false, "HD(1,0,0,0x800,0x1000)"},
      {HdNode("01 00 00 00", U64x800, U64x1000, GptGuidBytes, "02 FF"), false, "HD(1,255,0,0x800,0x1000)"},
      {HexBytes(Cat({"04 02 18 00 01 00 00 00", U64x800, U64x1000})), false, "CDROM(0x1,0x800,0x1000)"},
      {HexBytes(Cat({"04 02 18 00 FF FF FF FF", U64x800, U64x1000})), true, "CDROM(0xFFFFFFFF)"},
      {FilePathNode("\\EFI\\BOOT\\BOOTX64.EFI"), false, "\\EFI\\BOOT\\BOOTX64.EFI"},
      // The bare path text, commas and parentheses unchanged.
      {FilePathNode("a,b(c)"), true, "a,b(c)"},
      {FilePathNode(""), false, ""},
      // Text after the NUL character is not part of the path.
      {HexBytes("04 04 0C 00 61 00 00 00 62 00 00 00"), false, "a"},
      {HexBytes(std::string("04 05 14 00 ") + AnyGuidBytes), false, std::string("Media(") + AnyGuid + ")"},
      {HexBytes(std::string("04 06 14 00 ") + AnyGuidBytes), false, std::string("FvFile(") + AnyGuid + ")"},
      {HexBytes(std::string("04 07 14 00 ") + AnyGuidBytes), false, std::string("Fv(") + AnyGuid + ")"},
      // Reserved is never written.
      {HexBytes("04 08 18 00 05 00 00 00 10 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF"), false,
       "Offset(0x10,0xFFFFFFFFFFFFFFFF)"},
      {RamDisk(AnyGuidBytes, "FF FF"), false, std::string("RamDisk(0x1000,0x1FFF,65535,") + AnyGuid + ")"},
      {RamDisk(VirtualDiskBytes), false, "VirtualDisk(0x1000,0x1FFF,2)"},
      {RamDisk(VirtualCdBytes), false, "VirtualCD(0x1000,0x1FFF,2)"},
      {RamDisk(PersistentVirtualDiskBytes), false, "PersistentVirtualDisk(0x1000,0x1FFF,2)"},
      {RamDisk(PersistentVirtualCdBytes), false, "PersistentVirtualCD(0x1000,0x1FFF,2)"},
      // A GUID that differs from a named one in its last byte is no name.
      {RamDisk("5A 53 AB 77 FC 45 4B 62 55 60 F7 B2 81 D1 F9 6F"), false,
       "RamDisk(0x1000,0x1FFF,2,77AB535A-45FC-624B-5560-F7B281D1F96F)"},
      {HexBytes("05 01 0D 00 02 00 10 00 42 6F 6F 74 00"), false, "BBS(HD,Boot,0x10)"},
      {HexBytes("05 01 0D 00 02 00 10 00 42 6F 6F 74 00"), true, "BBS(HD,Boot)"},
      {HexBytes("05 01 09 00 01 00 FF FF 00"), false, "BBS(Floppy,,0xFFFF)"},
      {HexBytes("05 01 0A 00 03 00 00 00 78 00"), false, "BBS(CDROM,x,0x0)"},
      {HexBytes("05 01 0A 00 04 00 00 00 78 00"), false, "BBS(PCMCIA,x,0x0)"},
      {HexBytes("05 01 0A 00 05 00 00 00 78 00"), false, "BBS(USB,x,0x0)"},
      {HexBytes("05 01 0A 00 06 00 00 00 78 00"), false, "BBS(Network,x,0x0)"},
      {HexBytes("05 01 0A 00 00 00 00 00 78 00"), false, "BBS(0x0,x,0x0)"},
      {HexBytes("05 01 0A 00 07 00 00 00 78 00"), true, "BBS(0x7,x)"},
      {HexBytes("05 01 0A 00 34 12 00 00 78 00"), false, "BBS(0x1234,x,0x0)"},
      // Bytes after the description's NUL are not part of it.
      {HexBytes("05 01 0C 00 02 00 01 00 41 00 42 43"), false, "BBS(HD,A,0x1)"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(FormatNode(C.Node, C.DisplayOnly), C.Text) << HexText(C.Node);
    // AllowShortcuts changes nothing in this family.
    EXPECT_EQ(FormatNode(C.Node, C.DisplayOnly, true), C.Text) << HexText(C.Node);
  }
}

TEST_F(MediaBbsNodesTest, CanonicalTextsReadBack) {
  const std::string Texts[] = {
      "HD(1,MBR,0x00001234,0x800,0x1000)",
      std::string("HD(2,GPT,") + GptGuid + ",0x22,0xFFFFFFFFFFFFFFFF)",
      "HD(3,0,0,0x0,0x0)",
      "HD(2147483648,MBR,0xFFFFFFFF,0x1,0x2)",
      "HD(4294967295,7,0,0x1,0x2)",
      "HD(4,3,0,0x1,0x2)",
      "CDROM(0x1,0x800,0x1000)",
      std::string("Media(") + AnyGuid + ")",
      std::string("FvFile(") + AnyGuid + ")",
      std::string("Fv(") + AnyGuid + ")",
      "Offset(0x10,0xFFFFFFFFFFFFFFFF)",
      std::string("RamDisk(0x1000,0x1FFF,2,") + AnyGuid + ")",
      "VirtualDisk(0x1000,0x1FFF,2)",
      "VirtualCD(0x0,0x0,0)",
      "PersistentVirtualDisk(0x1,0xFFFFFFFFFFFFFFFF,65535)",
      "PersistentVirtualCD(0x1000,0x1FFF,2)",
      "BBS(Floppy,,0x0)",
      "BBS(HD,Boot disk 1,0x10)",
      "BBS(CDROM,x,0x1)",
      "BBS(PCMCIA,x,0x1)",
      "BBS(USB,x,0x1)",
      "BBS(Network,x,0xFFFF)",
      "BBS(0x0,x,0x1)",
      "BBS(0x7,x,0x1)",
  };
  for (const std::string& Text : Texts) {
    const std::optional<Bytes> Node = ParseNodeText(Text);
    ASSERT_TRUE(Node.has_value()) << Text;
    const std::string Written = FormatNode(*Node);
    EXPECT_EQ(Written, Text);
    const std::optional<Bytes> Again = ParseNodeText(Written);
    ASSERT_TRUE(Again.has_value()) << Written;
    EXPECT_EQ(HexText(*Again), HexText(*Node)) << Text;
  }
}

TEST_F(MediaBbsNodesTest, HardDriveTextDoesNotCarryMbrType) {
  // "MBR" and "GPT" set MbrType, and reading their text back sets it again.
  EXPECT_EQ(Parsed("HD(1,MBR,0x1234,0x800,0x1000)").at(40), 1);
  EXPECT_EQ(Parsed(std::string("HD(1,GPT,") + GptGuid + ",0x800,0x1000)").at(40), 2);

  // A numeric signature type 1 leaves MbrType 0 and a zero signature; it is written in the
  // MBR form, which reads back with MbrType 1.
  const Bytes Numeric = Parsed("HD(2,1,0x1234,0x800,0x1000)");
  EXPECT_EQ(Numeric[40], 0);
  EXPECT_EQ(Numeric[41], 1);
  const std::string Written = FormatNode(Numeric);
  EXPECT_EQ(Written, "HD(2,MBR,0x00000000,0x800,0x1000)");
  Bytes Expected = Numeric;
  Expected[40] = 1;
  EXPECT_EQ(HexText(Parsed(Written)), HexText(Expected));

  // A numeric GPT type reads back with MbrType 2.
  const Bytes NumericGpt = Parsed("HD(2,2,x,0x800,0x1000)");
  EXPECT_EQ(FormatNode(NumericGpt), "HD(2,GPT,00000000-0000-0000-0000-000000000000,0x800,0x1000)");
  EXPECT_EQ(Parsed(FormatNode(NumericGpt)).at(40), 2);

  // Any other signature type drops the signature text.
  EXPECT_EQ(FormatNode(Parsed("HD(1,3,0xFF,0x800,0x1000)")), "HD(1,3,0,0x800,0x1000)");
}

TEST_F(MediaBbsNodesTest, NonCanonicalTextsAreWrittenInTheirCanonicalForm) {
  struct Case {
    std::string Text;
    std::string Written;
  } Cases[] = {
      // A RAM disk of a named kind is written under that kind's keyword and read back by its parser.
      {"RamDisk(0x1,0x2,3,77AB535A-45FC-624B-5560-F7B281D1F96E)", "VirtualDisk(0x1,0x2,3)"},
      {"RamDisk(0x1,0x2,3,3D5ABD30-4175-87CE-6D64-D2ADE523C4BB)", "VirtualCD(0x1,0x2,3)"},
      {"RamDisk(0x1,0x2,3,5CEA02C9-4D07-69D3-269F-4496FBE096F9)", "PersistentVirtualDisk(0x1,0x2,3)"},
      {"RamDisk(0x1,0x2,3,08018188-42CD-BB48-100F-5387D53DED3D)", "PersistentVirtualCD(0x1,0x2,3)"},
      {std::string("VirtualCD(1,2,3,") + AnyGuid + ")", "VirtualCD(0x1,0x2,3)"},
      {"BBS(hd,x,1)", "BBS(0x0,x,0x1)"},
      {"BBS(6,x,1)", "BBS(Network,x,0x1)"},
      {"CDROM(1,2048,4096)", "CDROM(0x1,0x800,0x1000)"},
      {"Fv(junk)", "Fv(00000000-0000-0000-0000-000000000000)"},
  };
  for (const Case& C : Cases) {
    const std::optional<Bytes> Node = ParseNodeText(C.Text);
    ASSERT_TRUE(Node.has_value()) << C.Text;
    EXPECT_EQ(FormatNode(*Node), C.Written) << C.Text;
    EXPECT_EQ(HexText(Parsed(C.Written)), HexText(*Node)) << C.Written;
  }
  // Reserved of the offset node reads back as 0.
  const Bytes WithReserved = HexBytes("04 08 18 00 05 00 00 00 10 00 00 00 00 00 00 00 20 00 00 00 00 00 00 00");
  Bytes Expected = WithReserved;
  Expected[4] = 0;
  EXPECT_EQ(HexText(Parsed(FormatNode(WithReserved))), HexText(Expected));
}

TEST_F(MediaBbsNodesTest, DisplayOnlyShortensCdromAndBbsOnly) {
  const Bytes Cdrom = Parsed("CDROM(0x2,0x800,0x1000)");
  EXPECT_EQ(FormatNode(Cdrom, true), "CDROM(0x2)");
  EXPECT_EQ(FormatNode(Cdrom, false), "CDROM(0x2,0x800,0x1000)");
  const Bytes Bbs = Parsed("BBS(USB,Stick,0x3)");
  EXPECT_EQ(FormatNode(Bbs, true), "BBS(USB,Stick)");
  EXPECT_EQ(FormatNode(Bbs, false), "BBS(USB,Stick,0x3)");
}

// A node whose text has no terminator inside Length is written in the generic form.
TEST_F(MediaBbsNodesTest, TextWithoutTerminatorInsideTheNodeIsWrittenGenerically) {
  const Bytes Cases[] = {
      HexBytes("04 04 08 00 61 00 62 00"),     // a file path with no NUL character
      HexBytes("04 04 09 00 61 00 62 00 00"),  // its last byte alone is no NUL character
      HexBytes("04 04 05 00 00"),
      HexBytes("04 04 04 00"),
      HexBytes("05 01 0C 00 02 00 01 00 41 42 43 44"),  // a description with no NUL byte
      HexBytes("05 01 08 00 02 00 01 00"),
  };
  for (const Bytes& Node : Cases) {
    EXPECT_EQ(FormatNode(Node), GenericForm(Node)) << HexText(Node);
  }
  EXPECT_EQ(FormatNode(HexBytes("04 04 08 00 61 00 62 00")), "MediaPath(0x4,61006200)");
  EXPECT_EQ(FormatNode(HexBytes("05 01 0A 00 02 00 01 00 41 42")), "BbsPath(0x1,020001004142)");
}

// Inside a path a file path node may start at an odd address; its text is read byte by
// byte (the sanitizers flag a misaligned CHAR16 read).
TEST_F(MediaBbsNodesTest, FilePathAtAnOddAddress) {
  const Bytes Node = FilePathNode("\\odd\\x.efi");
  std::unique_ptr<uint8_t[]> Block(new uint8_t[Node.size() + 1]);
  std::memcpy(Block.get() + 1, Node.data(), Node.size());
  TextBuffer Buffer{};
  FormatFilePathNode(&Buffer, reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Block.get() + 1), FALSE, FALSE);
  ASSERT_NE(Buffer.Text, nullptr);
  EXPECT_EQ(Narrow(Buffer.Text), "\\odd\\x.efi");
  DriverBootServices->FreePool(Buffer.Text);
}

TEST_F(MediaBbsNodesTest, EveryNodeKindStaysInsideItsLength) {
  struct Case {
    Bytes Node;
    size_t Layout;  // shorter nodes are written in the generic form
  } Cases[] = {
      {Parsed("HD(1,MBR,0x1234,0x800,0x1000)"), 42},
      {Parsed(std::string("HD(1,GPT,") + GptGuid + ",0x800,0x1000)"), 42},
      {Parsed("HD(1,3,0,0x800,0x1000)"), 42},
      {Parsed("CDROM(0x1,0x800,0x1000)"), 24},
      {FilePathNode("\\EFI\\BOOT\\BOOTX64.EFI"), 4 + 2 * 22},
      {FilePathNode(""), 6},
      {Parsed(std::string("Media(") + AnyGuid + ")"), 20},
      {Parsed(std::string("FvFile(") + AnyGuid + ")"), 20},
      {Parsed(std::string("Fv(") + AnyGuid + ")"), 20},
      {Parsed("Offset(0x10,0x20)"), 24},
      {Parsed(std::string("RamDisk(0x1000,0x1FFF,2,") + AnyGuid + ")"), 38},
      {Parsed("VirtualDisk(0x1000,0x1FFF,2)"), 38},
      {Parsed("PersistentVirtualCD(0x1000,0x1FFF,2)"), 38},
      {Parsed("BBS(HD,Boot,0x10)"), 13},
      {Parsed("BBS(0x9,,0x10)"), 9},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(HexText(C.Node));
    ASSERT_EQ(C.Node.size(), C.Layout);
    // Up to the layout and a few bytes past it, the extra bytes zero.
    FormatAtEveryLength(C.Node, C.Layout, C.Layout + 4);
  }
}
}  // namespace
