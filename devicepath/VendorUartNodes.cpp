// Vendor-defined nodes of all three types with the recognised messaging vendor GUIDs (terminal types, UART flow
// control, SAS, debug port), and the UART node.
#include "devicepath/VendorUartNodes.h"

#include "devicepath/NodeSupport.h"
#include "print/Format.h"
#include "print/TextBuffer.h"
#include "support/AddressText.h"
#include "support/Number.h"
#include "support/Unaligned.h"

namespace {
// Bits of the SAS device and topology information word.
constexpr UINT16 SasKindMask = 0x000F;
constexpr UINT16 SasKindOneByte = 1;
constexpr UINT16 SasKindTwoBytes = 2;
constexpr UINT16 SasSata = 0x0010;
constexpr UINT16 SasExternal = 0x0020;
constexpr UINT16 SasExpanded = 0x0040;
constexpr UINT16 SasConnectionHigh = 0x0080;  // connection values 2 and 3 have no keyword
constexpr UINT32 SasLocationShift = 5;
constexpr UINT32 SasConnectionShift = 6;
constexpr UINT32 SasBayShift = 8;
}  // namespace

UINT16 ParseSasInfo(CHAR16** Cursor) {
  CHAR16* DeviceType = NextParameter(Cursor);
  CHAR16* Location = NextParameter(Cursor);
  CHAR16* Connection = NextParameter(Cursor);
  CHAR16* DriveBay = NextParameter(Cursor);
  if (TextEquals(DeviceType, u"NoTopology")) {
    return 0;
  }
  const BOOLEAN Sata = TextEquals(DeviceType, u"SATA");
  if (!Sata && !TextEquals(DeviceType, u"SAS")) {
    return static_cast<UINT16>(ParseNumber(DeviceType));
  }
  // Bay 0 means one byte of information; otherwise only the low byte of bay - 1 is kept.
  const UINT16 Bay = static_cast<UINT16>(ParseNumber(DriveBay));
  UINT16 Info = SasKindOneByte;
  if (Bay != 0) {
    Info = static_cast<UINT16>(((Bay - 1u) << SasBayShift) | SasKindTwoBytes);
  }
  if (Sata) {
    Info |= SasSata;
  }
  UINTN LocationValue = 0;
  if (TextEquals(Location, u"External")) {
    LocationValue = 1;
  } else if (!TextEquals(Location, u"Internal")) {
    LocationValue = ParseNumber(Location) & 1;
  }
  UINTN ConnectionValue = 0;
  if (TextEquals(Connection, u"Expanded")) {
    ConnectionValue = 1;
  } else if (!TextEquals(Connection, u"Direct")) {
    ConnectionValue = ParseNumber(Connection) & 3;
  }
  Info |= static_cast<UINT16>(LocationValue << SasLocationShift);
  Info |= static_cast<UINT16>(ConnectionValue << SasConnectionShift);
  return Info;
}

void AppendSasInfo(TextBuffer* Buffer, UINT16 Info, const CHAR16* Trailing) {
  const UINT16 Kind = Info & SasKindMask;
  // 0x70 has kind 0: bits 4-6 are not looked at.
  if ((Info & (SasKindMask | SasConnectionHigh)) == 0) {
    AppendText(Buffer, u"NoTopology,0,0,0%s", Trailing);
    return;
  }
  if (Kind > SasKindTwoBytes || (Info & SasConnectionHigh) != 0) {
    AppendText(Buffer, u"0x%x,0,0,0%s", UINT32{Info}, Trailing);
    return;
  }
  AppendText(Buffer, u"%s,%s,%s,", (Info & SasSata) != 0 ? u"SATA" : u"SAS",
             (Info & SasExternal) != 0 ? u"External" : u"Internal",
             (Info & SasExpanded) != 0 ? u"Expanded" : u"Direct");
  if (Kind == SasKindOneByte) {
    AppendText(Buffer, u"0%s", Trailing);
  } else {
    AppendText(Buffer, u"0x%x%s", UINT32{(Info >> SasBayShift) + 1u}, Trailing);
  }
}

namespace {
#pragma pack(push, 1)
// Vendor-defined node (UEFI specification, "Vendor-Defined Device Path"), the same for
// hardware (1/4), messaging (3/10) and media (4/3).
struct VendorNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Guid[16];
  // vendor data follows, Length - 20 bytes
};
// UART flow control: a messaging vendor node whose data is the flow control map.
struct UartFlowControlNode {
  VendorNode Vendor;
  UINT32 FlowControlMap;
};
// SAS: a messaging vendor node carrying the SAS fields.
struct SasNode {
  VendorNode Vendor;
  UINT32 Reserved;
  UINT64 SasAddress;
  UINT64 Lun;
  UINT16 DeviceTopology;
  UINT16 RelativeTargetPort;
};
// UART (UEFI specification, "UART Device Path"): 19 bytes.
struct UartNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 BaudRate;
  UINT8 DataBits;
  UINT8 Parity;
  UINT8 StopBits;
};
#pragma pack(pop)
static_assert(sizeof(VendorNode) == 20 && __builtin_offsetof(VendorNode, Guid) == 4);
static_assert(sizeof(UartFlowControlNode) == 24 && __builtin_offsetof(UartFlowControlNode, FlowControlMap) == 20);
static_assert(sizeof(SasNode) == 44 && __builtin_offsetof(SasNode, Reserved) == 20 &&
              __builtin_offsetof(SasNode, SasAddress) == 24 && __builtin_offsetof(SasNode, Lun) == 32 &&
              __builtin_offsetof(SasNode, DeviceTopology) == 40 &&
              __builtin_offsetof(SasNode, RelativeTargetPort) == 42);
static_assert(sizeof(UartNode) == 19 && __builtin_offsetof(UartNode, Reserved) == 4 &&
              __builtin_offsetof(UartNode, BaudRate) == 8 && __builtin_offsetof(UartNode, DataBits) == 16 &&
              __builtin_offsetof(UartNode, Parity) == 17 && __builtin_offsetof(UartNode, StopBits) == 18);

constexpr UINT8 HARDWARE_VENDOR_DP = 4;
constexpr UINT8 MESSAGING_VENDOR_DP = 10;
constexpr UINT8 MEDIA_VENDOR_DP = 3;
constexpr UINT8 MESSAGING_UART_DP = 14;

constexpr UINTN VendorDataOffset = sizeof(VendorNode);
constexpr UINTN MaxVendorData = MaxNodeLength - VendorDataOffset;  // 65,515 bytes

// Writes a recognised node's short form; FALSE when it has none for this node's
// contents, and the vendor form is written instead.
using ShortFormWriter = BOOLEAN (*)(TextBuffer* Buffer, const UINT8* Node);

struct KnownVendorGuid {
  EFI_GUID Guid;
  UINTN Length;           // the node's whole layout; the short form carries no more
  const CHAR16* Keyword;  // bare short form "Keyword()" when Writer is NULL
  ShortFormWriter Writer;
};

BOOLEAN AppendFlowControl(TextBuffer* Buffer, const UINT8* Node);
BOOLEAN AppendSas(TextBuffer* Buffer, const UINT8* Node);

// Searched in this order; the first match decides.
constexpr KnownVendorGuid KnownVendorGuids[] = {
    {{0xE0C14753, 0xF9BE, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}},
     sizeof(VendorNode),
     u"VenPcAnsi",
     nullptr},
    {{0xDFA66065, 0xB419, 0x11D3, {0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}},
     sizeof(VendorNode),
     u"VenVt100",
     nullptr},
    {{0x7BAEC70B, 0x57E0, 0x4C76, {0x8E, 0x87, 0x2F, 0x9E, 0x28, 0x08, 0x83, 0x43}},
     sizeof(VendorNode),
     u"VenVt100Plus",
     nullptr},
    {{0xAD15A0D6, 0x8BEC, 0x4ACF, {0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88}},
     sizeof(VendorNode),
     u"VenUtf8",
     nullptr},
    {{0x37499A9D, 0x542F, 0x4C89, {0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4}},
     sizeof(UartFlowControlNode),
     u"UartFlowCtrl",
     AppendFlowControl},
    {{0xD487DDB4, 0x008B, 0x11D9, {0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D}},
     sizeof(SasNode),
     u"SAS",
     AppendSas},
    {EFI_DEBUGPORT_PROTOCOL_GUID, sizeof(VendorNode), u"DebugPort", nullptr},
};
constexpr UINTN PcAnsiRow = 0;
constexpr UINTN Vt100Row = 1;
constexpr UINTN Vt100PlusRow = 2;
constexpr UINTN Utf8Row = 3;
constexpr UINTN FlowControlRow = 4;
constexpr UINTN SasRow = 5;
constexpr UINTN DebugPortRow = 6;

// The 16 bytes at Field hold Guid in EFI_GUID byte order.
bool GuidMatches(const UINT8* Field, const EFI_GUID& Guid) {
  if (ReadUnaligned32(Field) != Guid.Data1 || ReadUnaligned16(Field + 4) != Guid.Data2 ||
      ReadUnaligned16(Field + 6) != Guid.Data3) {
    return false;
  }
  for (UINTN Index = 0; Index < 8; ++Index) {
    if (Field[8 + Index] != Guid.Data4[Index]) {
      return false;
    }
  }
  return true;
}

void StoreGuid(UINT8* Field, const EFI_GUID& Guid) {
  WriteUnaligned32(Field, Guid.Data1);
  WriteUnaligned16(Field + 4, Guid.Data2);
  WriteUnaligned16(Field + 6, Guid.Data3);
  for (UINTN Index = 0; Index < 8; ++Index) {
    Field[8 + Index] = Guid.Data4[Index];
  }
}

BOOLEAN AppendFlowControl(TextBuffer* Buffer, const UINT8* Node) {
  // Only bits 0-1 count: a map of 4 is None; 3 has no keyword.
  constexpr const CHAR16* Names[] = {u"None", u"Hardware", u"XonXoff", nullptr};
  const CHAR16* Name = Names[ReadUnaligned32(Node + __builtin_offsetof(UartFlowControlNode, FlowControlMap)) & 3];
  if (Name == nullptr) {
    return FALSE;
  }
  AppendText(Buffer, u"UartFlowCtrl(%s)", Name);
  return TRUE;
}

BOOLEAN AppendSas(TextBuffer* Buffer, const UINT8* Node) {
  AppendText(Buffer, u"SAS(0x%lx,0x%lx,0x%x,", UINT64{ReadUnaligned64(Node + __builtin_offsetof(SasNode, SasAddress))},
             UINT64{ReadUnaligned64(Node + __builtin_offsetof(SasNode, Lun))},
             UINT32{ReadUnaligned16(Node + __builtin_offsetof(SasNode, RelativeTargetPort))});
  AppendSasInfo(Buffer, ReadUnaligned16(Node + __builtin_offsetof(SasNode, DeviceTopology)), u",");
  AppendText(Buffer, u"0x%x)", UINT32{ReadUnaligned32(Node + __builtin_offsetof(SasNode, Reserved))});
  return TRUE;
}

// The short form of a recognised messaging vendor node; FALSE when the node has none
// (unknown GUID, a Length other than its layout's, or contents without a keyword).
BOOLEAN AppendShortForm(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node) {
  const UINT8* Bytes = NodeBytes(Node);
  for (const KnownVendorGuid& Known : KnownVendorGuids) {
    if (!GuidMatches(Bytes + __builtin_offsetof(VendorNode, Guid), Known.Guid)) {
      continue;
    }
    // A shorter node lacks the fields; a longer one has bytes the short form would
    // drop. Either is written in the vendor form, which keeps every byte.
    if (NodeLength(Node) != Known.Length) {
      return FALSE;
    }
    if (Known.Writer == nullptr) {
      AppendText(Buffer, u"%s()", Known.Keyword);
      return TRUE;
    }
    return Known.Writer(Buffer, Bytes);
  }
  return FALSE;
}

EFI_DEVICE_PATH_PROTOCOL* ParseFixedGuidNode(UINTN Row, UINTN Length) {
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(MESSAGING_DEVICE_PATH, MESSAGING_VENDOR_DP, static_cast<UINT16>(Length));
  if (Node != nullptr) {
    StoreGuid(NodeBytes(Node) + __builtin_offsetof(VendorNode, Guid), KnownVendorGuids[Row].Guid);
  }
  return Node;
}
}  // namespace

EFI_DEVICE_PATH_PROTOCOL* ParseVendorNode(CHAR16* ParameterText, UINT8 Type, UINT8 SubType) {
  CHAR16* GuidText = NextParameter(&ParameterText);
  CHAR16* DataText = NextParameter(&ParameterText);
  // An odd count takes its half byte; the scan stops once the data cannot fit.
  const UINTN DigitCount = TextLength(DataText, 2 * MaxVendorData + 1);
  const UINTN DataLength = (DigitCount + 1) / 2;
  if (DataLength > MaxVendorData) {
    return nullptr;
  }
  EFI_DEVICE_PATH_PROTOCOL* Node = NewSizedNode(Type, SubType, VendorDataOffset + DataLength);
  if (Node == nullptr) {
    return nullptr;
  }
  UINT8* Bytes = NodeBytes(Node);
  // A text that is no GUID leaves the GUID zero; data that is no even run of hex digits
  // (an odd count reaches the terminator) leaves the data zero.
  ParseGuidText(GuidText, reinterpret_cast<EFI_GUID*>(Bytes + __builtin_offsetof(VendorNode, Guid)));
  if (DataLength != 0) {
    ParseHexBytes(DataText, 2 * DataLength, Bytes + VendorDataOffset, DataLength);
  }
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenHwNode(CHAR16* ParameterText) {
  return ParseVendorNode(ParameterText, HARDWARE_DEVICE_PATH, HARDWARE_VENDOR_DP);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenMsgNode(CHAR16* ParameterText) {
  return ParseVendorNode(ParameterText, MESSAGING_DEVICE_PATH, MESSAGING_VENDOR_DP);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenMediaNode(CHAR16* ParameterText) {
  return ParseVendorNode(ParameterText, MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP);
}

// The terminal-type and debug-port parsers drop whatever stands between the parentheses.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenPcAnsiNode(CHAR16*) {
  return ParseFixedGuidNode(PcAnsiRow, sizeof(VendorNode));
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenVt100Node(CHAR16*) { return ParseFixedGuidNode(Vt100Row, sizeof(VendorNode)); }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenVt100PlusNode(CHAR16*) {
  return ParseFixedGuidNode(Vt100PlusRow, sizeof(VendorNode));
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenUtf8Node(CHAR16*) { return ParseFixedGuidNode(Utf8Row, sizeof(VendorNode)); }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseDebugPortNode(CHAR16*) {
  return ParseFixedGuidNode(DebugPortRow, sizeof(VendorNode));
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUartFlowCtrlNode(CHAR16* ParameterText) {
  CHAR16* FlowControl = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = ParseFixedGuidNode(FlowControlRow, sizeof(UartFlowControlNode));
  if (Node == nullptr) {
    return nullptr;
  }
  // Anything but the two keywords, numbers included, is no flow control.
  UINT32 Map = 0;
  if (TextEquals(FlowControl, u"XonXoff")) {
    Map = 2;
  } else if (TextEquals(FlowControl, u"Hardware")) {
    Map = 1;
  }
  WriteUnaligned32(NodeBytes(Node) + __builtin_offsetof(UartFlowControlNode, FlowControlMap), Map);
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSasNode(CHAR16* ParameterText) {
  CHAR16* Address = NextParameter(&ParameterText);
  CHAR16* Lun = NextParameter(&ParameterText);
  CHAR16* TargetPort = NextParameter(&ParameterText);
  const UINT16 Info = ParseSasInfo(&ParameterText);
  CHAR16* Reserved = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = ParseFixedGuidNode(SasRow, sizeof(SasNode));
  if (Node == nullptr) {
    return nullptr;
  }
  UINT8* Bytes = NodeBytes(Node);
  ParseNumber64(Address, Bytes + __builtin_offsetof(SasNode, SasAddress));
  ParseNumber64(Lun, Bytes + __builtin_offsetof(SasNode, Lun));
  WriteUnaligned16(Bytes + __builtin_offsetof(SasNode, RelativeTargetPort),
                   static_cast<UINT16>(ParseNumber(TargetPort)));
  WriteUnaligned16(Bytes + __builtin_offsetof(SasNode, DeviceTopology), Info);
  WriteUnaligned32(Bytes + __builtin_offsetof(SasNode, Reserved), static_cast<UINT32>(ParseNumber(Reserved)));
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUartNode(CHAR16* ParameterText) {
  CHAR16* BaudRate = NextParameter(&ParameterText);
  CHAR16* DataBits = NextParameter(&ParameterText);
  CHAR16* Parity = NextParameter(&ParameterText);
  CHAR16* StopBits = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(MESSAGING_DEVICE_PATH, MESSAGING_UART_DP, sizeof(UartNode));
  if (Node == nullptr) {
    return nullptr;
  }
  UINT8* Bytes = NodeBytes(Node);
  // DEFAULT reads as the usual 115200 baud and 8 data bits, not as 0.
  if (TextEquals(BaudRate, u"DEFAULT")) {
    WriteUnaligned64(Bytes + __builtin_offsetof(UartNode, BaudRate), 115200);
  } else {
    ParseNumber64(BaudRate, Bytes + __builtin_offsetof(UartNode, BaudRate));
  }
  Bytes[__builtin_offsetof(UartNode, DataBits)] =
      TextEquals(DataBits, u"DEFAULT") ? 8 : static_cast<UINT8>(ParseNumber(DataBits));

  // Parity is decided by its first character alone: "Even" is 2.
  constexpr CHAR16 ParityLetters[] = u"DNEOMS";
  UINT8 ParityValue = static_cast<UINT8>(ParseNumber(Parity));
  for (UINT8 Index = 0; ParityLetters[Index] != 0; ++Index) {
    if (Parity[0] == ParityLetters[Index]) {
      ParityValue = Index;
    }
  }
  Bytes[__builtin_offsetof(UartNode, Parity)] = ParityValue;

  constexpr const CHAR16* StopBitTexts[] = {u"D", u"1", u"1.5", u"2"};
  UINT8 StopValue = static_cast<UINT8>(ParseNumber(StopBits));
  for (UINT8 Index = 0; Index < 4; ++Index) {
    if (TextEquals(StopBits, StopBitTexts[Index])) {
      StopValue = Index;
    }
  }
  Bytes[__builtin_offsetof(UartNode, StopBits)] = StopValue;
  return Node;
}

void EFIAPI FormatVendorNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(VendorNode))) {
    return;
  }
  const CHAR16* TypeWord = u"Msg";
  if (Node->Type == HARDWARE_DEVICE_PATH) {
    TypeWord = u"Hw";
  } else if (Node->Type == MEDIA_DEVICE_PATH) {
    TypeWord = u"Media";
  }
  if (Node->Type == MESSAGING_DEVICE_PATH && AllowShortcuts != 0 && AppendShortForm(Buffer, Node)) {
    return;
  }
  const UINT8* Bytes = NodeBytes(Node);
  AppendText(Buffer, u"Ven%s(%g", TypeWord,
             reinterpret_cast<const EFI_GUID*>(Bytes + __builtin_offsetof(VendorNode, Guid)));
  const UINTN Length = NodeLength(Node);
  if (Length != VendorDataOffset) {
    AppendText(Buffer, u",");
    AppendHexBytes(Buffer, Bytes + VendorDataOffset, Length - VendorDataOffset);
  }
  AppendText(Buffer, u")");
}

void EFIAPI FormatUartNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(UartNode))) {
    return;
  }
  const UINT8* Bytes = NodeBytes(Node);
  const UINT64 BaudRate = ReadUnaligned64(Bytes + __builtin_offsetof(UartNode, BaudRate));
  if (BaudRate == 0) {
    AppendText(Buffer, u"Uart(DEFAULT,");
  } else {
    // Unsigned, so a rate from 2^63 on reads back rather than showing a minus sign.
    AppendText(Buffer, u"Uart(%lu,", UINT64{BaudRate});
  }
  const UINT8 DataBits = Bytes[__builtin_offsetof(UartNode, DataBits)];
  if (DataBits == 0) {
    AppendText(Buffer, u"DEFAULT,");
  } else {
    AppendText(Buffer, u"%d,", UINT32{DataBits});
  }
  constexpr CHAR16 ParityLetters[] = u"DNEOMS";
  const UINT8 Parity = Bytes[__builtin_offsetof(UartNode, Parity)];
  AppendText(Buffer, u"%c,", CHAR16{Parity < 6 ? ParityLetters[Parity] : u'x'});
  constexpr const CHAR16* StopBitTexts[] = {u"D)", u"1)", u"1.5)", u"2)"};
  const UINT8 StopBits = Bytes[__builtin_offsetof(UartNode, StopBits)];
  AppendText(Buffer, u"%s", StopBits < 4 ? StopBitTexts[StopBits] : u"x)");
}
