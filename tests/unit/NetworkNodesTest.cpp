// MAC, IPv4, IPv6, iSCSI and DNS nodes: parsing, formatting, reading back, malformed
// and over-long input, and allocation failure.
#include "NodeTestSupport.h"
#include "devicepath/NetworkNodes.h"

namespace {
using NetworkNodesTest = PoolTest;

// "00" repeated Count times, for the zero runs of the expected layouts.
std::string Zeros(size_t Count) {
  std::string Out;
  for (size_t Index = 0; Index < Count; ++Index) Out += "00";
  return Out;
}

// A messaging node of SubType with the given body; the header's Length is computed.
Bytes Msg(uint8_t SubType, const std::string& BodyHex) {
  Bytes Node = {0x03, SubType, 0, 0};
  const Bytes Body = HexBytes(BodyHex);
  Node.insert(Node.end(), Body.begin(), Body.end());
  Node[2] = static_cast<uint8_t>(Node.size());
  Node[3] = static_cast<uint8_t>(Node.size() >> 8);
  return Node;
}

const std::string Ipv6Loopback = "00000000000000000000000000000001";
const std::string Ipv6Doc = "20010DB8000000000000000000000001";        // 2001:db8::1
const std::string Ipv6LinkLocal = "FE800000000000000000000000000002";  // fe80::2

struct ParseCase {
  const char* Text;
  Bytes Expected;
};

void ExpectParses(const std::vector<ParseCase>& Cases) {
  for (const ParseCase& C : Cases) {
    std::optional<Bytes> Node = ParseNodeText(C.Text);
    ASSERT_TRUE(Node.has_value()) << C.Text;
    EXPECT_EQ(HexText(*Node), HexText(C.Expected)) << C.Text;
  }
}

struct FormatCase {
  Bytes Node;
  bool DisplayOnly;
  const char* Expected;
};

void ExpectFormats(const std::vector<FormatCase>& Cases) {
  for (const FormatCase& C : Cases) {
    EXPECT_EQ(FormatNode(C.Node, C.DisplayOnly), C.Expected) << HexText(C.Node);
    // AllowShortcuts is never consulted.
    EXPECT_EQ(FormatNode(C.Node, C.DisplayOnly, true), C.Expected) << HexText(C.Node);
  }
}

TEST_F(NetworkNodesTest, MacAddressSizeFollowsTheInterfaceType) {
  const std::string Long = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
  ExpectParses({
      {"MAC(001122AABBCC,0x1)", Msg(11, "001122AABBCC" + Zeros(26) + "01")},
      {"MAC(001122aabbcc,0)", Msg(11, "001122AABBCC" + Zeros(26) + "00")},
      {"MAC(001122AABBCCDDEE,1)", Msg(11, "001122AABBCC" + Zeros(26) + "01")},  // extra digits ignored
      {"MAC(001122AABB,1)", Msg(11, Zeros(32) + "01")},                         // too few digits: all zero
      {"MAC(001122AABBCC,6)", Msg(11, Zeros(32) + "06")},                       // type 6 wants 64 digits
      {(std::string("MAC(") + Long + ",0x6)").c_str(), Msg(11, Long + "06")},
      {"MAC(001122AABBCC,0x101)", Msg(11, "001122AABBCC" + Zeros(26) + "01")},  // type keeps its low byte
      {"MAC()", Msg(11, Zeros(33))},
  });
  ExpectFormats({
      {Msg(11, "001122AABBCC" + Zeros(26) + "01"), false, "MAC(001122AABBCC,0x1)"},
      {Msg(11, "001122AABBCC" + Zeros(26) + "00"), true, "MAC(001122AABBCC,0x0)"},
      {Msg(11, Long + "06"), false, ("MAC(" + Long + ",0x6)").c_str()},
      {Msg(11, Zeros(32) + "FF"), false, ("MAC(" + Zeros(32) + ",0xFF)").c_str()},
  });
}

TEST_F(NetworkNodesTest, Ipv4ParsesEveryField) {
  // local, remote, ports, protocol, static, gateway, mask
  ExpectParses({
      {"IPv4(192.168.0.1,TCP,Static,10.0.0.2,10.0.0.254,255.255.255.0)",
       Msg(12, "0A000002 C0A80001 0000 0000 0600 01 0A0000FE FFFFFF00")},
      {"IPv4(192.168.0.1,UDP,DHCP,10.0.0.2)", Msg(12, "0A000002 C0A80001 0000 0000 1100 00 00000000 00000000")},
      // A gateway without a mask leaves both zero; so does a mask without a gateway.
      {"IPv4(1.2.3.4,17,Static,5.6.7.8,9.9.9.9)", Msg(12, "05060708 01020304 0000 0000 1100 01" + Zeros(8))},
      {"IPv4(1.2.3.4,17,Static,5.6.7.8,,255.0.0.0)", Msg(12, "05060708 01020304 0000 0000 1100 01" + Zeros(8))},
      // Keywords match exactly: lower-case words are neither keyword nor number.
      {"IPv4(1.2.3.4,udp,static,5.6.7.8)", Msg(12, "05060708 01020304 0000 0000 0000 00" + Zeros(8))},
      {"IPv4(1.2.3.4,0x10006,Other,5.6.7.8)", Msg(12, "05060708 01020304 0000 0000 0600 00" + Zeros(8))},
      // Malformed addresses stay zero; the node is still returned.
      {"IPv4(1.2.3,TCP,Static,banana)", Msg(12, "00000000 00000000 0000 0000 0600 01" + Zeros(8))},
      {"IPv4()", Msg(12, Zeros(23))},
  });
}

TEST_F(NetworkNodesTest, Ipv4Formats) {
  const Bytes Full = Msg(12, "0A000002 C0A80001 1234 5678 0600 01 0A0000FE FFFFFF00");
  ExpectFormats({
      {Full, false, "IPv4(192.168.0.1,TCP,Static,10.0.0.2,10.0.0.254,255.255.255.0)"},
      {Full, true, "IPv4(192.168.0.1)"},
      {Msg(12, "0A000002 C0A80001 0000 0000 1100 00" + Zeros(8)), false,
       "IPv4(192.168.0.1,UDP,DHCP,10.0.0.2,0.0.0.0,0.0.0.0)"},
      {Msg(12, "0A000002 C0A80001 0000 0000 2F00 07" + Zeros(8)), false,
       "IPv4(192.168.0.1,0x2F,Static,10.0.0.2,0.0.0.0,0.0.0.0)"},
      // Protocol 0, as the lower-case "udp" reads, is written as a number.
      {Msg(12, "0A000002 C0A80001 0000 0000 0000 00" + Zeros(8)), false,
       "IPv4(192.168.0.1,0x0,DHCP,10.0.0.2,0.0.0.0,0.0.0.0)"},
      // Without the full 27 bytes the gateway and the mask are left out.
      {Truncated(Full, 19), false, "IPv4(192.168.0.1,TCP,Static,10.0.0.2)"},
      {Truncated(Full, 26), false, "IPv4(192.168.0.1,TCP,Static,10.0.0.2)"},
      {Truncated(Full, 19), true, "IPv4(192.168.0.1)"},
  });
  // A longer node carries the fields too, but the formatter reads them only at 27.
  Bytes Longer = Full;
  Longer.push_back(0xEE);
  Longer[2] = 28;
  EXPECT_EQ(FormatNode(Longer), "IPv4(192.168.0.1,TCP,Static,10.0.0.2)");
}

TEST_F(NetworkNodesTest, ProtocolTextIsAKeywordOrANumber) {
  const struct {
    const char16_t* Text;
    UINTN Value;
  } Cases[] = {{u"UDP", 17}, {u"TCP", 6}, {u"17", 17}, {u"0x6", 6}, {u"udp", 0}, {u"UDP ", 0}, {u"", 0}};
  for (const auto& C : Cases) {
    EXPECT_EQ(ParseProtocolText(C.Text), C.Value) << Narrow(C.Text);
  }
}

TEST_F(NetworkNodesTest, Ipv6ParsesEveryField) {
  ExpectParses({
      {"IPv6(2001:db8::1,UDP,StatelessAutoConfigure,fe80::2,0x40,::1)",
       Msg(13, Ipv6LinkLocal + Ipv6Doc + "0000 0000 1100 01 40" + Ipv6Loopback)},
      {"IPv6(2001:db8::1,TCP,Static,fe80::2)", Msg(13, Ipv6LinkLocal + Ipv6Doc + "0000 0000 0600 00 00" + Zeros(16))},
      // Every other origin word, an empty one included, is stateful.
      {"IPv6(::1,6,StatefulAutoConfigure,::1)",
       Msg(13, Ipv6Loopback + Ipv6Loopback + "0000 0000 0600 02 00" + Zeros(16))},
      {"IPv6(::1,6,,::1)", Msg(13, Ipv6Loopback + Ipv6Loopback + "0000 0000 0600 02 00" + Zeros(16))},
      {"IPv6(::1,6,static,::1)", Msg(13, Ipv6Loopback + Ipv6Loopback + "0000 0000 0600 02 00" + Zeros(16))},
      // A prefix length without a gateway, or a gateway without a prefix length, leaves both zero.
      {"IPv6(::1,6,Static,::1,64)", Msg(13, Ipv6Loopback + Ipv6Loopback + "0000 0000 0600 00 00" + Zeros(16))},
      {"IPv6(::1,6,Static,::1,,::1)", Msg(13, Ipv6Loopback + Ipv6Loopback + "0000 0000 0600 00 00" + Zeros(16))},
      {"IPv6(::1,6,Static,::1,0x180,::1)",
       Msg(13, Ipv6Loopback + Ipv6Loopback + "0000 0000 0600 00 80" + Ipv6Loopback)},  // prefix keeps its low byte
      {"IPv6(1::2::3,6,Static,nonsense)", Msg(13, Zeros(32) + "0000 0000 0600 00 00" + Zeros(16))},
  });
}

// IPv6 addresses inside nodes take a dotted-quad tail too; a malformed one leaves its
// field zero, as any malformed address does. The formatter writes eight groups, which
// read back to the same node.
TEST_F(NetworkNodesTest, AddressesWithADottedQuadTail) {
  const std::string Mapped = "00000000000000000000FFFF01020304";  // ::ffff:1.2.3.4
  const std::string Compat = "000000000000000000000000C0A80001";  // ::192.168.0.1
  const std::string Full = "00010002000300040005000601020304";    // 1:2:3:4:5:6:1.2.3.4
  const std::vector<ParseCase> Cases = {
      {"IPv6(::ffff:1.2.3.4,TCP,Static,::192.168.0.1,96,1:2:3:4:5:6:1.2.3.4)",
       Msg(13, Compat + Mapped + "0000 0000 0600 00 60" + Full)},
      {"IPv6(::ffff:1.2.3.4/96,UDP,StatelessAutoConfigure,1:2:3:4:5:6:1.2.3.4)",
       Msg(13, Full + Mapped + "0000 0000 1100 01 00" + Zeros(16))},
      {"IPv6(::1.2.3,TCP,Static,1:2:3:4:5:6:7:1.2.3.4,64,::1.2.3.256)",
       Msg(13, Zeros(16) + Zeros(16) + "0000 0000 0600 00 40" + Zeros(16))},
      {"Dns(::ffff:1.2.3.4,1:2:3:4:5:6:1.2.3.4)", Msg(31, "01" + Mapped + Full)},
      {"Dns(::192.168.0.1,::1.2.3)", Msg(31, "01" + Compat + Zeros(16))},
  };
  ExpectParses(Cases);
  for (const ParseCase& C : Cases) {
    const std::string Text = FormatNode(C.Expected);
    EXPECT_EQ(Text.find('.'), std::string::npos) << Text;
    std::optional<Bytes> Back = ParseNodeText(Text);
    ASSERT_TRUE(Back.has_value()) << Text;
    EXPECT_EQ(HexText(*Back), HexText(C.Expected)) << Text;
  }
  EXPECT_EQ(FormatNode(Msg(31, "01" + Mapped)), "Dns(0000:0000:0000:0000:0000:FFFF:0102:0304)");
}

TEST_F(NetworkNodesTest, Ipv6FormatsWithoutZeroCompression) {
  const Bytes Full = Msg(13, Ipv6LinkLocal + Ipv6Doc + "1111 2222 1100 01 40" + Ipv6Loopback);
  const std::string Doc = "2001:0DB8:0000:0000:0000:0000:0000:0001";
  const std::string LinkLocal = "FE80:0000:0000:0000:0000:0000:0000:0002";
  const std::string Loopback = "0000:0000:0000:0000:0000:0000:0000:0001";
  const std::string Head = "IPv6(" + Doc + ",UDP,StatelessAutoConfigure," + LinkLocal;
  ExpectFormats({
      {Full, false, (Head + ",0x40," + Loopback + ")").c_str()},
      {Full, true, ("IPv6(" + Doc + ")").c_str()},
      {Truncated(Full, 43), false, (Head + ")").c_str()},
      {Truncated(Full, 59), false, (Head + ")").c_str()},
      {Truncated(Full, 43), true, ("IPv6(" + Doc + ")").c_str()},
      {Msg(13, Zeros(32) + "0000 0000 0600 00 00" + Zeros(16)), false,
       "IPv6(0000:0000:0000:0000:0000:0000:0000:0000,TCP,Static,"
       "0000:0000:0000:0000:0000:0000:0000:0000,0x0,0000:0000:0000:0000:0000:0000:0000:0000)"},
      {Msg(13, Zeros(32) + "0000 0000 FF00 02 00" + Zeros(16)), true, "IPv6(0000:0000:0000:0000:0000:0000:0000:0000)"},
  });
  // A longer node carries the fields too, but the formatter reads them only at 60.
  Bytes Longer = Full;
  Longer.push_back(0xEE);
  Longer[2] = 61;
  EXPECT_EQ(FormatNode(Longer), Head + ")");
  // Origins 2 and above are all stateful; an unknown protocol is written in hex.
  for (const char* OriginHex : {"02", "03", "FF"}) {
    const Bytes Node = Msg(13, Zeros(32) + "0000 0000 FF00" + OriginHex + "00" + Zeros(16));
    EXPECT_NE(FormatNode(Node).find(",0xFF,StatefulAutoConfigure,"), std::string::npos) << OriginHex;
  }
}

TEST_F(NetworkNodesTest, Ipv6AddressIsWrittenInFull) {
  const Bytes Address = HexBytes("20010DB8 00000000 0000FFFF C0A80001");
  TextBuffer Buffer{};
  AppendIpv6Address(&Buffer, reinterpret_cast<const EFI_IPv6_ADDRESS*>(Address.data()));
  ASSERT_NE(Buffer.Text, nullptr);
  // No "::" and no dotted quad, even for a v4-mapped tail.
  EXPECT_EQ(Narrow(Buffer.Text), "2001:0DB8:0000:0000:0000:FFFF:C0A8:0001");
  DriverBootServices->FreePool(Buffer.Text);
}

TEST_F(NetworkNodesTest, IscsiParsesNameLunAndLoginOptions) {
  // protocol, login option, LUN (most significant first), tag, name + NUL
  ExpectParses({
      {"iSCSI(iqn,0x1,0x0000000000000001,CRC32C,None,CHAP_UNI,TCP)",
       Msg(19, "0000 0210 0000000000000001 0100 69716E00")},
      {"iSCSI(iqn,1,1,None,CRC32C,None,)", Msg(19, "0000 0808 0000000000000001 0100 69716E00")},
      {"iSCSI(t,0x1234,0x0102030405060708,crc32c,CRC32C,CHAP_BI,UDP)", Msg(19, "0100 0800 0102030405060708 3412 7400")},
      {"iSCSI(t,0x12345,72623859790382856,None,None,Other,tcp)", Msg(19, "0100 0000 0102030405060708 4523 7400")},
      {"iSCSI()", Msg(19, "0000 0000 0000000000000000 0000 00")},
  });
  // A name character above 0xFF keeps its low byte.
  std::optional<Bytes> Node = ParseWith("iSCSI", u"\u0141b,0,0");
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(HexText(*Node), HexText(Msg(19, "0000 0000 0000000000000000 0000 416200")));
}

TEST_F(NetworkNodesTest, IscsiFormats) {
  ExpectFormats({
      {Msg(19, "0000 0210 0000000000000001 0100 69716E00"), false,
       "iSCSI(iqn,0x1,0x0000000000000001,CRC32C,None,CHAP_UNI,TCP)"},
      // Authentication "None" wins over bit 0x1000; other bits are ignored.
      {Msg(19, "0000 0A18 0000000000000000 0000 6100"), false,
       "iSCSI(a,0x0,0x0000000000000000,CRC32C,CRC32C,None,TCP)"},
      {Msg(19, "0500 F5E7 FFEEDDCCBBAA9988 FFFF 00"), true,
       "iSCSI(,0xFFFF,0xFFEEDDCCBBAA9988,None,None,CHAP_BI,reserved)"},
      // The name ends at its first NUL; bytes after it are ignored.
      {Msg(19, "0000 0000 0000000000000000 0000 61006200"), false,
       "iSCSI(a,0x0,0x0000000000000000,None,None,CHAP_BI,TCP)"},
  });
}

TEST_F(NetworkNodesTest, IscsiNameWithoutTerminatorIsWrittenGenerically) {
  const Bytes Node = Msg(19, "0000 0000 0000000000000000 0000 6162");
  EXPECT_EQ(FormatNode(Node), GenericForm(Node));
  EXPECT_EQ(FormatNode(Node), "Msg(0x13,00000000000000000000000000006162)");
}

TEST_F(NetworkNodesTest, IscsiNameTooLongForTheLengthIsRefused) {
  const std::u16string Longest(65516, u'n');
  std::optional<Bytes> Node = ParseWith("iSCSI", Longest + u",1,2");
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(Node->size(), 65535u);
  EXPECT_EQ((*Node)[65533], 'n');
  EXPECT_EQ((*Node)[65534], 0);
  EXPECT_EQ((*Node)[17], 0);  // tag 1 read after the long name
  EXPECT_EQ((*Node)[16], 1);
  EXPECT_EQ(SimPoolAllocationCount(), 1u);
  EXPECT_FALSE(ParseWith("iSCSI", Longest + u"n,1,2").has_value());
  EXPECT_EQ(SimPoolAllocationCount(), 1u) << "nothing allocated for a refused name";
}

TEST_F(NetworkNodesTest, DnsCountsEntriesAndTakesOneFamily) {
  const std::string V4a = "C0A80001" + Zeros(12);  // 192.168.0.1
  const std::string V4b = "0A000001" + Zeros(12);  // 10.0.0.1
  ExpectParses({
      {"Dns(192.168.0.1,10.0.0.1)", Msg(31, "00" + V4a + V4b)},
      {"Dns(192.168.0.1)", Msg(31, "00" + V4a)},
      {"Dns(192.168.0.1,)", Msg(31, "00" + V4a)},              // a trailing comma adds nothing
      {"Dns(,)", Msg(31, "00" + Zeros(16))},                   // one empty entry
      {"Dns(,192.168.0.1)", Msg(31, "00" + Zeros(16) + V4a)},  // a leading empty entry counts
      {"Dns(192.168.0.1,,10.0.0.1)", Msg(31, "00" + V4a + Zeros(16) + V4b)},
      {"Dns(2001:db8::1,::1)", Msg(31, "01" + Ipv6Doc + Ipv6Loopback)},
      // Mixed families: the first '.' or ':' decides, the other family stays zero.
      {"Dns(192.168.0.1,::1)", Msg(31, "00" + V4a + Zeros(16))},
      {"Dns(::1,192.168.0.1)", Msg(31, "01" + Ipv6Loopback + Zeros(16))},
      {"Dns(abc,::1)", Msg(31, "01" + Zeros(16) + Ipv6Loopback)},
      {"Dns(abc)", Msg(31, "00" + Zeros(16))},  // neither mark: IPv4
  });
  EXPECT_FALSE(Parse("Dns", "").has_value());
}

TEST_F(NetworkNodesTest, DnsFormats) {
  const std::string V4a = "C0A80001" + Zeros(12);
  ExpectFormats({
      {Msg(31, "00" + V4a + "0A000001" + Zeros(12)), false, "Dns(192.168.0.1,10.0.0.1)"},
      {Msg(31, "01" + Ipv6Doc), true, "Dns(2001:0DB8:0000:0000:0000:0000:0000:0001)"},
      {Msg(31, "07" + Ipv6Loopback), false, "Dns(0000:0000:0000:0000:0000:0000:0000:0001)"},  // any non-zero: IPv6
      {Msg(31, "00"), false, "Dns()"},
      {Msg(31, "00" + V4a + "0102030405"), false, "Dns(192.168.0.1)"},  // a partial entry is ignored
  });
}

TEST_F(NetworkNodesTest, DnsListTooLongForTheLengthIsRefused) {
  std::u16string Most;
  for (int Index = 0; Index < 4095; ++Index) Most += u"1.2.3.4,";
  std::optional<Bytes> Node = ParseWith("Dns", Most);
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(Node->size(), 65525u);
  EXPECT_EQ(HexText(Bytes(Node->end() - 16, Node->end() - 12)), "01 02 03 04");
  EXPECT_FALSE(ParseWith("Dns", Most + u"1.2.3.4").has_value());
}

TEST_F(NetworkNodesTest, ReadsBackWhatItWrites) {
  const char* Texts[] = {
      "MAC(001122AABBCC,0x1)",
      "MAC(000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F,0x20)",
      "IPv4(192.168.0.1,TCP,Static,10.0.0.2,10.0.0.254,255.255.255.0)",
      "IPv4(0.0.0.0,UDP,DHCP,255.255.255.255,0.0.0.0,0.0.0.0)",
      "IPv4(1.2.3.4,0x2F,DHCP,5.6.7.8,0.0.0.0,0.0.0.0)",
      "IPv6(2001:0DB8:0000:0000:0000:0000:0000:0001,UDP,StatelessAutoConfigure,"
      "FE80:0000:0000:0000:0000:0000:0000:0002,0x40,0000:0000:0000:0000:0000:0000:0000:0001)",
      "IPv6(0000:0000:0000:0000:0000:0000:0000:0001,0x0,StatefulAutoConfigure,"
      "0000:0000:0000:0000:0000:0000:0000:0001,0x0,0000:0000:0000:0000:0000:0000:0000:0000)",
      "iSCSI(iqn.2004-01.org:target,0x1,0x0000000000000001,CRC32C,None,CHAP_UNI,TCP)",
      "iSCSI(t,0xFFFF,0xFFEEDDCCBBAA9988,None,CRC32C,None,reserved)",
      "iSCSI(,0x0,0x0000000000000000,None,None,CHAP_BI,TCP)",
      "Dns(192.168.0.1,10.0.0.1)",
      "Dns(2001:0DB8:0000:0000:0000:0000:0000:0001,0000:0000:0000:0000:0000:0000:0000:0001)",
  };
  for (const char* Text : Texts) {
    std::optional<Bytes> Node = ParseNodeText(Text);
    ASSERT_TRUE(Node.has_value()) << Text;
    EXPECT_EQ(FormatNode(*Node), Text);
    EXPECT_EQ(FormatNodeAtOddAddress(*Node), Text);  // fields read unaligned
  }
}

TEST_F(NetworkNodesTest, WhatTheTextDoesNotCarryIsNotReadBack) {
  const struct {
    Bytes Node;
    bool DisplayOnly;
    Bytes ReadBack;
  } Cases[] = {
      // Ports are never written and read back as 0.
      {Msg(12, "0A000002 C0A80001 1234 5678 0600 01 0A0000FE FFFFFF00"), false,
       Msg(12, "0A000002 C0A80001 0000 0000 0600 01 0A0000FE FFFFFF00")},
      {Msg(13, Ipv6LinkLocal + Ipv6Doc + "1111 2222 1100 01 40" + Ipv6Loopback), false,
       Msg(13, Ipv6LinkLocal + Ipv6Doc + "0000 0000 1100 01 40" + Ipv6Loopback)},
      // DisplayOnly keeps only the remote address.
      {Msg(12, "0A000002 C0A80001 0000 0000 0600 01 0A0000FE FFFFFF00"), true,
       Msg(12, "00000000 C0A80001 0000 0000 0000 00 00000000 00000000")},
      {Msg(13, Ipv6LinkLocal + Ipv6Doc + "0000 0000 1100 01 40" + Ipv6Loopback), true,
       Msg(13, Zeros(16) + Ipv6Doc + "0000 0000 0000 02 00" + Zeros(16))},
      // A shorter IPv4 node comes back at full length with zero trailing fields.
      {Truncated(Msg(12, "0A000002 C0A80001 0000 0000 0600 01 0A0000FE FFFFFF00"), 19), false,
       Msg(12, "0A000002 C0A80001 0000 0000 0600 01 00000000 00000000")},
      {Truncated(Msg(13, Ipv6LinkLocal + Ipv6Doc + "0000 0000 1100 01 40" + Ipv6Loopback), 43), false,
       Msg(13, Ipv6LinkLocal + Ipv6Doc + "0000 0000 1100 01 00" + Zeros(16))},
      // MAC bytes beyond the six that type 1 shows, and login bits outside the table.
      {Msg(11, "001122AABBCC" + std::string(52, 'E') + "01"), false, Msg(11, "001122AABBCC" + Zeros(26) + "01")},
      {Msg(19, "0000 F5E7 0000000000000001 0100 6100"), false, Msg(19, "0000 0000 0000000000000001 0100 6100")},
  };
  for (const auto& C : Cases) {
    const std::string Text = FormatNode(C.Node, C.DisplayOnly);
    std::optional<Bytes> Back = ParseNodeText(Text);
    ASSERT_TRUE(Back.has_value()) << Text;
    EXPECT_EQ(HexText(*Back), HexText(C.ReadBack)) << Text;
  }
}

TEST_F(NetworkNodesTest, ParsersReleaseEverythingWhenAllocationFails) {
  const struct {
    const char* Keyword;
    const char* Params;
    size_t Allocations;
  } Cases[] = {
      {"MAC", "001122AABBCC,1", 1},      {"IPv4", "1.2.3.4,TCP,Static,5.6.7.8", 1},
      {"IPv6", "::1,TCP,Static,::2", 1}, {"iSCSI", "iqn,1,1,None,None,None,TCP", 1},
      {"Dns", "1.2.3.4,5.6.7.8", 2},  // the counting copy, then the node
  };
  for (const auto& C : Cases) {
    SimBootServicesInstall();
    ASSERT_TRUE(Parse(C.Keyword, C.Params).has_value()) << C.Keyword;
    EXPECT_EQ(SimPoolAllocationCount(), C.Allocations) << C.Keyword;
    for (size_t K = 1; K <= C.Allocations; ++K) {
      SimBootServicesInstall();
      SimPoolFailAllocation(K);
      EXPECT_FALSE(Parse(C.Keyword, C.Params).has_value()) << C.Keyword << " failing allocation " << K;
      EXPECT_EQ(SimPoolLiveBlocks(), 0u) << C.Keyword << " failing allocation " << K;
      EXPECT_TRUE(SimPoolFaults().empty()) << C.Keyword << " failing allocation " << K;
    }
  }
}

TEST_F(NetworkNodesTest, FormattersStayWithinShortNodes) {
  const struct {
    Bytes Node;
    size_t MinLength;  // below this the generic form
  } Cases[] = {
      {Msg(11, "001122AABBCC" + Zeros(26) + "01"), 37},
      {Msg(11, std::string(64, 'A') + "07"), 37},
      {Msg(12, "0A000002 C0A80001 1234 5678 0600 01 0A0000FE FFFFFF00"), 19},
      {Msg(13, Ipv6LinkLocal + Ipv6Doc + "1111 2222 1100 01 40" + Ipv6Loopback), 43},
      {Msg(19, "0000 0210 0000000000000001 0100 69716E00"), 22},  // the name's NUL at 21
      {Msg(31, "00 C0A80001" + Zeros(12) + "0A000001" + Zeros(12)), 5},
      {Msg(31, "01" + Ipv6Doc + Ipv6Loopback), 5},
  };
  for (const auto& C : Cases) {
    FormatAtEveryLength(C.Node, C.MinLength, C.Node.size() + 3);
  }
}
}  // namespace
