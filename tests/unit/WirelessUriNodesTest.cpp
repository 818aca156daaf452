// VLAN, Bluetooth, Wi-Fi, Bluetooth LE and URI nodes: parsing, formatting, reading
// back, over-long input and allocation failure.
#include "NodeTestSupport.h"
#include "devicepath/WirelessUriNodes.h"

namespace {
using WirelessUriNodesTest = PoolTest;

// A messaging node of SubType with the given body; the header's Length is computed.
Bytes Msg(uint8_t SubType, const Bytes& Body) {
  Bytes Node = {0x03, SubType, 0, 0};
  Node.insert(Node.end(), Body.begin(), Body.end());
  Node[2] = static_cast<uint8_t>(Node.size());
  Node[3] = static_cast<uint8_t>(Node.size() >> 8);
  return Node;
}
Bytes Msg(uint8_t SubType, const std::string& BodyHex) { return Msg(SubType, HexBytes(BodyHex)); }

// The 8-bit characters of Text, zero-padded to Size bytes when Size is given.
Bytes Ascii(const std::string& Text, size_t Size = 0) {
  Bytes Out(Text.begin(), Text.end());
  if (Out.size() < Size) Out.resize(Size, 0);
  return Out;
}

const std::string Letters32 = "abcdefghijklmnopqrstuvwxyz012345";

TEST_F(WirelessUriNodesTest, ParsesEachKeyword) {
  const struct {
    std::u16string Keyword;
    std::u16string Params;
    Bytes Expected;
  } Cases[] = {
      {u"Vlan", u"0x10", Msg(20, "1000")},
      {u"Vlan", u"70000", Msg(20, "7011")},  // keeps the low 16 bits
      {u"Vlan", u"", Msg(20, "0000")},
      {u"Bluetooth", u"001122AABBCC", Msg(27, "001122AABBCC")},
      {u"Bluetooth", u"001122aabbccDDEE", Msg(27, "001122AABBCC")},  // digits past the twelfth ignored
      {u"Bluetooth", u"001122AABBC", Msg(27, "000000000000")},       // too few digits: zero
      {u"Bluetooth", u"001122AABBCG", Msg(27, "000000000000")},
      {u"BluetoothLE", u"001122AABBCC,0x1", Msg(30, "001122AABBCC01")},
      {u"BluetoothLE", u"001122AABBCC,0x1FE", Msg(30, "001122AABBCCFE")},  // type keeps its low byte
      {u"BluetoothLE", u"0011,2", Msg(30, "00000000000002")},
      {u"BluetoothLE", u"001122AABBCCDDEE,2", Msg(30, "001122AABBCC02")},  // digits past the twelfth ignored
      {u"Wi-Fi", u"HomeNet", Msg(28, Ascii("HomeNet", 32))},
      {u"Wi-Fi", U16(Letters32), Msg(28, Ascii(Letters32))},
      {u"Wi-Fi", U16(Letters32 + "6789ABCD"), Msg(28, Ascii(Letters32))},  // 40 characters keep 32
      {u"Wi-Fi", u"abcde", Msg(28, Ascii("abcde", 32))},                   // bytes 9 to 35 stay zero
      {u"Wi-Fi", u"", Msg(28, Ascii("", 32))},
      {u"Wi-Fi", u"\u0141\u00E9x", Msg(28, Ascii("A\xE9x", 32))},  // high bytes dropped
      {u"Uri", u"http://example.com/boot.efi", Msg(24, Ascii("http://example.com/boot.efi"))},
      {u"Uri", u"http://a/b?x=1,y=2", Msg(24, Ascii("http://a/b?x=1"))},  // ends at the first comma
      {u"Uri", u"", Msg(24, Bytes{})},
      {u"Uri", u"\u0168rl", Msg(24, Ascii("hrl"))},
  };
  for (const auto& C : Cases) {
    const std::string Keyword = Narrow(C.Keyword.c_str());
    std::optional<Bytes> Node = ParseWith(Keyword, C.Params);
    ASSERT_TRUE(Node.has_value()) << Keyword << "(" << Narrow(C.Params.c_str()) << ")";
    EXPECT_EQ(HexText(*Node), HexText(C.Expected)) << Keyword << "(" << Narrow(C.Params.c_str()) << ")";
  }
}

TEST_F(WirelessUriNodesTest, FormatsEachKind) {
  Bytes SsidWithZero = Ascii("Home", 32);
  SsidWithZero[6] = 'X';  // after the first zero byte: not shown
  Bytes UriWithZero = Ascii("http://a");
  UriWithZero[4] = 0;
  const struct {
    Bytes Node;
    std::string Expected;
  } Cases[] = {
      {Msg(20, "1000"), "Vlan(16)"},
      {Msg(20, "FFFF"), "Vlan(65535)"},
      {Msg(27, "001122AABBCC"), "Bluetooth(001122AABBCC)"},
      {Msg(30, "001122AABBCC01"), "BluetoothLE(001122AABBCC,0x01)"},
      {Msg(30, "FFFFFFFFFFFFFF"), "BluetoothLE(FFFFFFFFFFFF,0xFF)"},
      {Msg(28, Ascii("HomeNet", 32)), "Wi-Fi(HomeNet)"},
      {Msg(28, Ascii(Letters32)), "Wi-Fi(" + Letters32 + ")"},  // 32 bytes, no terminator
      {Msg(28, SsidWithZero), "Wi-Fi(Home)"},
      {Msg(28, Ascii("", 32)), "Wi-Fi()"},
      {Msg(24, Ascii("http://a/b,c")), "Uri(http://a/b,c)"},
      {Msg(24, UriWithZero), "Uri(http)"},
      {Msg(24, Bytes{}), "Uri()"},
  };
  for (const auto& C : Cases) {
    for (int Flags = 0; Flags < 4; ++Flags) {
      EXPECT_EQ(FormatNode(C.Node, Flags & 1, Flags & 2), C.Expected) << HexText(C.Node);
    }
  }
}

TEST_F(WirelessUriNodesTest, ReadsBackWhatItWrites) {
  const std::string Texts[] = {
      "Vlan(16)",
      "Vlan(0)",
      "Vlan(65535)",
      "Bluetooth(001122AABBCC)",
      "BluetoothLE(001122AABBCC,0x01)",
      "BluetoothLE(FFFFFFFFFFFF,0xFF)",
      "Wi-Fi(HomeNet)",
      "Wi-Fi(" + Letters32 + ")",
      "Wi-Fi()",
      "Uri(http://example.com/boot.efi)",
      "Uri()",
  };
  for (const std::string& Text : Texts) {
    std::optional<Bytes> Node = ParseNodeText(Text);
    ASSERT_TRUE(Node.has_value()) << Text;
    EXPECT_EQ(FormatNode(*Node), Text);
    EXPECT_EQ(FormatNodeAtOddAddress(*Node), Text);  // fields read unaligned
  }
}

TEST_F(WirelessUriNodesTest, WiFiParserEndsALongParameterTextAtItsSsid) {
  std::u16string Text = U16(Letters32 + "6789ABCD");
  CHAR16* Parameters = Text.data();
  EFI_DEVICE_PATH_PROTOCOL* Node = ParseWiFiNode(Parameters);
  ASSERT_NE(Node, nullptr);
  EXPECT_EQ(Text[32], u'\0');
  EXPECT_EQ(Text.substr(0, 32), U16(Letters32));
  DriverBootServices->FreePool(Node);
}

TEST_F(WirelessUriNodesTest, DocumentedDifferencesOnReadingBack) {
  // A hexadecimal VLAN identifier comes back in decimal, the same node.
  std::optional<Bytes> Vlan = ParseNodeText("Vlan(0x10)");
  ASSERT_TRUE(Vlan.has_value());
  EXPECT_EQ(FormatNode(*Vlan), "Vlan(16)");
  // The formatter writes a URI's commas; the parser keeps only what precedes the first.
  const Bytes WithComma = Msg(24, Ascii("http://a/b,c"));
  const std::string Text = FormatNode(WithComma);
  EXPECT_EQ(Text, "Uri(http://a/b,c)");
  std::optional<Bytes> Back = ParseNodeText(Text);
  ASSERT_TRUE(Back.has_value());
  EXPECT_EQ(HexText(*Back), HexText(Msg(24, Ascii("http://a/b"))));
}

// 4 + 65,531 = 65,535: a longer URI does not fit the 16-bit Length and is refused with
// nothing allocated, rather than cut. Only the text before the first comma counts.
TEST_F(WirelessUriNodesTest, UriTooLongForTheLengthIsRefused) {
  const std::u16string Most(65531, u'u');
  std::optional<Bytes> Node = ParseWith("Uri", Most);
  ASSERT_TRUE(Node.has_value());
  ASSERT_EQ(Node->size(), 65535u);
  EXPECT_EQ(HexText(Bytes(Node->begin(), Node->begin() + 5)), "03 18 FF FF 75");
  EXPECT_EQ(Node->back(), 'u');
  EXPECT_EQ(FormatNode(*Node), "Uri(" + std::string(Most.begin(), Most.end()) + ")");
  std::optional<Bytes> Back = ParseNodeText("Uri(" + std::string(Most.begin(), Most.end()) + ")");
  ASSERT_TRUE(Back.has_value());
  EXPECT_EQ(*Back, *Node);
  const size_t Before = SimPoolAllocationCount();
  for (const std::u16string& Longer : {Most + u"v", Most + u"vw", std::u16string(1100000, u'u')}) {
    EXPECT_FALSE(ParseWith("Uri", Longer).has_value()) << Longer.size();
  }
  EXPECT_EQ(SimPoolAllocationCount(), Before) << "a refused text allocates nothing";
  Node = ParseWith("Uri", Most + u",more");
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(Node->size(), 65535u);
  Node = ParseWith("Uri", u"http://a," + Most + u"v");
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(HexText(*Node), HexText(Msg(24, Ascii("http://a"))));
}

TEST_F(WirelessUriNodesTest, ParsersReturnNullWhenTheNodeCannotBeAllocated) {
  for (const char* Text :
       {"Vlan(1)", "Bluetooth(001122AABBCC)", "Wi-Fi(x)", "BluetoothLE(001122AABBCC,1)", "Uri(http://a)", "Uri()"}) {
    SimBootServicesInstall();
    SimPoolFailAllocation(1);
    EXPECT_FALSE(ParseNodeText(Text).has_value()) << Text;
    EXPECT_EQ(SimPoolAllocationCount(), 1u) << Text;
    EXPECT_EQ(SimPoolLiveBlocks(), 0u) << Text;
  }
}

TEST_F(WirelessUriNodesTest, UriFormatterWithoutScratchBlockWritesTheSameText) {
  Bytes UriWithZero = Ascii("http://a/b");
  UriWithZero[6] = 0;
  const Bytes Nodes[] = {Msg(24, Ascii("http://example.com/boot.efi")), Msg(24, UriWithZero), Msg(24, Bytes{})};
  for (const Bytes& Node : Nodes) {
    SimBootServicesInstall();
    const std::string Expected = FormatNode(Node);
    const size_t Allocations = SimPoolAllocationCount();  // the scratch block, then the text buffer
    ASSERT_GE(Allocations, 2u);
    for (size_t K = 1; K <= Allocations; ++K) {
      SimBootServicesInstall();
      SimPoolFailAllocation(K);
      const std::string Text = FormatNode(Node);  // from an exactly-sized block
      if (K == 1) {
        EXPECT_EQ(Text, Expected) << HexText(Node);
      }
      EXPECT_EQ(SimPoolLiveBlocks(), 0u) << HexText(Node) << " failing allocation " << K;
      EXPECT_TRUE(SimPoolFaults().empty()) << HexText(Node) << " failing allocation " << K;
    }
  }
}

TEST_F(WirelessUriNodesTest, FormattersStayWithinShortNodes) {
  const struct {
    Bytes Node;
    size_t MinLength;  // below this the generic form
  } Cases[] = {
      {Msg(20, "1000"), 6},
      {Msg(27, "001122AABBCC"), 10},
      {Msg(30, "001122AABBCC01"), 11},
      {Msg(28, Ascii(Letters32)), 36},
      {Msg(28, Ascii("HomeNet", 32)), 36},
      {Msg(24, Ascii("http://example.com")), 4},  // every length holds a URI
  };
  for (const auto& C : Cases) {
    FormatAtEveryLength(C.Node, C.MinLength, C.Node.size() + 3);
  }
  // A URI cut short is written up to its Length, the fallback without the scratch block too.
  const Bytes Uri = Msg(24, Ascii("http://example.com"));
  for (size_t Length = 4; Length <= Uri.size(); ++Length) {
    const std::string Expected = "Uri(" + std::string("http://example.com").substr(0, Length - 4) + ")";
    EXPECT_EQ(FormatNode(Truncated(Uri, Length)), Expected);
    SimPoolFailAllocation(1);
    EXPECT_EQ(FormatNode(Truncated(Uri, Length)), Expected);
  }
}
}  // namespace
