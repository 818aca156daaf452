// Storage and bus messaging nodes: ATA, SCSI, Fibre Channel (and Ex), 1394, I2O, InfiniBand, SAS Ex, NVMe, UFS,
// SD, eMMC, logical unit, SATA. Layouts after the UEFI specification's messaging device paths.
#include "devicepath/StorageBusNodes.h"

#include "devicepath/NodeSupport.h"
#include "devicepath/VendorUartNodes.h"
#include "print/TextBuffer.h"
#include "support/AddressText.h"
#include "support/Number.h"
#include "support/Unaligned.h"

namespace {
// Converts storage and bus messaging nodes between their text parameters and packed binary
// layouts. A parser cuts its parameters off in text order, gets a zeroed node of the layout's size
// from NewMessagingNode, and fills the fields, returning NULL when no node could be made. A
// formatter goes through FieldsOf, which hands back the typed view or, for a node that is too
// short, appends the generic form and ends the work. The layout structs tie both directions
// together, as their size is both the length of a new node and the least length a formatter
// accepts. AllowShortcuts has no effect here, and DisplayOnly changes the ATA text alone.
constexpr UINT8 MSG_ATAPI_DP = 1;
constexpr UINT8 MSG_SCSI_DP = 2;
constexpr UINT8 MSG_FIBRECHANNEL_DP = 3;
constexpr UINT8 MSG_1394_DP = 4;
constexpr UINT8 MSG_I2O_DP = 6;
constexpr UINT8 MSG_INFINIBAND_DP = 9;
constexpr UINT8 MSG_DEVICE_LOGICAL_UNIT_DP = 17;
constexpr UINT8 MSG_SATA_DP = 18;
constexpr UINT8 MSG_FIBRECHANNELEX_DP = 21;
constexpr UINT8 MSG_SASEX_DP = 22;
constexpr UINT8 MSG_NVME_NAMESPACE_DP = 23;
constexpr UINT8 MSG_UFS_DP = 25;
constexpr UINT8 MSG_SD_DP = 26;
constexpr UINT8 MSG_EMMC_DP = 29;

#pragma pack(push, 1)
// The struct is laid straight over the node's bytes, as are those below, so field order and
// packing are the binary format itself. Header must stay first, because the code casts between the
// header pointer and the layout.
struct AtaNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Channel;  // 0 primary, 1 secondary
  UINT8 Drive;    // 0 master, 1 slave
  UINT16 Lun;
};
struct ScsiNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 TargetId;
  UINT16 Lun;
};
// Reserved is neither parsed nor shown. It stays zero in a new node and puts the two 64-bit
// numbers at offsets 8 and 16.
struct FibreNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 WorldWideName;
  UINT64 Lun;
};
struct I1394Node {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 Guid;  // a 64-bit number, not an EFI_GUID
};
struct I2oNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 TargetId;
};
struct InfinibandNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 ResourceFlags;
  UINT8 PortGid[16];  // held and written as an EFI_GUID
  UINT64 ServiceId;
  UINT64 TargetPortId;
  UINT64 DeviceId;
};
struct UnitNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Lun;
};
struct SataNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 HbaPort;
  UINT16 PortMultiplierPort;  // 0xFFFF: attached directly to the HBA port
  UINT16 Lun;
};
// Same size and offsets as FibreNode, but the values are byte arrays because their order is fixed
// as most significant first. Declared as UINT64 they would be read in the machine's own order.
struct FibreExNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT8 WorldWideName[8];  // most significant byte first
  UINT8 Lun[8];            // most significant byte first
};
// In the bytes DeviceTopology comes before RelativeTargetPort, while the text gives the port first
// and the topology parts after it.
struct SasExNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 SasAddress[8];  // most significant byte first
  UINT8 Lun[8];         // most significant byte first
  UINT16 DeviceTopology;
  UINT16 RelativeTargetPort;
};
struct NvmeNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 NamespaceId;
  UINT8 Eui64[8];  // the text shows the last byte first
};
struct UfsNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 TargetId;
  UINT8 Lun;
};
// One layout serves both kinds of node; the sub-type alone tells them apart.
struct SlotNode {  // SD and eMMC
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 SlotNumber;
};
#pragma pack(pop)

// These checks stop the build if an edit moves a field. Node lengths, the formatters' length guard
// and the offset arithmetic in the parsers all depend on these numbers.
static_assert(sizeof(AtaNode) == 8 && __builtin_offsetof(AtaNode, Drive) == 5 && __builtin_offsetof(AtaNode, Lun) == 6);
static_assert(sizeof(ScsiNode) == 8 && __builtin_offsetof(ScsiNode, Lun) == 6);
static_assert(sizeof(FibreNode) == 24 && __builtin_offsetof(FibreNode, WorldWideName) == 8 &&
              __builtin_offsetof(FibreNode, Lun) == 16);
static_assert(sizeof(I1394Node) == 16 && __builtin_offsetof(I1394Node, Guid) == 8);
static_assert(sizeof(I2oNode) == 8);
static_assert(sizeof(InfinibandNode) == 48 && __builtin_offsetof(InfinibandNode, PortGid) == 8 &&
              __builtin_offsetof(InfinibandNode, ServiceId) == 24 &&
              __builtin_offsetof(InfinibandNode, TargetPortId) == 32 &&
              __builtin_offsetof(InfinibandNode, DeviceId) == 40);
static_assert(sizeof(UnitNode) == 5);
static_assert(sizeof(SataNode) == 10 && __builtin_offsetof(SataNode, PortMultiplierPort) == 6 &&
              __builtin_offsetof(SataNode, Lun) == 8);
static_assert(sizeof(FibreExNode) == 24 && __builtin_offsetof(FibreExNode, WorldWideName) == 8 &&
              __builtin_offsetof(FibreExNode, Lun) == 16);
static_assert(sizeof(SasExNode) == 24 && __builtin_offsetof(SasExNode, Lun) == 12 &&
              __builtin_offsetof(SasExNode, DeviceTopology) == 20 &&
              __builtin_offsetof(SasExNode, RelativeTargetPort) == 22);
static_assert(sizeof(NvmeNode) == 16 && __builtin_offsetof(NvmeNode, Eui64) == 8);
static_assert(sizeof(UfsNode) == 6);
static_assert(sizeof(SlotNode) == 5);

// A new messaging node with the layout's length, or NULL.
template <typename Layout>
Layout* NewMessagingNode(UINT8 SubType) {
  // The layouts run from 5 to 48 bytes, so the size fits the 16-bit length and passes NewNode's
  // minimum. NULL therefore means the allocation failed.
  return reinterpret_cast<Layout*>(NewNode(MESSAGING_DEVICE_PATH, SubType, sizeof(Layout)));
}

// The node's fields, or NULL once the generic form of a node too short for the layout
// has been appended.
template <typename Layout>
const Layout* FieldsOf(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node) {
  // A node longer than the layout passes, and its extra bytes do not appear in the text. On NULL
  // the text is already complete, so the caller must return without appending more.
  if (AppendGenericIfShort(Buffer, Node, sizeof(Layout))) {
    return nullptr;
  }
  return reinterpret_cast<const Layout*>(Node);
}

// Keeps the low 8 bits without reporting overflow: 300 is stored as 44.
UINT8 ParseByte(const CHAR16* Text) { return static_cast<UINT8>(ParseNumber(Text)); }
// Keeps the low 16 bits: 0x12345 is stored as 0x2345.
UINT16 ParseWord(const CHAR16* Text) { return static_cast<UINT16>(ParseNumber(Text)); }

// ParseNumber64's value stored most significant byte first: 0x1 gives 00 .. 00 01.
void StoreBigEndian64(UINT8* Field, const CHAR16* Text) {
  UINT64 Value;
  ParseNumber64(Text, &Value);
  for (UINTN Index = 0; Index < 8; ++Index) {
    // Index 0 takes the top byte with a shift of 56 and index 7 the lowest with a shift of 0. For
    // 0x0102, index 6 gets 01 and index 7 gets 02.
    Field[Index] = static_cast<UINT8>(Value >> (56 - 8 * Index));
  }
}

// The eight bytes of a field stored most significant byte first, as a value.
UINT64 ReadBigEndian64(const UINT8* Field) {
  UINT64 Value = 0;
  for (UINTN Index = 0; Index < 8; ++Index) {
    // Each step moves the earlier bytes up by eight bits, so a field ending in 01 02 gives 0x0102.
    // This undoes StoreBigEndian64 and needs no alignment, as it reads single bytes.
    Value = Value << 8 | Field[Index];
  }
  return Value;
}

// Cuts the next '-'-separated group of an EUI-64 text in place, as NextParameter does
// at ','; an empty text once none is left.
CHAR16* NextEuiGroup(CHAR16** Cursor) {
  CHAR16* Group = *Cursor;
  CHAR16* Scan = Group;
  while (*Scan != 0 && *Scan != u'-') {
    ++Scan;
  }
  // Step over the dash only when there is one. At the NUL the cursor stays put, so asking for more
  // groups than the text holds does not run past its end.
  if (*Scan == u'-') {
    *Scan = 0;
    ++Scan;
  }
  *Cursor = Scan;
  return Group;
}
}  // namespace

// --- Parsers -------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAtaNode(CHAR16* ParameterText) {
  // The calls must follow the order of the text, since each one moves the cursor. A parameter
  // missing at the end comes back as an empty text.
  const CHAR16* ChannelText = NextParameter(&ParameterText);
  const CHAR16* DriveText = NextParameter(&ParameterText);
  const CHAR16* LunText = NextParameter(&ParameterText);
  AtaNode* Node = NewMessagingNode<AtaNode>(MSG_ATAPI_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  // The keywords must match exactly, case included; any other text is read as a number. Thus
  // Secondary and 1 store the same byte, while secondary goes to ParseByte.
  Node->Channel = TextEquals(ChannelText, u"Primary")     ? 0
                  : TextEquals(ChannelText, u"Secondary") ? 1
                                                          : ParseByte(ChannelText);
  Node->Drive = TextEquals(DriveText, u"Master") ? 0 : TextEquals(DriveText, u"Slave") ? 1 : ParseByte(DriveText);
  Node->Lun = ParseWord(LunText);
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseScsiNode(CHAR16* ParameterText) {
  const CHAR16* TargetText = NextParameter(&ParameterText);
  const CHAR16* LunText = NextParameter(&ParameterText);
  ScsiNode* Node = NewMessagingNode<ScsiNode>(MSG_SCSI_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  // Target and LUN are both 16-bit fields, so larger numbers lose their upper bits.
  Node->TargetId = ParseWord(TargetText);
  Node->Lun = ParseWord(LunText);
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFibreNode(CHAR16* ParameterText) {
  const CHAR16* NameText = NextParameter(&ParameterText);
  const CHAR16* LunText = NextParameter(&ParameterText);
  FibreNode* Node = NewMessagingNode<FibreNode>(MSG_FIBRECHANNEL_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  // The address is worked out from the node's bytes because a packed 64-bit field need not be
  // aligned; ParseNumber64 stores to it with an unaligned write.
  ParseNumber64(NameText, NodeBytes(&Node->Header) + __builtin_offsetof(FibreNode, WorldWideName));
  ParseNumber64(LunText, NodeBytes(&Node->Header) + __builtin_offsetof(FibreNode, Lun));
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFibreExNode(CHAR16* ParameterText) {
  const CHAR16* NameText = NextParameter(&ParameterText);
  const CHAR16* LunText = NextParameter(&ParameterText);
  FibreExNode* Node = NewMessagingNode<FibreExNode>(MSG_FIBRECHANNELEX_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  // The byte order is what sets this apart from ParseFibreNode: here 0x1122 ends the field with 11
  // 22, whatever order the machine uses for its own integers.
  StoreBigEndian64(Node->WorldWideName, NameText);
  StoreBigEndian64(Node->Lun, LunText);
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseI1394Node(CHAR16* ParameterText) {
  const CHAR16* GuidText = NextParameter(&ParameterText);
  I1394Node* Node = NewMessagingNode<I1394Node>(MSG_1394_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  // FormatI1394Node writes its sixteen digits without a prefix, so this must read bare digits as
  // hexadecimal: 10 means 0x10. ParseNumber64 would take the same text as decimal.
  Node->Guid = ParseHexLoose(GuidText);  // hexadecimal with or without 0x
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseI2oNode(CHAR16* ParameterText) {
  const CHAR16* TargetText = NextParameter(&ParameterText);
  I2oNode* Node = NewMessagingNode<I2oNode>(MSG_I2O_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  // The number is parsed at full width and its low 32 bits are kept.
  Node->TargetId = static_cast<UINT32>(ParseNumber(TargetText));
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseInfinibandNode(CHAR16* ParameterText) {
  const CHAR16* FlagsText = NextParameter(&ParameterText);
  const CHAR16* GidText = NextParameter(&ParameterText);
  const CHAR16* ServiceText = NextParameter(&ParameterText);
  const CHAR16* TargetPortText = NextParameter(&ParameterText);
  const CHAR16* DeviceText = NextParameter(&ParameterText);
  InfinibandNode* Node = NewMessagingNode<InfinibandNode>(MSG_INFINIBAND_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  // Base for the GID and the three 64-bit numbers, which are written through byte offsets rather
  // than through pointers to packed members.
  UINT8* Bytes = NodeBytes(&Node->Header);
  Node->ResourceFlags = static_cast<UINT32>(ParseNumber(FlagsText));
  // A text that is no GUID leaves the port GID zero.
  ParseGuidText(GidText, reinterpret_cast<EFI_GUID*>(Bytes + __builtin_offsetof(InfinibandNode, PortGid)));
  ParseNumber64(ServiceText, Bytes + __builtin_offsetof(InfinibandNode, ServiceId));
  ParseNumber64(TargetPortText, Bytes + __builtin_offsetof(InfinibandNode, TargetPortId));
  ParseNumber64(DeviceText, Bytes + __builtin_offsetof(InfinibandNode, DeviceId));
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUnitNode(CHAR16* ParameterText) {
  const CHAR16* LunText = NextParameter(&ParameterText);
  UnitNode* Node = NewMessagingNode<UnitNode>(MSG_DEVICE_LOGICAL_UNIT_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  // The LUN is a single byte in this node, unlike the 16-bit LUN of the ATA, SCSI and SATA nodes.
  Node->Lun = ParseByte(LunText);
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSataNode(CHAR16* ParameterText) {
  const CHAR16* HbaPortText = NextParameter(&ParameterText);
  const CHAR16* MultiplierText = NextParameter(&ParameterText);
  // A text that stops after the HBA port leaves both later parameters empty, so it also selects
  // 0xFFFF for the multiplier.
  const CHAR16* LunText = NextParameter(&ParameterText);
  SataNode* Node = NewMessagingNode<SataNode>(MSG_SATA_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->HbaPort = ParseWord(HbaPortText);
  // Only an empty parameter means "no port multiplier"; a blank reads as 0.
  Node->PortMultiplierPort = MultiplierText[0] == 0 ? UINT16{0xFFFF} : ParseWord(MultiplierText);
  Node->Lun = ParseWord(LunText);
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSasExNode(CHAR16* ParameterText) {
  const CHAR16* AddressText = NextParameter(&ParameterText);
  const CHAR16* LunText = NextParameter(&ParameterText);
  // The port must be cut off before ParseSasInfo runs, because that call takes the same cursor and
  // continues with the parameters after it.
  const CHAR16* PortText = NextParameter(&ParameterText);
  // Device type, location, connection and drive bay, encoded as in the SAS node.
  const UINT16 Info = ParseSasInfo(&ParameterText);
  SasExNode* Node = NewMessagingNode<SasExNode>(MSG_SASEX_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  // Address and LUN are stored most significant byte first, matching the ReadBigEndian64 calls in
  // FormatSasExNode.
  StoreBigEndian64(Node->SasAddress, AddressText);
  StoreBigEndian64(Node->Lun, LunText);
  Node->RelativeTargetPort = ParseWord(PortText);
  Node->DeviceTopology = Info;
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseNvmeNode(CHAR16* ParameterText) {
  const CHAR16* NamespaceText = NextParameter(&ParameterText);
  // Not const, because NextEuiGroup writes NULs into it. NextParameter has already ended this text
  // at its comma, so cutting groups cannot reach into another parameter.
  CHAR16* EuiText = NextParameter(&ParameterText);
  NvmeNode* Node = NewMessagingNode<NvmeNode>(MSG_NVME_NAMESPACE_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->NamespaceId = static_cast<UINT32>(ParseNumber(NamespaceText));
  // The first group is the last byte: 01-02-..-08 stores 08 at offset 8, 01 at 15.
  for (UINTN Group = 0; Group < sizeof(Node->Eui64); ++Group) {
    // Runs once for each of the eight bytes, so a ninth group is not looked at. Groups are
    // hexadecimal without a prefix, as FormatNvmeNode writes them, and each keeps its low 8 bits.
    Node->Eui64[sizeof(Node->Eui64) - 1 - Group] = static_cast<UINT8>(ParseHexLoose(NextEuiGroup(&EuiText)));
  }
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUfsNode(CHAR16* ParameterText) {
  const CHAR16* TargetText = NextParameter(&ParameterText);
  const CHAR16* LunText = NextParameter(&ParameterText);
  UfsNode* Node = NewMessagingNode<UfsNode>(MSG_UFS_DP);
  if (Node == nullptr) {
    return nullptr;
  }
  // Both fields are single bytes, so a target or LUN of 0x100 is stored as 0.
  Node->TargetId = ParseByte(TargetText);
  Node->Lun = ParseByte(LunText);
  return &Node->Header;
}

namespace {
// Common body of the SD and eMMC parsers. The caller's sub-type is the sole difference between the
// resulting nodes.
EFI_DEVICE_PATH_PROTOCOL* ParseSlotNode(UINT8 SubType, CHAR16* ParameterText) {
  const CHAR16* SlotText = NextParameter(&ParameterText);
  SlotNode* Node = NewMessagingNode<SlotNode>(SubType);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->SlotNumber = ParseByte(SlotText);
  return &Node->Header;
}
}  // namespace

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSdNode(CHAR16* ParameterText) { return ParseSlotNode(MSG_SD_DP, ParameterText); }

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseEmmcNode(CHAR16* ParameterText) {
  return ParseSlotNode(MSG_EMMC_DP, ParameterText);
}

// --- Formatters ----------------------------------------------------------------------

void EFIAPI FormatAtaNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts) {
  const AtaNode* Ata = FieldsOf<AtaNode>(Buffer, Node);
  if (Ata == nullptr) {
    return;
  }
  // The display form drops channel and drive. It does not parse back to the same node, since
  // ParseAtaNode would take the lone LUN for the channel.
  if (DisplayOnly) {
    AppendText(Buffer, u"Ata(0x%x)", UINT32{Ata->Lun});
    return;
  }
  // Any channel or drive byte but 1 shows as the first choice: 2 is "Primary".
  AppendText(Buffer, u"Ata(%s,%s,0x%x)", Ata->Channel == 1 ? u"Secondary" : u"Primary",
             Ata->Drive == 1 ? u"Slave" : u"Master", UINT32{Ata->Lun});
}

void EFIAPI FormatScsiNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts) {
  // The body is skipped on NULL, when FieldsOf has already appended the generic form. The braces
  // in UINT32{...} widen the packed field to a plain value and would not compile if the field were
  // wider than 32 bits.
  if (const ScsiNode* Scsi = FieldsOf<ScsiNode>(Buffer, Node)) {
    AppendText(Buffer, u"Scsi(0x%x,0x%x)", UINT32{Scsi->TargetId}, UINT32{Scsi->Lun});
  }
}

void EFIAPI FormatFibreNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                            BOOLEAN AllowShortcuts) {
  if (const FibreNode* Fibre = FieldsOf<FibreNode>(Buffer, Node)) {
    // Leading zeros are dropped, unlike in the FibreEx text: a name of 1 shows as 0x1. A nonzero
    // Reserved field is lost in the text.
    AppendText(Buffer, u"Fibre(0x%lx,0x%lx)", UINT64{Fibre->WorldWideName}, UINT64{Fibre->Lun});
  }
}

void EFIAPI FormatFibreExNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                              BOOLEAN AllowShortcuts) {
  const FibreExNode* Fibre = FieldsOf<FibreExNode>(Buffer, Node);
  if (Fibre == nullptr) {
    return;
  }
  // Sixteen digits of each value, most significant byte first, as the bytes stand.
  AppendText(Buffer, u"FibreEx(0x%016lx,0x%016lx)", ReadBigEndian64(Fibre->WorldWideName),
             ReadBigEndian64(Fibre->Lun));
}

void EFIAPI FormatI1394Node(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                            BOOLEAN AllowShortcuts) {
  if (const I1394Node* I1394 = FieldsOf<I1394Node>(Buffer, Node)) {
    // Sixteen digits with no 0x in front. ParseI1394Node reads them as hexadecimal all the same,
    // so the text keeps the value.
    AppendText(Buffer, u"I1394(%016lx)", UINT64{I1394->Guid});
  }
}

void EFIAPI FormatI2oNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts) {
  if (const I2oNode* I2o = FieldsOf<I2oNode>(Buffer, Node)) {
    AppendText(Buffer, u"I2O(0x%x)", UINT32{I2o->TargetId});
  }
}

void EFIAPI FormatInfinibandNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                                 BOOLEAN AllowShortcuts) {
  if (const InfinibandNode* Infiniband = FieldsOf<InfinibandNode>(Buffer, Node)) {
    // The %g here takes a pointer to a GUID, not a floating-point number, which is why PortGid is
    // passed by address while the other fields are passed as values.
    AppendText(Buffer, u"Infiniband(0x%x,%g,0x%lx,0x%lx,0x%lx)", UINT32{Infiniband->ResourceFlags},
               reinterpret_cast<const EFI_GUID*>(NodeBytes(Node) + __builtin_offsetof(InfinibandNode, PortGid)),
               UINT64{Infiniband->ServiceId}, UINT64{Infiniband->TargetPortId}, UINT64{Infiniband->DeviceId});
  }
}

void EFIAPI FormatUnitNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts) {
  if (const UnitNode* Unit = FieldsOf<UnitNode>(Buffer, Node)) {
    AppendText(Buffer, u"Unit(0x%x)", UINT32{Unit->Lun});
  }
}

void EFIAPI FormatSataNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts) {
  if (const SataNode* Sata = FieldsOf<SataNode>(Buffer, Node)) {
    // The multiplier is written as a number even when it is 0xFFFF. ParseSataNode reads that
    // number back to the same value, so the empty parameter is a shorthand for input alone.
    AppendText(Buffer, u"Sata(0x%x,0x%x,0x%x)", UINT32{Sata->HbaPort}, UINT32{Sata->PortMultiplierPort},
               UINT32{Sata->Lun});
  }
}

void EFIAPI FormatSasExNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                            BOOLEAN AllowShortcuts) {
  const SasExNode* SasEx = FieldsOf<SasExNode>(Buffer, Node);
  if (SasEx == nullptr) {
    return;
  }
  // Leaves the text open after a comma; AppendSasInfo must follow to add the topology parts and
  // the closing bracket. The port comes before them because ParseSasExNode reads it in that place.
  AppendText(Buffer, u"SasEx(0x%016lx,0x%016lx,0x%x,", ReadBigEndian64(SasEx->SasAddress), ReadBigEndian64(SasEx->Lun),
             UINT32{SasEx->RelativeTargetPort});
  AppendSasInfo(Buffer, SasEx->DeviceTopology, u")");  // no reserved field follows
}

void EFIAPI FormatNvmeNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts) {
  const NvmeNode* Nvme = FieldsOf<NvmeNode>(Buffer, Node);
  if (Nvme == nullptr) {
    return;
  }
  const UINT8* Eui = Nvme->Eui64;
  // Bytes go out from index 7 down to 0, the reverse of their stored order. This mirrors the loop
  // in ParseNvmeNode, so 01-02-03-04-05-06-07-08 comes back as it was typed.
  AppendText(Buffer, u"NVMe(0x%x,%02x-%02x-%02x-%02x-%02x-%02x-%02x-%02x)", UINT32{Nvme->NamespaceId}, UINT32{Eui[7]},
             UINT32{Eui[6]}, UINT32{Eui[5]}, UINT32{Eui[4]}, UINT32{Eui[3]}, UINT32{Eui[2]}, UINT32{Eui[1]},
             UINT32{Eui[0]});
}

void EFIAPI FormatUfsNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts) {
  if (const UfsNode* Ufs = FieldsOf<UfsNode>(Buffer, Node)) {
    AppendText(Buffer, u"UFS(0x%x,0x%x)", UINT32{Ufs->TargetId}, UINT32{Ufs->Lun});
  }
}

void EFIAPI FormatSdNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                         BOOLEAN AllowShortcuts) {
  if (const SlotNode* Sd = FieldsOf<SlotNode>(Buffer, Node)) {
    // The sub-type is not checked here or in FormatEmmcNode. Both read the same layout, so the
    // keyword depends purely on which of the two was called for the node.
    AppendText(Buffer, u"SD(0x%x)", UINT32{Sd->SlotNumber});
  }
}

void EFIAPI FormatEmmcNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts) {
  if (const SlotNode* Emmc = FieldsOf<SlotNode>(Buffer, Node)) {
    AppendText(Buffer, u"eMMC(0x%x)", UINT32{Emmc->SlotNumber});
  }
}
