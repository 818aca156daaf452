// Network messaging nodes: MAC, IPv4, IPv6, iSCSI and DNS, in both directions.
#include "devicepath/NetworkNodes.h"

#include "devicepath/NodeSupport.h"
#include "print/Format.h"
#include "print/TextBuffer.h"
#include "support/AddressText.h"
#include "support/Memory.h"
#include "support/Number.h"

namespace {
constexpr UINT8 MSG_MAC_ADDR_DP = 11;
constexpr UINT8 MSG_IPv4_DP = 12;
constexpr UINT8 MSG_IPv6_DP = 13;
constexpr UINT8 MSG_ISCSI_DP = 19;
constexpr UINT8 MSG_DNS_DP = 31;

// Layouts from the UEFI specification's messaging device path nodes.
#pragma pack(push, 1)
struct MacNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 MacAddress[32];
  UINT8 IfType;
};
struct Ipv4Node {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_IPv4_ADDRESS LocalIpAddress;
  EFI_IPv4_ADDRESS RemoteIpAddress;
  UINT16 LocalPort;
  UINT16 RemotePort;
  UINT16 Protocol;
  UINT8 StaticIpAddress;
  EFI_IPv4_ADDRESS GatewayIpAddress;
  EFI_IPv4_ADDRESS SubnetMask;
};
struct Ipv6Node {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_IPv6_ADDRESS LocalIpAddress;
  EFI_IPv6_ADDRESS RemoteIpAddress;
  UINT16 LocalPort;
  UINT16 RemotePort;
  UINT16 Protocol;
  UINT8 IpAddressOrigin;
  UINT8 PrefixLength;
  EFI_IPv6_ADDRESS GatewayIpAddress;
};
// Followed by the NUL-terminated 8-bit target name.
struct IscsiNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 NetworkProtocol;
  UINT16 LoginOption;
  UINT8 Lun[8];  // most significant byte first
  UINT16 TargetPortalGroupTag;
};
// Followed by 16-byte server entries.
struct DnsNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 IsIpv6;
};
#pragma pack(pop)

static_assert(sizeof(MacNode) == 37 && __builtin_offsetof(MacNode, MacAddress) == 4 &&
              __builtin_offsetof(MacNode, IfType) == 36);
static_assert(sizeof(Ipv4Node) == 27 && __builtin_offsetof(Ipv4Node, LocalIpAddress) == 4 &&
              __builtin_offsetof(Ipv4Node, RemoteIpAddress) == 8 && __builtin_offsetof(Ipv4Node, LocalPort) == 12 &&
              __builtin_offsetof(Ipv4Node, RemotePort) == 14 && __builtin_offsetof(Ipv4Node, Protocol) == 16 &&
              __builtin_offsetof(Ipv4Node, StaticIpAddress) == 18 &&
              __builtin_offsetof(Ipv4Node, GatewayIpAddress) == 19 && __builtin_offsetof(Ipv4Node, SubnetMask) == 23);
static_assert(sizeof(Ipv6Node) == 60 && __builtin_offsetof(Ipv6Node, LocalIpAddress) == 4 &&
              __builtin_offsetof(Ipv6Node, RemoteIpAddress) == 20 && __builtin_offsetof(Ipv6Node, LocalPort) == 36 &&
              __builtin_offsetof(Ipv6Node, RemotePort) == 38 && __builtin_offsetof(Ipv6Node, Protocol) == 40 &&
              __builtin_offsetof(Ipv6Node, IpAddressOrigin) == 42 && __builtin_offsetof(Ipv6Node, PrefixLength) == 43 &&
              __builtin_offsetof(Ipv6Node, GatewayIpAddress) == 44);
static_assert(sizeof(IscsiNode) == 18 && __builtin_offsetof(IscsiNode, NetworkProtocol) == 4 &&
              __builtin_offsetof(IscsiNode, LoginOption) == 6 && __builtin_offsetof(IscsiNode, Lun) == 8 &&
              __builtin_offsetof(IscsiNode, TargetPortalGroupTag) == 16);
static_assert(sizeof(DnsNode) == 5 && __builtin_offsetof(DnsNode, IsIpv6) == 4);

// What each formatter reads before its optional trailing fields; shorter nodes are
// written in the generic form.
constexpr UINTN Ipv4FormattedLength = __builtin_offsetof(Ipv4Node, GatewayIpAddress);  // 19
constexpr UINTN Ipv6FormattedLength = __builtin_offsetof(Ipv6Node, PrefixLength);      // 43
constexpr UINTN IscsiNameOffset = sizeof(IscsiNode);                                   // 18
constexpr UINTN DnsEntryOffset = sizeof(DnsNode);                                      // 5
constexpr UINTN DnsEntrySize = 16;
// The most entries a 16-bit Length holds: 5 + 16 * 4095 = 65525.
constexpr UINTN MaxDnsEntries = (MaxNodeLength - DnsEntryOffset) / DnsEntrySize;

constexpr UINT16 IscsiHeaderDigestCrc32c = 0x0002;
constexpr UINT16 IscsiDataDigestCrc32c = 0x0008;
constexpr UINT16 IscsiAuthNone = 0x0800;
constexpr UINT16 IscsiAuthChapUni = 0x1000;

constexpr UINTN IpProtocolTcp = 6;
constexpr UINTN IpProtocolUdp = 17;

// Interface types 0 and 1 (Ethernet) have 6-byte addresses; any other type shows all 32.
UINTN MacAddressSize(UINT8 IfType) { return IfType == 0 || IfType == 1 ? 6 : sizeof(MacNode::MacAddress); }

// Texts of an address, written straight from its bytes so that a node's text takes
// one or two appends rather than one per address and separator.
constexpr UINTN Ipv4TextCharacters = 16;  // "255.255.255.255" and its NUL
constexpr UINTN Ipv6TextCharacters = 40;  // eight groups of four digits, seven ':', NUL

// "%d.%d.%d.%d" of the four bytes, into Ipv4TextCharacters.
const CHAR16* Ipv4Text(const EFI_IPv4_ADDRESS& Address, CHAR16* Text) {
  CHAR16* Out = Text;
  for (UINTN Index = 0; Index < 4; ++Index) {
    const UINT8 Byte = Address.Addr[Index];
    if (Index != 0) *Out++ = u'.';
    if (Byte >= 100) *Out++ = static_cast<CHAR16>(u'0' + Byte / 100);
    if (Byte >= 10) *Out++ = static_cast<CHAR16>(u'0' + Byte / 10 % 10);
    *Out++ = static_cast<CHAR16>(u'0' + Byte % 10);
  }
  *Out = 0;
  return Text;
}

// "%02x%02x:" for each pair of bytes, without the last ':', into Ipv6TextCharacters.
const CHAR16* Ipv6Text(const EFI_IPv6_ADDRESS* Address, CHAR16* Text) {
  CHAR16* Out = Text;
  for (UINTN Index = 0; Index < 16; ++Index) {
    if (Index != 0 && Index % 2 == 0) *Out++ = u':';
    *Out++ = static_cast<CHAR16>(HexDigits[Address->Addr[Index] >> 4]);
    *Out++ = static_cast<CHAR16>(HexDigits[Address->Addr[Index] & 0xF]);
  }
  *Out = 0;
  return Text;
}

// TCP, UDP, or the number as 0x%x in Scratch.
const CHAR16* ProtocolText(UINT16 Protocol, CHAR16 (&Scratch)[8]) {
  if (Protocol == IpProtocolTcp) return u"TCP";
  if (Protocol == IpProtocolUdp) return u"UDP";
  PrintToBuffer(Scratch, sizeof(Scratch), u"0x%x", UINT32{Protocol});
  return Scratch;
}

BOOLEAN IsEmpty(const CHAR16* Text) { return *Text == 0; }
}  // namespace

UINTN ParseProtocolText(const CHAR16* Text) {
  if (TextEquals(Text, u"UDP")) {
    return IpProtocolUdp;
  }
  if (TextEquals(Text, u"TCP")) {
    return IpProtocolTcp;
  }
  return ParseNumber(Text);
}

void AppendIpv6Address(TextBuffer* Buffer, const EFI_IPv6_ADDRESS* Address) {
  CHAR16 Text[Ipv6TextCharacters];
  AppendText(Buffer, u"%s", Ipv6Text(Address, Text));
}

// --- MAC ---------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMacNode(CHAR16* ParameterText) {
  CHAR16* AddressText = NextParameter(&ParameterText);
  CHAR16* IfTypeText = NextParameter(&ParameterText);
  auto* Mac = reinterpret_cast<MacNode*>(NewNode(MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP, sizeof(MacNode)));
  if (Mac == nullptr) {
    return nullptr;
  }
  // The interface type decides how many digits the address has, so it is read first.
  Mac->IfType = static_cast<UINT8>(ParseNumber(IfTypeText));
  const UINTN Size = MacAddressSize(Mac->IfType);
  // Too few digits convert nothing and leave the address zero.
  ParseHexBytes(AddressText, 2 * Size, Mac->MacAddress, Size);
  return &Mac->Header;
}

void EFIAPI FormatMacNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(MacNode))) {
    return;
  }
  const auto* Mac = reinterpret_cast<const MacNode*>(Node);
  AppendText(Buffer, u"MAC(");
  const UINTN Size = MacAddressSize(Mac->IfType);
  AppendHexBytes(Buffer, Mac->MacAddress, Size);
  AppendText(Buffer, u",0x%x)", UINT32{Mac->IfType});
}

// --- IPv4 --------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseIpv4Node(CHAR16* ParameterText) {
  CHAR16* RemoteText = NextParameter(&ParameterText);
  CHAR16* ProtocolText = NextParameter(&ParameterText);
  CHAR16* TypeText = NextParameter(&ParameterText);
  CHAR16* LocalText = NextParameter(&ParameterText);
  CHAR16* GatewayText = NextParameter(&ParameterText);
  CHAR16* MaskText = NextParameter(&ParameterText);
  auto* Ip = reinterpret_cast<Ipv4Node*>(NewNode(MESSAGING_DEVICE_PATH, MSG_IPv4_DP, sizeof(Ipv4Node)));
  if (Ip == nullptr) {
    return nullptr;
  }
  // A malformed address leaves its field zero; the ports stay 0.
  ParseIpv4Text(RemoteText, &Ip->RemoteIpAddress);
  Ip->Protocol = static_cast<UINT16>(ParseProtocolText(ProtocolText));
  Ip->StaticIpAddress = TextEquals(TypeText, u"Static") ? 1 : 0;
  ParseIpv4Text(LocalText, &Ip->LocalIpAddress);
  // The gateway and the mask come as a pair or not at all.
  if (!IsEmpty(GatewayText) && !IsEmpty(MaskText)) {
    ParseIpv4Text(GatewayText, &Ip->GatewayIpAddress);
    ParseIpv4Text(MaskText, &Ip->SubnetMask);
  }
  return &Ip->Header;
}

void EFIAPI FormatIpv4Node(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, Ipv4FormattedLength)) {
    return;
  }
  const auto* Ip = reinterpret_cast<const Ipv4Node*>(Node);
  CHAR16 Remote[Ipv4TextCharacters];
  Ipv4Text(Ip->RemoteIpAddress, Remote);
  if (DisplayOnly) {
    AppendText(Buffer, u"IPv4(%s)", Remote);
    return;
  }
  CHAR16 Local[Ipv4TextCharacters];
  CHAR16 Protocol[8];
  AppendText(Buffer, u"IPv4(%s,%s,%s,%s", Remote, ProtocolText(Ip->Protocol, Protocol),
             Ip->StaticIpAddress != 0 ? u"Static" : u"DHCP", Ipv4Text(Ip->LocalIpAddress, Local));
  // Only a node of the full length carries the gateway and the mask.
  if (NodeLength(Node) == sizeof(Ipv4Node)) {
    CHAR16 Gateway[Ipv4TextCharacters];
    CHAR16 Mask[Ipv4TextCharacters];
    AppendText(Buffer, u",%s,%s)", Ipv4Text(Ip->GatewayIpAddress, Gateway), Ipv4Text(Ip->SubnetMask, Mask));
  } else {
    AppendText(Buffer, u")");
  }
}

// --- IPv6 --------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseIpv6Node(CHAR16* ParameterText) {
  CHAR16* RemoteText = NextParameter(&ParameterText);
  CHAR16* ProtocolText = NextParameter(&ParameterText);
  CHAR16* OriginText = NextParameter(&ParameterText);
  CHAR16* LocalText = NextParameter(&ParameterText);
  CHAR16* PrefixText = NextParameter(&ParameterText);
  CHAR16* GatewayText = NextParameter(&ParameterText);
  auto* Ip = reinterpret_cast<Ipv6Node*>(NewNode(MESSAGING_DEVICE_PATH, MSG_IPv6_DP, sizeof(Ipv6Node)));
  if (Ip == nullptr) {
    return nullptr;
  }
  ParseIpv6Text(RemoteText, &Ip->RemoteIpAddress);
  Ip->Protocol = static_cast<UINT16>(ParseProtocolText(ProtocolText));
  if (TextEquals(OriginText, u"Static")) {
    Ip->IpAddressOrigin = 0;
  } else if (TextEquals(OriginText, u"StatelessAutoConfigure")) {
    Ip->IpAddressOrigin = 1;
  } else {
    Ip->IpAddressOrigin = 2;  // stateful, also for an empty or unknown word
  }
  ParseIpv6Text(LocalText, &Ip->LocalIpAddress);
  // The prefix length and the gateway come as a pair or not at all.
  if (!IsEmpty(GatewayText) && !IsEmpty(PrefixText)) {
    ParseIpv6Text(GatewayText, &Ip->GatewayIpAddress);
    Ip->PrefixLength = static_cast<UINT8>(ParseNumber(PrefixText));
  }
  return &Ip->Header;
}

void EFIAPI FormatIpv6Node(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, Ipv6FormattedLength)) {
    return;
  }
  const auto* Ip = reinterpret_cast<const Ipv6Node*>(Node);
  CHAR16 Remote[Ipv6TextCharacters];
  Ipv6Text(&Ip->RemoteIpAddress, Remote);
  if (DisplayOnly) {
    AppendText(Buffer, u"IPv6(%s)", Remote);
    return;
  }
  const CHAR16* Origin = Ip->IpAddressOrigin == 0   ? u"Static"
                         : Ip->IpAddressOrigin == 1 ? u"StatelessAutoConfigure"
                                                    : u"StatefulAutoConfigure";
  CHAR16 Local[Ipv6TextCharacters];
  CHAR16 Protocol[8];
  AppendText(Buffer, u"IPv6(%s,%s,%s,%s", Remote, ProtocolText(Ip->Protocol, Protocol), Origin,
             Ipv6Text(&Ip->LocalIpAddress, Local));
  // Only a node of the full length carries the prefix length and the gateway.
  if (NodeLength(Node) == sizeof(Ipv6Node)) {
    CHAR16 Gateway[Ipv6TextCharacters];
    AppendText(Buffer, u",0x%x,%s)", UINT32{Ip->PrefixLength}, Ipv6Text(&Ip->GatewayIpAddress, Gateway));
  } else {
    AppendText(Buffer, u")");
  }
}

// --- iSCSI -------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseIscsiNode(CHAR16* ParameterText) {
  CHAR16* NameText = NextParameter(&ParameterText);
  CHAR16* TagText = NextParameter(&ParameterText);
  CHAR16* LunText = NextParameter(&ParameterText);
  CHAR16* HeaderDigestText = NextParameter(&ParameterText);
  CHAR16* DataDigestText = NextParameter(&ParameterText);
  CHAR16* AuthenticationText = NextParameter(&ParameterText);
  CHAR16* ProtocolText = NextParameter(&ParameterText);
  // The scan stops one past the longest name that fits; NewSizedNode refuses that one.
  const UINTN NameLength = TextLength(NameText, MaxNodeLength - IscsiNameOffset);
  auto* Iscsi =
      reinterpret_cast<IscsiNode*>(NewSizedNode(MESSAGING_DEVICE_PATH, MSG_ISCSI_DP, IscsiNameOffset + NameLength + 1));
  if (Iscsi == nullptr) {
    return nullptr;
  }
  UINT8* Name = NodeBytes(&Iscsi->Header) + IscsiNameOffset;
  StoreAsciiText(Name, NameText, NameLength);  // the zero-filled node supplies the NUL
  Iscsi->TargetPortalGroupTag = static_cast<UINT16>(ParseNumber(TagText));
  UINT64 Lun = 0;
  ParseNumber64(LunText, &Lun);
  for (UINTN Index = 0; Index < sizeof(Iscsi->Lun); ++Index) {
    Iscsi->Lun[Index] = static_cast<UINT8>(Lun >> (8 * (sizeof(Iscsi->Lun) - 1 - Index)));
  }
  UINT16 LoginOption = 0;
  if (TextEquals(HeaderDigestText, u"CRC32C")) {
    LoginOption |= IscsiHeaderDigestCrc32c;
  }
  if (TextEquals(DataDigestText, u"CRC32C")) {
    LoginOption |= IscsiDataDigestCrc32c;
  }
  if (TextEquals(AuthenticationText, u"None")) {
    LoginOption |= IscsiAuthNone;
  }
  if (TextEquals(AuthenticationText, u"CHAP_UNI")) {
    LoginOption |= IscsiAuthChapUni;
  }
  Iscsi->LoginOption = LoginOption;
  Iscsi->NetworkProtocol = IsEmpty(ProtocolText) || TextEquals(ProtocolText, u"TCP") ? 0 : 1;
  return &Iscsi->Header;
}

void EFIAPI FormatIscsiNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  // The target name must end within the node; that also covers the fixed fields.
  if (NodeAsciiLength(Node, IscsiNameOffset) == NoTerminator) {
    AppendGenericNode(Buffer, Node);
    return;
  }
  const auto* Iscsi = reinterpret_cast<const IscsiNode*>(Node);
  AppendText(Buffer, u"iSCSI(%a,0x%x,0x", reinterpret_cast<const CHAR8*>(NodeBytes(Node) + IscsiNameOffset),
             UINT32{Iscsi->TargetPortalGroupTag});
  AppendHexBytes(Buffer, Iscsi->Lun, sizeof(Iscsi->Lun));
  const UINT16 LoginOption = Iscsi->LoginOption;
  AppendText(Buffer, u",%s,", (LoginOption & IscsiHeaderDigestCrc32c) != 0 ? u"CRC32C" : u"None");
  AppendText(Buffer, u"%s,", (LoginOption & IscsiDataDigestCrc32c) != 0 ? u"CRC32C" : u"None");
  const CHAR16* Authentication = (LoginOption & IscsiAuthNone) != 0      ? u"None"
                                 : (LoginOption & IscsiAuthChapUni) != 0 ? u"CHAP_UNI"
                                                                         : u"CHAP_BI";
  AppendText(Buffer, u"%s,", Authentication);
  AppendText(Buffer, u"%s)", Iscsi->NetworkProtocol == 0 ? u"TCP" : u"reserved");
}

// --- DNS ---------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseDnsNode(CHAR16* ParameterText) {
  // Counting splits its text, so it runs on a copy and leaves ParameterText whole.
  // A text beyond MaxTextLength is taken as its first MaxTextLength characters.
  const UINTN TextChars = TextLength(ParameterText, MaxTextLength);
  auto* Copy = static_cast<CHAR16*>(PoolDuplicate((TextChars + 1) * sizeof(CHAR16), ParameterText));
  if (Copy == nullptr) {
    return nullptr;
  }
  Copy[TextChars] = 0;
  UINTN Count = 0;
  for (CHAR16* Cursor = Copy; *Cursor != 0 && Count <= MaxDnsEntries;) {
    NextParameter(&Cursor);
    ++Count;
  }
  PoolFree(Copy);
  // No entry, or more than the 16-bit Length can hold.
  if (Count == 0 || Count > MaxDnsEntries) {
    return nullptr;
  }
  EFI_DEVICE_PATH_PROTOCOL* Node =
      NewSizedNode(MESSAGING_DEVICE_PATH, MSG_DNS_DP, DnsEntryOffset + DnsEntrySize * Count);
  if (Node == nullptr) {
    return nullptr;
  }
  // The first '.' or ':' of the whole text decides one family for every entry.
  BOOLEAN IsIpv6 = FALSE;
  for (const CHAR16* Scan = ParameterText; *Scan != 0; ++Scan) {
    if (*Scan == u'.' || *Scan == u':') {
      IsIpv6 = *Scan == u':';
      break;
    }
  }
  reinterpret_cast<DnsNode*>(Node)->IsIpv6 = IsIpv6 ? 1 : 0;
  UINT8* Entry = NodeBytes(Node) + DnsEntryOffset;
  for (UINTN Index = 0; Index < Count; ++Index, Entry += DnsEntrySize) {
    CHAR16* EntryText = NextParameter(&ParameterText);
    // An entry of the other family, or malformed, stays zero.
    if (IsIpv6) {
      ParseIpv6Text(EntryText, reinterpret_cast<EFI_IPv6_ADDRESS*>(Entry));
    } else {
      ParseIpv4Text(EntryText, reinterpret_cast<EFI_IPv4_ADDRESS*>(Entry));
    }
  }
  return Node;
}

void EFIAPI FormatDnsNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, DnsEntryOffset)) {
    return;
  }
  const BOOLEAN IsIpv6 = reinterpret_cast<const DnsNode*>(Node)->IsIpv6 != 0;
  // Bytes after the last whole entry are ignored.
  const UINTN Count = (NodeLength(Node) - DnsEntryOffset) / DnsEntrySize;
  // One append per entry, with the separator before it (the keyword before the first).
  const UINT8* Entry = NodeBytes(Node) + DnsEntryOffset;
  for (UINTN Index = 0; Index < Count; ++Index, Entry += DnsEntrySize) {
    CHAR16 Text[Ipv6TextCharacters];
    static_assert(Ipv4TextCharacters <= Ipv6TextCharacters);
    if (IsIpv6) {
      Ipv6Text(reinterpret_cast<const EFI_IPv6_ADDRESS*>(Entry), Text);
    } else {
      Ipv4Text(*reinterpret_cast<const EFI_IPv4_ADDRESS*>(Entry), Text);
    }
    if (Index == 0) {
      AppendText(Buffer, u"Dns(%s", Text);
    } else {
      AppendText(Buffer, u",%s", Text);
    }
  }
  if (Count == 0) {
    AppendText(Buffer, u"Dns()");
  } else {
    AppendText(Buffer, u")");
  }
}
