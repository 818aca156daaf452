// Hardware and ACPI nodes: PCI, PC Card, memory-mapped, controller, BMC; ACPI with its shortcuts, expanded ACPI and
// ACPI _ADR.
#include "devicepath/HardwareAcpiNodes.h"

#include "devicepath/NodeSupport.h"
#include "print/Format.h"
#include "print/TextBuffer.h"
#include "support/Memory.h"
#include "support/Number.h"
#include "support/Unaligned.h"

namespace {
// Layouts from the UEFI specification's hardware and ACPI device path nodes.
#pragma pack(push, 1)
struct PciNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  // The node holds Function before Device, while the text Pci(Device,Function) names them the
  // other way round; parser and formatter both swap them.
  UINT8 Function;
  UINT8 Device;
};
struct PcCardNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 FunctionNumber;
};
struct MemoryMappedNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 MemoryType;
  UINT64 StartAddress;
  // Start and end each take 8 bytes, so the node is 4 + 4 + 8 + 8 = 24 bytes long.
  UINT64 EndAddress;
};
struct ControllerNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 ControllerNumber;
};
struct BmcNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 InterfaceType;
  // This field begins at the odd offset 5, so it has to be read and written with the unaligned
  // helpers.
  UINT64 BaseAddress;
};
struct AcpiHidNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  // The low 16 bits hold the three packed vendor letters and the high 16 bits the product number.
  // The shortcut keywords build this same layout with the PNP vendor code.
  UINT32 HID;
  UINT32 UID;
};
// Followed by HIDSTR, UIDSTR and CIDSTR, each NUL-terminated 8-bit text.
struct AcpiExtendedNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 HID;
  // UID comes before CID in the node, but the AcpiEx text gives CID before UID. Going through the
  // named offsets keeps the two orders apart.
  UINT32 UID;
  UINT32 CID;
};
// The first _ADR value; further ones follow, 4 bytes each.
struct AcpiAdrNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 ADR;
};
#pragma pack(pop)

// The packed structs supply sizes and offsets; the fields themselves are reached as bytes at these
// offsets, so a node may sit at any address.
constexpr UINTN PciFunctionOffset = __builtin_offsetof(PciNode, Function);
constexpr UINTN PciDeviceOffset = __builtin_offsetof(PciNode, Device);
constexpr UINTN PcCardFunctionOffset = __builtin_offsetof(PcCardNode, FunctionNumber);
constexpr UINTN MemoryTypeOffset = __builtin_offsetof(MemoryMappedNode, MemoryType);
constexpr UINTN StartAddressOffset = __builtin_offsetof(MemoryMappedNode, StartAddress);
constexpr UINTN EndAddressOffset = __builtin_offsetof(MemoryMappedNode, EndAddress);
constexpr UINTN ControllerOffset = __builtin_offsetof(ControllerNode, ControllerNumber);
constexpr UINTN InterfaceTypeOffset = __builtin_offsetof(BmcNode, InterfaceType);
constexpr UINTN BaseAddressOffset = __builtin_offsetof(BmcNode, BaseAddress);
constexpr UINTN HidOffset = __builtin_offsetof(AcpiHidNode, HID);
constexpr UINTN UidOffset = __builtin_offsetof(AcpiHidNode, UID);
constexpr UINTN ExHidOffset = __builtin_offsetof(AcpiExtendedNode, HID);
constexpr UINTN ExUidOffset = __builtin_offsetof(AcpiExtendedNode, UID);
constexpr UINTN ExCidOffset = __builtin_offsetof(AcpiExtendedNode, CID);
// The strings begin at offset 16. Their own offsets vary with the lengths before them, so only the
// first has a constant.
constexpr UINTN ExStringsOffset = sizeof(AcpiExtendedNode);
constexpr UINTN AdrOffset = __builtin_offsetof(AcpiAdrNode, ADR);

// These checks pin the binary layout. Without the packing, BmcNode would be padded to 16 bytes
// with BaseAddress at 8 instead of 5, and nodes would no longer match the format other firmware
// reads.
static_assert(sizeof(PciNode) == 6 && PciFunctionOffset == 4 && PciDeviceOffset == 5);
static_assert(sizeof(PcCardNode) == 5 && PcCardFunctionOffset == 4);
static_assert(sizeof(MemoryMappedNode) == 24 && MemoryTypeOffset == 4 && StartAddressOffset == 8 &&
              EndAddressOffset == 16);
static_assert(sizeof(ControllerNode) == 8 && ControllerOffset == 4);
static_assert(sizeof(BmcNode) == 13 && InterfaceTypeOffset == 4 && BaseAddressOffset == 5);
static_assert(sizeof(AcpiHidNode) == 12 && HidOffset == 4 && UidOffset == 8);
static_assert(sizeof(AcpiExtendedNode) == 16 && ExHidOffset == 4 && ExUidOffset == 8 && ExCidOffset == 12);
static_assert(sizeof(AcpiAdrNode) == 8 && AdrOffset == 4);

// A subtype has meaning only together with its type: 1 is a PCI node under the hardware type and a
// plain HID/UID node under the ACPI type.
constexpr UINT8 HW_PCI_DP = 1;
constexpr UINT8 HW_PCCARD_DP = 2;
constexpr UINT8 HW_MEMMAP_DP = 3;
constexpr UINT8 HW_CONTROLLER_DP = 5;
constexpr UINT8 HW_BMC_DP = 6;
constexpr UINT8 ACPI_DP = 1;
constexpr UINT8 ACPI_EXTENDED_DP = 2;
constexpr UINT8 ACPI_ADR_DP = 3;

// Three empty strings: each is a lone NUL.
constexpr UINTN MinAcpiExLength = ExStringsOffset + 3;
// 19 + 65,516 = 65,535.
constexpr UINTN MaxAcpiExStrings = MaxNodeLength - MinAcpiExLength;
// 4 + 4 * 16,382 = 65,532; one more value would not fit.
constexpr UINTN MaxAdrValues = (MaxNodeLength - sizeof(EFI_DEVICE_PATH_PROTOCOL)) / sizeof(UINT32);

// The vendor code PNP in the low 16 bits of an EISA identifier.
constexpr UINT32 PnpVendorCode = 0x41D0;
// The two root bridge products are named because three places must agree on them: the keyword
// parsers, the shortcut table and the display form of expanded nodes.
constexpr UINT32 PciRootProduct = 0x0A03;
constexpr UINT32 PcieRootProduct = 0x0A08;

// Pairs a PNP product number with the keyword text that replaces the Acpi(...) form. The format's
// type ties it to exactly one UINT32 argument, which lets a format picked at run time be passed
// on.
struct AcpiShortcut {
  UINT32 ProductNumber;
  CheckedFormat<CHAR16, UINT32> Format;  // of the UID
};
// Each product number must match the one its keyword's parser passes to ParseAcpiShortcutNode; if
// they differ, formatted text reads back as another device.
constexpr AcpiShortcut AcpiShortcuts[] = {
    {0x0301, u"Keyboard(0x%x)"}, {0x0401, u"ParallelPort(0x%x)"},    {0x0501, u"Serial(0x%x)"},
    {0x0604, u"Floppy(0x%x)"},   {PciRootProduct, u"PciRoot(0x%x)"}, {PcieRootProduct, u"PcieRoot(0x%x)"},
};

// "PNP0A03": three letters and four hexadecimal digits, and room for a longer product.
constexpr UINTN EisaTextCharacters = 11;

// Letter fields 1 to 26 show as 'A' to 'Z'; 0 as '@' and 27 to 31 as '[' to '_'.
void RenderEisaText(UINT32 Id, CHAR16 (&Text)[EisaTextCharacters]) {
  // This reverses EisaIdFromText: 0x0A0341D0 has the letter fields 16, 14 and 16, which become P,
  // N and P, and the high half gives 0A03. An identifier of 0 shows as @@@0000. Text is a
  // reference to an array, so sizeof gives the whole buffer in bytes and not a pointer's size.
  PrintToBuffer(Text, sizeof(Text), u"%c%c%c%04X", static_cast<CHAR16>(((Id >> 10) & 0x1F) + 0x40),
                static_cast<CHAR16>(((Id >> 5) & 0x1F) + 0x40), static_cast<CHAR16>((Id & 0x1F) + 0x40),
                UINT32{Id >> 16});
}

// One 32-bit parameter at Offset: the low 32 bits of ParseNumber.
void StoreNumber32(EFI_DEVICE_PATH_PROTOCOL* Node, UINTN Offset, const CHAR16* Text) {
  // Input that overflows ParseNumber arrives as all ones and is stored as 0xFFFFFFFF; a missing
  // parameter is stored as 0.
  WriteUnaligned32(NodeBytes(Node) + Offset, static_cast<UINT32>(ParseNumber(Text)));
}

// The length of a string parameter, or more than Limit when it is longer.
UINTN BoundedLength(const CHAR16* Text, UINTN Limit) { return TextLength(Text, Limit + 1); }

// The number of _ADR values the text holds: its parameters up to the first empty one.
// Counting stops once the limit is passed, so a refused text is neither split nor allocated for.
UINTN CountAdrValues(const CHAR16* Text) {
  // The text is only read here, because the caller still has to split it with NextParameter. For
  // "1,2,,3" the count is 2.
  UINTN Count = 0;
  while (Count <= MaxAdrValues && *Text != 0 && *Text != u',') {
    ++Count;
    while (*Text != 0 && *Text != u',') {
      ++Text;
    }
    // Stepping over the comma puts the next parameter's first character under test, so a second
    // comma or the end of the text stops the count: "1," counts as 1.
    if (*Text == u',') {
      ++Text;
    }
  }
  // The highest result is 16,383, one past the limit. It means too many values and is not an exact
  // count.
  return Count;
}

// Stores Text as 8-bit text with its NUL at At; returns the offset after the NUL.
UINTN StoreString(UINT8* Bytes, UINTN At, const CHAR16* Text, UINTN Length) {
  // Nothing is checked against the node's size here: the caller must have allocated Length + 1
  // bytes at At. "AB" at offset 16 fills 16 to 18 and returns 19, where the next string begins.
  StoreAsciiText(Bytes + At, Text, Length);
  Bytes[At + Length] = 0;
  return At + Length + 1;
}
}  // namespace

// Packs an identifier such as PNP0A03 into 32 bits. The letters give 16, 14 and 16, that is 0x4000
// + 0x1C0 + 0x10 = 0x41D0 in the low half; the product goes into the high half, giving 0x0A0341D0.
UINT32 EisaIdFromText(const CHAR16* Text) {
  // A text shorter than three characters takes the missing letters as 0.
  UINT32 Letters[3] = {0, 0, 0};
  UINTN Count = 0;
  while (Count < 3 && Text[Count] != 0) {
    // The low five bits are the same for both cases, so 'P' (0x50) and 'p' (0x70) both give 16.
    // '@' gives 0, which lets @@@0000 read back as 0.
    Letters[Count] = Text[Count] & 0x1F;
    ++Count;
  }
  UINTN Product = 0;
  // With fewer than three characters, Text + 3 would point past the terminator, so the product is
  // read only after all three letters were found.
  if (Count == 3) {
    ParseHex(Text + 3, nullptr, &Product);
  }
  // The mask keeps the last four digits of a longer product: PNP10A03 gives the same identifier as
  // PNP0A03.
  return (Letters[0] << 10) | (Letters[1] << 5) | Letters[2] | (static_cast<UINT32>(Product & 0xFFFF) << 16);
}

// Parameters are cut from the text in the order they are written, so the sequence of NextParameter
// calls fixes their meaning. Pci(0x1F,0x2) stores 0x02 at offset 4 and 0x1F at offset 5. A missing
// parameter is an empty text and becomes 0.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePciNode(CHAR16* ParameterText) {
  CHAR16* Device = NextParameter(&ParameterText);
  CHAR16* Function = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(HARDWARE_DEVICE_PATH, HW_PCI_DP, sizeof(PciNode));
  if (Node == nullptr) {
    return nullptr;
  }
  // 0x11F keeps its low byte.
  NodeBytes(Node)[PciDeviceOffset] = static_cast<UINT8>(ParseNumber(Device));
  NodeBytes(Node)[PciFunctionOffset] = static_cast<UINT8>(ParseNumber(Function));
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePcCardNode(CHAR16* ParameterText) {
  CHAR16* Function = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(HARDWARE_DEVICE_PATH, HW_PCCARD_DP, sizeof(PcCardNode));
  if (Node == nullptr) {
    return nullptr;
  }
  NodeBytes(Node)[PcCardFunctionOffset] = static_cast<UINT8>(ParseNumber(Function));
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMemoryMappedNode(CHAR16* ParameterText) {
  CHAR16* MemoryType = NextParameter(&ParameterText);
  CHAR16* StartAddress = NextParameter(&ParameterText);
  CHAR16* EndAddress = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(HARDWARE_DEVICE_PATH, HW_MEMMAP_DP, sizeof(MemoryMappedNode));
  if (Node == nullptr) {
    return nullptr;
  }
  StoreNumber32(Node, MemoryTypeOffset, MemoryType);
  // The addresses are stored by the 8-byte helper, as StoreNumber32 would cut them to their low 32
  // bits.
  ParseNumber64(StartAddress, NodeBytes(Node) + StartAddressOffset);
  ParseNumber64(EndAddress, NodeBytes(Node) + EndAddressOffset);
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseCtrlNode(CHAR16* ParameterText) {
  CHAR16* Controller = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(HARDWARE_DEVICE_PATH, HW_CONTROLLER_DP, sizeof(ControllerNode));
  if (Node == nullptr) {
    return nullptr;
  }
  StoreNumber32(Node, ControllerOffset, Controller);
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBmcNode(CHAR16* ParameterText) {
  CHAR16* InterfaceType = NextParameter(&ParameterText);
  CHAR16* BaseAddress = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(HARDWARE_DEVICE_PATH, HW_BMC_DP, sizeof(BmcNode));
  if (Node == nullptr) {
    return nullptr;
  }
  // The interface type follows the usual number rule, where 10 is decimal ten, unlike the base
  // address after it.
  NodeBytes(Node)[InterfaceTypeOffset] = static_cast<UINT8>(ParseNumber(InterfaceType));
  // The base address is always hexadecimal: 100 is 0x100.
  WriteUnaligned64(NodeBytes(Node) + BaseAddressOffset, ParseHexLoose(BaseAddress));
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiNode(CHAR16* ParameterText) {
  CHAR16* Hid = NextParameter(&ParameterText);
  CHAR16* Uid = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(ACPI_DEVICE_PATH, ACPI_DP, sizeof(AcpiHidNode));
  if (Node == nullptr) {
    return nullptr;
  }
  // The formatter writes an HID outside PNP as a number (Acpi(0x12340443,0x2)), so a
  // parameter that begins with 0x or 0X is read back as one; any other is an identifier.
  const bool Numeric = Hid[0] == u'0' && (Hid[1] == u'x' || Hid[1] == u'X');
  // PNP0A03 becomes 0x0A0341D0, while 0x12340443 is stored as it stands. The prefix test looks at
  // the second character only when the first is '0', so an empty parameter is not read past its
  // terminator; it gives an HID of 0.
  const UINT32 HidValue = Numeric ? static_cast<UINT32>(ParseNumber(Hid)) : EisaIdFromText(Hid);
  WriteUnaligned32(NodeBytes(Node) + HidOffset, HidValue);
  StoreNumber32(Node, UidOffset, Uid);
  return Node;
}

// Shared by the shortcut keywords, whose single parameter is the UID. The result is an ordinary
// ACPI node: product 0x0A03 gives HID 0x0A0341D0, the same as Acpi(PNP0A03,...). ProductNumber
// must fit in 16 bits, since the shift drops anything higher.
EFI_DEVICE_PATH_PROTOCOL* ParseAcpiShortcutNode(CHAR16* ParameterText, UINT32 ProductNumber) {
  CHAR16* Uid = NextParameter(&ParameterText);
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(ACPI_DEVICE_PATH, ACPI_DP, sizeof(AcpiHidNode));
  if (Node == nullptr) {
    return nullptr;
  }
  WriteUnaligned32(NodeBytes(Node) + HidOffset, (ProductNumber << 16) | PnpVendorCode);
  StoreNumber32(Node, UidOffset, Uid);
  return Node;
}

// PciRoot() and PciRoot(0x0) build the same node, because an absent UID reads as 0.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePciRootNode(CHAR16* ParameterText) {
  return ParseAcpiShortcutNode(ParameterText, PciRootProduct);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePcieRootNode(CHAR16* ParameterText) {
  return ParseAcpiShortcutNode(ParameterText, PcieRootProduct);
}
// The product numbers in this and the following parsers repeat rows of AcpiShortcuts and have to
// change together with them.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFloppyNode(CHAR16* ParameterText) {
  return ParseAcpiShortcutNode(ParameterText, 0x0604);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseKeyboardNode(CHAR16* ParameterText) {
  return ParseAcpiShortcutNode(ParameterText, 0x0301);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSerialNode(CHAR16* ParameterText) {
  return ParseAcpiShortcutNode(ParameterText, 0x0501);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseParallelPortNode(CHAR16* ParameterText) {
  return ParseAcpiShortcutNode(ParameterText, 0x0401);
}

// Reads AcpiEx(HID,CID,UID,HIDSTR,CIDSTR,UIDSTR). The strings are measured before anything is
// allocated, because the node's size depends on them; with all three empty it is 19 bytes long.
// Text whose strings do not fit the 16-bit Length gives NULL.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiExNode(CHAR16* ParameterText) {
  CHAR16* Hid = NextParameter(&ParameterText);
  CHAR16* Cid = NextParameter(&ParameterText);
  CHAR16* Uid = NextParameter(&ParameterText);
  CHAR16* HidString = NextParameter(&ParameterText);
  CHAR16* CidString = NextParameter(&ParameterText);
  CHAR16* UidString = NextParameter(&ParameterText);
  // Each length is bounded by the limit, so the sum cannot overflow.
  const UINTN HidLength = BoundedLength(HidString, MaxAcpiExStrings);
  const UINTN CidLength = BoundedLength(CidString, MaxAcpiExStrings);
  const UINTN UidLength = BoundedLength(UidString, MaxAcpiExStrings);
  // A single string over the limit is measured as 65,517 and fails by itself; three strings of
  // 30,000 characters fail by their sum.
  if (HidLength + CidLength + UidLength > MaxAcpiExStrings) {
    return nullptr;
  }
  EFI_DEVICE_PATH_PROTOCOL* Node =
      NewSizedNode(ACPI_DEVICE_PATH, ACPI_EXTENDED_DP, MinAcpiExLength + HidLength + CidLength + UidLength);
  if (Node == nullptr) {
    return nullptr;
  }
  UINT8* Bytes = NodeBytes(Node);
  // HID and CID are read as identifiers here, without the numeric form that ParseAcpiNode accepts.
  // The formatter writes a zero value as @@@0000, which packs back to 0.
  WriteUnaligned32(Bytes + ExHidOffset, EisaIdFromText(Hid));
  WriteUnaligned32(Bytes + ExCidOffset, EisaIdFromText(Cid));
  StoreNumber32(Node, ExUidOffset, Uid);
  // Stored HIDSTR, UIDSTR, CIDSTR, though the text names them HIDSTR, CIDSTR, UIDSTR.
  UINTN At = StoreString(Bytes, ExStringsOffset, HidString, HidLength);
  // Each call starts where the previous one ended. With HIDSTR "AB", UIDSTR "C" and an empty
  // CIDSTR, the strings start at 16, 19 and 21 and the node is 22 bytes long.
  At = StoreString(Bytes, At, UidString, UidLength);
  StoreString(Bytes, At, CidString, CidLength);
  return Node;
}

// Reads the short form AcpiExp(HID,CID,UIDSTR). The numeric UID has no parameter and stays 0 from
// the zero fill.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiExpNode(CHAR16* ParameterText) {
  CHAR16* Hid = NextParameter(&ParameterText);
  CHAR16* Cid = NextParameter(&ParameterText);
  CHAR16* UidString = NextParameter(&ParameterText);
  const UINTN UidLength = BoundedLength(UidString, MaxAcpiExStrings);
  if (UidLength > MaxAcpiExStrings) {
    return nullptr;
  }
  // The minimum length already counts the three terminators. For a UIDSTR of "AB" the node has 21
  // bytes: 16 ends HIDSTR, 17 to 19 hold UIDSTR with its terminator, and 20 ends CIDSTR.
  EFI_DEVICE_PATH_PROTOCOL* Node = NewSizedNode(ACPI_DEVICE_PATH, ACPI_EXTENDED_DP, MinAcpiExLength + UidLength);
  if (Node == nullptr) {
    return nullptr;
  }
  UINT8* Bytes = NodeBytes(Node);
  WriteUnaligned32(Bytes + ExHidOffset, EisaIdFromText(Hid));
  // A CID written as 0 (or not at all) means none.
  if (Cid[0] != 0 && Cid[0] != u'0') {
    // Packed as an identifier, the text "0" would not give 0: its character code 0x30 yields the
    // letter value 16 and so 0x4000.
    WriteUnaligned32(Bytes + ExCidOffset, EisaIdFromText(Cid));
  }
  // Empty HIDSTR and CIDSTR: the zero fill already holds their NULs.
  StoreString(Bytes, ExStringsOffset + 1, UidString, UidLength);
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiAdrNode(CHAR16* ParameterText) {
  // This has to come before the first NextParameter call, which cuts the text and would hide the
  // later values. It also bounds the loop below, so the length cannot pass 65,532 and wrap in its
  // 16-bit field.
  if (CountAdrValues(ParameterText) > MaxAdrValues) {
    return nullptr;
  }
  EFI_DEVICE_PATH_PROTOCOL* Node = NewNode(ACPI_DEVICE_PATH, ACPI_ADR_DP, sizeof(AcpiAdrNode));
  if (Node == nullptr) {
    return nullptr;
  }
  // An empty parameter ends the list: AcpiAdr(1,,2) holds only 1.
  CHAR16* Value = NextParameter(&ParameterText);
  // The layout always has room for one value, so AcpiAdr() returns an 8-byte node whose value is
  // 0.
  if (Value[0] == 0) {
    return Node;
  }
  StoreNumber32(Node, AdrOffset, Value);
  for (Value = NextParameter(&ParameterText); Value[0] != 0; Value = NextParameter(&ParameterText)) {
    // The old length is also the offset of the new value. For AcpiAdr(1,2) the node grows from 8
    // to 12 bytes and the 2 is stored at offset 8.
    const UINTN Length = NodeLength(Node);
    VOID* Grown = PoolResize(Length, Length + sizeof(UINT32), Node);
    if (Grown == nullptr) {
      PoolFree(Node);  // a failed resize leaves the node with us
      return nullptr;
    }
    // The resized block may be at another address, so Node must be replaced before the header is
    // touched.
    Node = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(Grown);
    // The header has to be updated on each pass, because the next one takes its size and offset
    // from NodeLength.
    WriteUnaligned16(Node->Length, static_cast<UINT16>(Length + sizeof(UINT32)));
    StoreNumber32(Node, Length, Value);
  }
  return Node;
}

// Like the other fixed-layout formatters here, this first rules out a node too short for its
// fields; the reads after that check rely on it.
void EFIAPI FormatPciNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(PciNode))) {
    return;
  }
  // The braces widen each byte to the 32 bits that %x takes, and would refuse to compile if a
  // wider value had to be narrowed.
  AppendText(Buffer, u"Pci(0x%x,0x%x)", UINT32{NodeBytes(Node)[PciDeviceOffset]},
             UINT32{NodeBytes(Node)[PciFunctionOffset]});
}

void EFIAPI FormatPcCardNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(PcCardNode))) {
    return;
  }
  AppendText(Buffer, u"PcCard(0x%x)", UINT32{NodeBytes(Node)[PcCardFunctionOffset]});
}

void EFIAPI FormatMemoryMappedNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                                   BOOLEAN AllowShortcuts) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(MemoryMappedNode))) {
    return;
  }
  const UINT8* Bytes = NodeBytes(Node);
  // The two addresses need %lx, which takes a 64-bit argument; %x would take just 32 bits of each.
  AppendText(Buffer, u"MemoryMapped(0x%x,0x%lx,0x%lx)", UINT32{ReadUnaligned32(Bytes + MemoryTypeOffset)},
             UINT64{ReadUnaligned64(Bytes + StartAddressOffset)}, UINT64{ReadUnaligned64(Bytes + EndAddressOffset)});
}

void EFIAPI FormatCtrlNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(ControllerNode))) {
    return;
  }
  AppendText(Buffer, u"Ctrl(0x%x)", UINT32{ReadUnaligned32(NodeBytes(Node) + ControllerOffset)});
}

void EFIAPI FormatBmcNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(BmcNode))) {
    return;
  }
  AppendText(Buffer, u"BMC(0x%x,0x%lx)", UINT32{NodeBytes(Node)[InterfaceTypeOffset]},
             UINT64{ReadUnaligned64(NodeBytes(Node) + BaseAddressOffset)});
}

// Picks one of three forms from the HID. A vendor other than PNP is written as a number, a PNP
// product with a table row as its keyword, and any other PNP product as an identifier. 0x0A0341D0
// with UID 0 gives PciRoot(0x0), and 0x010341D0 gives Acpi(PNP0103,0x0).
void EFIAPI FormatAcpiNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(AcpiHidNode))) {
    return;
  }
  const UINT32 Hid = ReadUnaligned32(NodeBytes(Node) + HidOffset);
  const UINT32 Uid = ReadUnaligned32(NodeBytes(Node) + UidOffset);
  if ((Hid & 0xFFFF) != PnpVendorCode) {
    // The 0x prefix is what makes ParseAcpiNode read the HID back as a number instead of packing
    // its characters as letters.
    AppendText(Buffer, u"Acpi(0x%08x,0x%x)", UINT32{Hid}, UINT32{Uid});
    return;
  }
  const UINT32 Product = Hid >> 16;
  for (const AcpiShortcut& Shortcut : AcpiShortcuts) {
    if (Shortcut.ProductNumber == Product) {
      AppendText(Buffer, Shortcut.Format, UINT32{Uid});
      return;
    }
  }
  AppendText(Buffer, u"Acpi(PNP%04x,0x%x)", UINT32{Product}, UINT32{Uid});
}

// Locates the three strings first, then takes the first form that fits: a root bridge keyword for
// display, AcpiExp when UIDSTR is the only string, a three-parameter AcpiEx for display, and
// otherwise AcpiEx with all six parameters.
void EFIAPI FormatAcpiExNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts) {
  // All three strings must end within the node; otherwise it is malformed.
  UINTN HidLength = NoTerminator;
  // Each length is looked up only once the one before it is known, since a string's start depends
  // on the lengths ahead of it. The + 1 and + 2 skip the terminators already passed: three empty
  // strings start at 16, 17 and 18.
  UINTN UidLength = NoTerminator;
  UINTN CidLength = NoTerminator;
  if (NodeLength(Node) >= MinAcpiExLength) {
    HidLength = NodeAsciiLength(Node, ExStringsOffset);
    if (HidLength != NoTerminator) {
      UidLength = NodeAsciiLength(Node, ExStringsOffset + HidLength + 1);
    }
    if (UidLength != NoTerminator) {
      CidLength = NodeAsciiLength(Node, ExStringsOffset + HidLength + UidLength + 2);
    }
  }
  // One test covers every failure, because CidLength keeps this value when the node is too short
  // or an earlier string has no end.
  if (CidLength == NoTerminator) {
    AppendGenericNode(Buffer, Node);
    return;
  }
  const UINT8* Bytes = NodeBytes(Node);
  const auto* HidString = reinterpret_cast<const CHAR8*>(Bytes + ExStringsOffset);
  const auto* UidString = reinterpret_cast<const CHAR8*>(Bytes + ExStringsOffset + HidLength + 1);
  const auto* CidString = reinterpret_cast<const CHAR8*>(Bytes + ExStringsOffset + HidLength + UidLength + 2);
  const UINT32 Hid = ReadUnaligned32(Bytes + ExHidOffset);
  const UINT32 Uid = ReadUnaligned32(Bytes + ExUidOffset);
  const UINT32 Cid = ReadUnaligned32(Bytes + ExCidOffset);

  if (DisplayOnly) {
    // Only the product numbers are compared, not the vendor code.
    const UINT32 HidProduct = Hid >> 16;
    const UINT32 CidProduct = Cid >> 16;
    const CHAR16* Root = nullptr;
    // The HID decides before the CID. HID product 0x0A08 with CID product 0x0A03 shows as
    // PcieRoot, and the two swapped show as PciRoot; the CID counts only when the HID is neither.
    if (HidProduct == PciRootProduct || (CidProduct == PciRootProduct && HidProduct != PcieRootProduct)) {
      Root = u"PciRoot";
    } else if (HidProduct == PcieRootProduct || CidProduct == PcieRootProduct) {
      Root = u"PcieRoot";
    }
    if (Root != nullptr) {
      // The string UID stands in for a numeric UID of 0; if that is empty too, the text is
      // PciRoot(). This form is for reading: parsing PciRoot(0x1) builds the 12-byte ACPI node and
      // not an expanded one.
      if (Uid != 0) {
        AppendText(Buffer, u"%s(0x%x)", Root, UINT32{Uid});
      } else {
        AppendText(Buffer, u"%s(%a)", Root, UidString);
      }
      return;
    }
  }

  CHAR16 HidText[EisaTextCharacters];
  CHAR16 CidText[EisaTextCharacters];
  RenderEisaText(Hid, HidText);
  RenderEisaText(Cid, CidText);

  // The AcpiExp form leaves the numeric UID out, whatever it holds.
  if (HidLength == 0 && CidLength == 0 && UidLength != 0) {
    // The CID is written as a plain 0, which ParseAcpiExpNode takes to mean that there is none.
    if (Cid == 0) {
      AppendText(Buffer, u"AcpiExp(%s,0,%a)", HidText, UidString);
    } else {
      AppendText(Buffer, u"AcpiExp(%s,%s,%a)", HidText, CidText, UidString);
    }
    return;
  }

  // For display each of the three values is shown once, as the number or identifier when nonzero
  // and as its string otherwise. HID 0 with HIDSTR "ABC0001", an empty CID and UID 5 gives
  // AcpiEx(ABC0001,,0x5).
  if (DisplayOnly) {
    if (Hid == 0) {
      AppendText(Buffer, u"AcpiEx(%a,", HidString);
    } else {
      AppendText(Buffer, u"AcpiEx(%s,", HidText);
    }
    if (Cid == 0) {
      AppendText(Buffer, u"%a,", CidString);
    } else {
      AppendText(Buffer, u"%s,", CidText);
    }
    if (Uid == 0) {
      AppendText(Buffer, u"%a)", UidString);
    } else {
      AppendText(Buffer, u"0x%x)", UINT32{Uid});
    }
    return;
  }
  // CIDSTR is written before UIDSTR, the order ParseAcpiExNode reads, although the node stores
  // them the other way round. %s takes the 16-bit identifier texts and %a the node's 8-bit
  // strings.
  AppendText(Buffer, u"AcpiEx(%s,%s,0x%x,%a,%a,%a)", HidText, CidText, UINT32{Uid}, HidString, CidString, UidString);
}

void EFIAPI FormatAcpiAdrNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                              BOOLEAN AllowShortcuts) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(AcpiAdrNode))) {
    return;
  }
  const UINT8* Bytes = NodeBytes(Node);
  // The length check guarantees this first value. The parenthesis stays open until the loop has
  // added the rest.
  AppendText(Buffer, u"AcpiAdr(0x%x", UINT32{ReadUnaligned32(Bytes + AdrOffset)});
  // A partial value at the end (Length 10) is not written.
  for (UINTN Offset = sizeof(AcpiAdrNode); Offset + sizeof(UINT32) <= NodeLength(Node); Offset += sizeof(UINT32)) {
    // Each further value brings its own leading comma, so none is left at the end. A node of 16
    // bytes adds the values at offsets 8 and 12, three in total.
    AppendText(Buffer, u",0x%x", UINT32{ReadUnaligned32(Bytes + Offset)});
  }
  AppendText(Buffer, u")");
}
