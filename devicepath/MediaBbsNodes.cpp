// Media and BBS nodes: hard drive, CD-ROM, file path (text only), media protocol, firmware volume and file, relative
// offset range, RAM disk with its named forms, BBS.
#include "devicepath/MediaBbsNodes.h"

#include "devicepath/NodeSupport.h"
#include "print/TextBuffer.h"
#include "support/AddressText.h"
#include "support/Memory.h"
#include "support/Number.h"
#include "support/Unaligned.h"

namespace {
// Sub-types of the media type (4); the BBS type (5) has sub-type 1 only.
constexpr UINT8 MEDIA_HARDDRIVE_DP = 0x01;
constexpr UINT8 MEDIA_CDROM_DP = 0x02;
constexpr UINT8 MEDIA_PROTOCOL_DP = 0x05;
constexpr UINT8 MEDIA_PIWG_FW_FILE_DP = 0x06;
constexpr UINT8 MEDIA_PIWG_FW_VOL_DP = 0x07;
constexpr UINT8 MEDIA_RELATIVE_OFFSET_RANGE_DP = 0x08;
constexpr UINT8 MEDIA_RAM_DISK_DP = 0x09;
constexpr UINT8 BBS_BBS_DP = 0x01;

// Layouts of the UEFI specification's media and BBS nodes. GUID fields are byte arrays:
// they may start at any offset and are handed to the GUID routines as byte-wise pointers.
#pragma pack(push, 1)
struct HardDriveNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 PartitionNumber;
  UINT64 PartitionStart;
  UINT64 PartitionSize;
  UINT8 Signature[16];
  UINT8 MbrType;
  UINT8 SignatureType;
};
static_assert(sizeof(HardDriveNode) == 42);
static_assert(__builtin_offsetof(HardDriveNode, PartitionNumber) == 4 &&
              __builtin_offsetof(HardDriveNode, PartitionStart) == 8 &&
              __builtin_offsetof(HardDriveNode, PartitionSize) == 16 &&
              __builtin_offsetof(HardDriveNode, Signature) == 24 && __builtin_offsetof(HardDriveNode, MbrType) == 40 &&
              __builtin_offsetof(HardDriveNode, SignatureType) == 41);

struct CdromNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 BootEntry;
  UINT64 PartitionStart;
  UINT64 PartitionSize;
};
static_assert(sizeof(CdromNode) == 24);
static_assert(__builtin_offsetof(CdromNode, BootEntry) == 4 && __builtin_offsetof(CdromNode, PartitionStart) == 8 &&
              __builtin_offsetof(CdromNode, PartitionSize) == 16);

// The media protocol, firmware file and firmware volume nodes: one GUID after the header.
struct GuidNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Guid[16];
};
static_assert(sizeof(GuidNode) == 20 && __builtin_offsetof(GuidNode, Guid) == 4);

struct OffsetRangeNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 StartingOffset;
  UINT64 EndingOffset;
};
static_assert(sizeof(OffsetRangeNode) == 24);
static_assert(__builtin_offsetof(OffsetRangeNode, Reserved) == 4 &&
              __builtin_offsetof(OffsetRangeNode, StartingOffset) == 8 &&
              __builtin_offsetof(OffsetRangeNode, EndingOffset) == 16);

struct RamDiskNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT64 StartingAddress;
  UINT64 EndingAddress;
  UINT8 DiskType[16];
  UINT16 Instance;
};
static_assert(sizeof(RamDiskNode) == 38);
static_assert(__builtin_offsetof(RamDiskNode, StartingAddress) == 4 &&
              __builtin_offsetof(RamDiskNode, EndingAddress) == 12 && __builtin_offsetof(RamDiskNode, DiskType) == 20 &&
              __builtin_offsetof(RamDiskNode, Instance) == 36);

// The 8-bit description and its NUL byte follow the fixed part.
struct BbsNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 DeviceType;
  UINT16 StatusFlag;
};
static_assert(sizeof(BbsNode) == 8);
static_assert(__builtin_offsetof(BbsNode, DeviceType) == 4 && __builtin_offsetof(BbsNode, StatusFlag) == 6);
#pragma pack(pop)

constexpr UINTN FilePathTextOffset = sizeof(EFI_DEVICE_PATH_PROTOCOL);
constexpr UINTN BbsDescriptionOffset = sizeof(BbsNode);
constexpr UINTN BbsMinLength = BbsDescriptionOffset + 1;  // an empty description is its NUL byte

constexpr UINT8 MbrTypePcAt = 1;
constexpr UINT8 MbrTypeGpt = 2;
constexpr UINT8 SignatureTypeMbr = 1;
constexpr UINT8 SignatureTypeGuid = 2;

// A RAM disk kind with a keyword of its own. Format is that keyword's text form.
struct RamDiskKind {
  CheckedFormat<CHAR16, UINT64, UINT64, UINT32> Format;  // of start, end and instance
  EFI_GUID DiskType;
};
// Compared in this order; the first match names the node.
constexpr RamDiskKind RamDiskKinds[] = {
    {u"VirtualDisk(0x%lx,0x%lx,%d)", {0x77AB535A, 0x45FC, 0x624B, {0x55, 0x60, 0xF7, 0xB2, 0x81, 0xD1, 0xF9, 0x6E}}},
    {u"VirtualCD(0x%lx,0x%lx,%d)", {0x3D5ABD30, 0x4175, 0x87CE, {0x6D, 0x64, 0xD2, 0xAD, 0xE5, 0x23, 0xC4, 0xBB}}},
    {u"PersistentVirtualDisk(0x%lx,0x%lx,%d)",
     {0x5CEA02C9, 0x4D07, 0x69D3, {0x26, 0x9F, 0x44, 0x96, 0xFB, 0xE0, 0x96, 0xF9}}},
    {u"PersistentVirtualCD(0x%lx,0x%lx,%d)",
     {0x08018188, 0x42CD, 0xBB48, {0x10, 0x0F, 0x53, 0x87, 0xD5, 0x3D, 0xED, 0x3D}}},
};
constexpr UINTN VirtualDiskKind = 0;
constexpr UINTN VirtualCdKind = 1;
constexpr UINTN PersistentVirtualDiskKind = 2;
constexpr UINTN PersistentVirtualCdKind = 3;

// BBS device types 1 to 6 by name; entry 0 is no name.
constexpr const CHAR16* BbsDeviceTypeNames[] = {nullptr, u"Floppy", u"HD", u"CDROM", u"PCMCIA", u"USB", u"Network"};
constexpr UINTN BbsNamedTypeCount = sizeof(BbsDeviceTypeNames) / sizeof(BbsDeviceTypeNames[0]);

// A GUID field of a node, stored in the GUID's byte order (first three groups little-endian).
void StoreGuid(UINT8* Field, const EFI_GUID& Guid) {
  WriteUnaligned32(Field, Guid.Data1);
  WriteUnaligned16(Field + 4, Guid.Data2);
  WriteUnaligned16(Field + 6, Guid.Data3);
  MemCopy(Field + 8, Guid.Data4, sizeof(Guid.Data4));
}

BOOLEAN GuidMatches(const UINT8* Field, const EFI_GUID& Guid) {
  if (ReadUnaligned32(Field) != Guid.Data1 || ReadUnaligned16(Field + 4) != Guid.Data2 ||
      ReadUnaligned16(Field + 6) != Guid.Data3) {
    return FALSE;
  }
  for (UINTN Index = 0; Index < sizeof(Guid.Data4); ++Index) {
    if (Field[8 + Index] != Guid.Data4[Index]) {
      return FALSE;
    }
  }
  return TRUE;
}

// The GUID routines take EFI_GUID pointers and access them byte by byte, so a field at any offset serves.
EFI_GUID* AsGuid(UINT8* Field) { return reinterpret_cast<EFI_GUID*>(Field); }
const EFI_GUID* AsGuid(const UINT8* Field) { return reinterpret_cast<const EFI_GUID*>(Field); }

// The nodes holding one GUID: "Media", "FvFile" and "Fv".
EFI_DEVICE_PATH_PROTOCOL* ParseGuidNode(UINT8 SubType, CHAR16* ParameterText) {
  CHAR16* GuidText = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(MEDIA_DEVICE_PATH, SubType, sizeof(GuidNode));
  if (Node == nullptr) {
    return nullptr;
  }
  // A malformed GUID converts nothing and leaves the field zero.
  ParseGuidText(GuidText, AsGuid(reinterpret_cast<GuidNode*>(Node)->Guid));
  return Node;
}

void FormatGuidNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node,
                    CheckedFormat<CHAR16, const EFI_GUID*> Format) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(GuidNode))) {
    return;
  }
  AppendText(Buffer, Format, AsGuid(reinterpret_cast<const GuidNode*>(Node)->Guid));
}

// "RamDisk" and the named forms share start, end and instance; the named forms then set their kind's GUID.
RamDiskNode* ParseRamDiskRange(CHAR16** Cursor) {
  CHAR16* StartText = NextParameter(Cursor);
  CHAR16* EndText = NextParameter(Cursor);
  CHAR16* InstanceText = NextParameter(Cursor);
  auto* Node = reinterpret_cast<RamDiskNode*>(NewNode(MEDIA_DEVICE_PATH, MEDIA_RAM_DISK_DP, sizeof(RamDiskNode)));
  if (Node == nullptr) {
    return nullptr;
  }
  ParseNumber64(StartText, NodeBytes(&Node->Header) + __builtin_offsetof(RamDiskNode, StartingAddress));
  ParseNumber64(EndText, NodeBytes(&Node->Header) + __builtin_offsetof(RamDiskNode, EndingAddress));
  Node->Instance = static_cast<UINT16>(ParseNumber(InstanceText));
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* ParseNamedRamDisk(UINTN Kind, CHAR16* ParameterText) {
  RamDiskNode* Node = ParseRamDiskRange(&ParameterText);
  if (Node == nullptr) {
    return nullptr;
  }
  StoreGuid(Node->DiskType, RamDiskKinds[Kind].DiskType);  // further parameters are ignored
  return &Node->Header;
}
}  // namespace

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseHdNode(CHAR16* ParameterText) {
  CHAR16* NumberText = NextParameter(&ParameterText);
  CHAR16* TypeText = NextParameter(&ParameterText);
  CHAR16* SignatureText = NextParameter(&ParameterText);
  CHAR16* StartText = NextParameter(&ParameterText);
  CHAR16* SizeText = NextParameter(&ParameterText);
  auto* Node = reinterpret_cast<HardDriveNode*>(NewNode(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, sizeof(HardDriveNode)));
  if (Node == nullptr) {
    return nullptr;
  }
  Node->PartitionNumber = static_cast<UINT32>(ParseNumber(NumberText));
  if (TextEquals(TypeText, u"MBR")) {
    Node->MbrType = MbrTypePcAt;
    Node->SignatureType = SignatureTypeMbr;
    WriteUnaligned32(Node->Signature, static_cast<UINT32>(ParseNumber(SignatureText)));
  } else if (TextEquals(TypeText, u"GPT")) {
    Node->MbrType = MbrTypeGpt;
    Node->SignatureType = SignatureTypeGuid;
    ParseGuidText(SignatureText, AsGuid(Node->Signature));
  } else {
    // A numeric type carries no signature text: the signature stays zero.
    Node->SignatureType = static_cast<UINT8>(ParseNumber(TypeText));
  }
  ParseNumber64(StartText, NodeBytes(&Node->Header) + __builtin_offsetof(HardDriveNode, PartitionStart));
  ParseNumber64(SizeText, NodeBytes(&Node->Header) + __builtin_offsetof(HardDriveNode, PartitionSize));
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseCdromNode(CHAR16* ParameterText) {
  CHAR16* EntryText = NextParameter(&ParameterText);
  CHAR16* StartText = NextParameter(&ParameterText);
  CHAR16* SizeText = NextParameter(&ParameterText);
  auto* Node = reinterpret_cast<CdromNode*>(NewNode(MEDIA_DEVICE_PATH, MEDIA_CDROM_DP, sizeof(CdromNode)));
  if (Node == nullptr) {
    return nullptr;
  }
  Node->BootEntry = static_cast<UINT32>(ParseNumber(EntryText));
  ParseNumber64(StartText, NodeBytes(&Node->Header) + __builtin_offsetof(CdromNode, PartitionStart));
  ParseNumber64(SizeText, NodeBytes(&Node->Header) + __builtin_offsetof(CdromNode, PartitionSize));
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMediaProtocolNode(CHAR16* ParameterText) {
  return ParseGuidNode(MEDIA_PROTOCOL_DP, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFvNode(CHAR16* ParameterText) {
  return ParseGuidNode(MEDIA_PIWG_FW_VOL_DP, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFvFileNode(CHAR16* ParameterText) {
  return ParseGuidNode(MEDIA_PIWG_FW_FILE_DP, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseOffsetNode(CHAR16* ParameterText) {
  CHAR16* StartText = NextParameter(&ParameterText);
  CHAR16* EndText = NextParameter(&ParameterText);
  auto* Node = reinterpret_cast<OffsetRangeNode*>(
      NewNode(MEDIA_DEVICE_PATH, MEDIA_RELATIVE_OFFSET_RANGE_DP, sizeof(OffsetRangeNode)));
  if (Node == nullptr) {
    return nullptr;
  }
  ParseNumber64(StartText, NodeBytes(&Node->Header) + __builtin_offsetof(OffsetRangeNode, StartingOffset));
  ParseNumber64(EndText, NodeBytes(&Node->Header) + __builtin_offsetof(OffsetRangeNode, EndingOffset));
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseRamDiskNode(CHAR16* ParameterText) {
  RamDiskNode* Node = ParseRamDiskRange(&ParameterText);
  if (Node == nullptr) {
    return nullptr;
  }
  ParseGuidText(NextParameter(&ParameterText), AsGuid(Node->DiskType));
  return &Node->Header;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVirtualDiskNode(CHAR16* ParameterText) {
  return ParseNamedRamDisk(VirtualDiskKind, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVirtualCdNode(CHAR16* ParameterText) {
  return ParseNamedRamDisk(VirtualCdKind, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePersistentVirtualDiskNode(CHAR16* ParameterText) {
  return ParseNamedRamDisk(PersistentVirtualDiskKind, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePersistentVirtualCdNode(CHAR16* ParameterText) {
  return ParseNamedRamDisk(PersistentVirtualCdKind, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBbsNode(CHAR16* ParameterText) {
  CHAR16* TypeText = NextParameter(&ParameterText);
  CHAR16* Description = NextParameter(&ParameterText);
  CHAR16* StatusText = NextParameter(&ParameterText);
  // The scan stops once the node could not fit; NewSizedNode then refuses it.
  const UINTN DescriptionLength = TextLength(Description, MaxNodeLength);
  auto* Node = reinterpret_cast<BbsNode*>(NewSizedNode(BBS_DEVICE_PATH, BBS_BBS_DP, BbsMinLength + DescriptionLength));
  if (Node == nullptr) {
    return nullptr;
  }
  UINT16 DeviceType = static_cast<UINT16>(ParseNumber(TypeText));
  for (UINTN Type = 1; Type < BbsNamedTypeCount; ++Type) {
    if (TextEquals(TypeText, BbsDeviceTypeNames[Type])) {
      DeviceType = static_cast<UINT16>(Type);
    }
  }
  Node->DeviceType = DeviceType;
  // Each character keeps its low byte; the NUL byte after them is already zero.
  StoreAsciiText(NodeBytes(&Node->Header) + BbsDescriptionOffset, Description, DescriptionLength);
  Node->StatusFlag = static_cast<UINT16>(ParseNumber(StatusText));
  return &Node->Header;
}

void EFIAPI FormatHdNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(HardDriveNode))) {
    return;
  }
  const auto* Hd = reinterpret_cast<const HardDriveNode*>(Node);
  // MbrType is not part of the text. The partition number is unsigned: 0x80000000 is written 2147483648, which
  // reads back, not as a negative number.
  if (Hd->SignatureType == SignatureTypeMbr) {
    AppendText(Buffer, u"HD(%u,%s,0x%08x,", UINT32{Hd->PartitionNumber}, u"MBR",
               UINT32{ReadUnaligned32(Hd->Signature)});
  } else if (Hd->SignatureType == SignatureTypeGuid) {
    AppendText(Buffer, u"HD(%u,%s,%g,", UINT32{Hd->PartitionNumber}, u"GPT", AsGuid(Hd->Signature));
  } else {
    AppendText(Buffer, u"HD(%u,%d,0,", UINT32{Hd->PartitionNumber}, UINT32{Hd->SignatureType});
  }
  AppendText(Buffer, u"0x%lx,0x%lx)", UINT64{Hd->PartitionStart}, UINT64{Hd->PartitionSize});
}

void EFIAPI FormatCdromNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(CdromNode))) {
    return;
  }
  const auto* Cdrom = reinterpret_cast<const CdromNode*>(Node);
  if (DisplayOnly) {
    AppendText(Buffer, u"CDROM(0x%x)", UINT32{Cdrom->BootEntry});
  } else {
    AppendText(Buffer, u"CDROM(0x%x,0x%lx,0x%lx)", UINT32{Cdrom->BootEntry}, UINT64{Cdrom->PartitionStart},
               UINT64{Cdrom->PartitionSize});
  }
}

void EFIAPI FormatFilePathNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  // A path whose NUL character lies outside the node cannot be written as text.
  if (NodeUcs2Length(Node, FilePathTextOffset) == NoTerminator) {
    AppendGenericNode(Buffer, Node);
    return;
  }
  // The text may sit at an odd address; the format engine reads %s text byte by byte.
  AppendText(Buffer, u"%s", reinterpret_cast<const CHAR16*>(NodeBytes(Node) + FilePathTextOffset));
}

void EFIAPI FormatMediaProtocolNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  FormatGuidNode(Buffer, Node, u"Media(%g)");
}

void EFIAPI FormatFvNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  FormatGuidNode(Buffer, Node, u"Fv(%g)");
}

void EFIAPI FormatFvFileNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  FormatGuidNode(Buffer, Node, u"FvFile(%g)");
}

void EFIAPI FormatOffsetNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(OffsetRangeNode))) {
    return;
  }
  const auto* Range = reinterpret_cast<const OffsetRangeNode*>(Node);
  AppendText(Buffer, u"Offset(0x%lx,0x%lx)", UINT64{Range->StartingOffset}, UINT64{Range->EndingOffset});
}

void EFIAPI FormatRamDiskNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(RamDiskNode))) {
    return;
  }
  const auto* Disk = reinterpret_cast<const RamDiskNode*>(Node);
  for (const RamDiskKind& Kind : RamDiskKinds) {
    if (GuidMatches(Disk->DiskType, Kind.DiskType)) {
      AppendText(Buffer, Kind.Format, UINT64{Disk->StartingAddress}, UINT64{Disk->EndingAddress},
                 UINT32{Disk->Instance});
      return;
    }
  }
  AppendText(Buffer, u"RamDisk(0x%lx,0x%lx,%d,%g)", UINT64{Disk->StartingAddress}, UINT64{Disk->EndingAddress},
             UINT32{Disk->Instance}, AsGuid(Disk->DiskType));
}

void EFIAPI FormatBbsNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly, BOOLEAN) {
  // A description without its NUL byte inside the node cannot be written as text; a node that ends before
  // the description has none either.
  if (NodeAsciiLength(Node, BbsDescriptionOffset) == NoTerminator) {
    AppendGenericNode(Buffer, Node);
    return;
  }
  const auto* Bbs = reinterpret_cast<const BbsNode*>(Node);
  const auto* Description = reinterpret_cast<const CHAR8*>(NodeBytes(Node) + BbsDescriptionOffset);
  const UINT16 DeviceType = Bbs->DeviceType;
  if (DeviceType >= 1 && DeviceType < BbsNamedTypeCount) {
    AppendText(Buffer, u"BBS(%s,%a", BbsDeviceTypeNames[DeviceType], Description);
  } else {
    AppendText(Buffer, u"BBS(0x%x,%a", UINT32{DeviceType}, Description);
  }
  if (DisplayOnly) {
    AppendText(Buffer, u")");
  } else {
    AppendText(Buffer, u",0x%x)", UINT32{Bbs->StatusFlag});
  }
}
