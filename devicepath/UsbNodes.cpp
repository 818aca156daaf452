// USB nodes: USB, USB WWID and the USB class node with its class keywords. Layouts
// after the UEFI specification's USB, USB WWID and USB class device paths.
#include "devicepath/UsbNodes.h"

#include "devicepath/NodeSupport.h"
#include "print/TextBuffer.h"
#include "support/Memory.h"
#include "support/Number.h"
#include "support/Unaligned.h"

namespace {
// Converts three USB messaging nodes between text and packed binary form. Parsers split the text
// with NextParameter, allocate a node and fill its fields; formatters first hand short nodes to
// AppendGenericIfShort, then print the fields. The class keywords share one constant table: each
// keyword parser passes its row's defaults to ParseUsbClassForm, and FormatUsbClassNode searches
// the same rows through FormOfClass to pick the keyword. NextParameter advances the text pointer,
// so the order of its calls is the order of the parameters in the text.
constexpr UINT8 MSG_USB_DP = 5;
constexpr UINT8 MSG_USB_CLASS_DP = 15;
constexpr UINT8 MSG_USB_WWID_DP = 16;

constexpr UINT16 AnyId = 0xFFFF;  // vendor or product wildcard
constexpr UINT8 AnyCode = 0xFF;   // class, subclass or protocol wildcard

#pragma pack(push, 1)
struct UsbNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 ParentPortNumber;
  UINT8 InterfaceNumber;
};
// Packing matters here: the 16-bit members would otherwise round the size up from 11 bytes to 12,
// and the node's Length with it.
struct UsbClassNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 VendorId;
  UINT16 ProductId;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
};
// The interface comes first in the node but third in the text, after vendor and product.
struct UsbWwidNode {  // followed by the serial number, UCS-2 without a terminator
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 InterfaceNumber;
  UINT16 VendorId;
  UINT16 ProductId;
};
#pragma pack(pop)

static_assert(sizeof(UsbNode) == 6 && __builtin_offsetof(UsbNode, InterfaceNumber) == 5);
static_assert(sizeof(UsbClassNode) == 11 && __builtin_offsetof(UsbClassNode, ProductId) == 6 &&
              __builtin_offsetof(UsbClassNode, DeviceClass) == 8 &&
              __builtin_offsetof(UsbClassNode, DeviceProtocol) == 10);
static_assert(sizeof(UsbWwidNode) == 10 && __builtin_offsetof(UsbWwidNode, VendorId) == 6 &&
              __builtin_offsetof(UsbWwidNode, ProductId) == 8);

// Serves both as the place where the serial number starts, byte 10, and as the shortest length a
// WWID node may have.
constexpr UINTN SerialOffset = sizeof(UsbWwidNode);
// 10 + 2 * 32,762 is the longest node the 16-bit Length holds.
constexpr UINTN MaxSerialCharacters = (MaxNodeLength - SerialOffset) / sizeof(CHAR16);

// One row per USB class keyword: what it fixes, read by its parser and by the
// formatter, which writes a node in the form of the first row whose fixed values match.
struct UsbClassForm {
  const CHAR16* Keyword;
  UsbClassDefaults Defaults;
};

constexpr UINT8 InText = 1;
// Shared by three rows, which only their fixed subclass tells apart.
constexpr UINT8 ClassApplicationSpecific = 0xFE;

// These values index UsbClassForms, so both lists must keep the same order. An enumerator added
// without its row leaves a zeroed row at the table's end, which FormOfClass would match for class
// 0, subclass 0 and return with a null keyword.
enum UsbClassFormIndex : UINTN {
  FormUsbClass,
  FormUsbAudio,
  FormUsbCDCControl,
  FormUsbHID,
  FormUsbImage,
  FormUsbPrinter,
  FormUsbMassStorage,
  FormUsbHub,
  FormUsbCDCData,
  FormUsbSmartCard,
  FormUsbVideo,
  FormUsbDiagnostic,
  FormUsbWireless,
  FormUsbDeviceFirmwareUpdate,
  FormUsbIrdaBridge,
  FormUsbTestAndMeasurement,
  UsbClassFormCount,
};

// Each row holds ClassInText, FixedClass, SubClassInText and FixedSubClass, in that order. A fixed
// value next to a non-zero flag is not read.
constexpr UsbClassForm UsbClassForms[UsbClassFormCount] = {
    {u"UsbClass", {InText, 0, InText, 0}},
    {u"UsbAudio", {0, 0x01, InText, 0}},
    {u"UsbCDCControl", {0, 0x02, InText, 0}},
    {u"UsbHID", {0, 0x03, InText, 0}},
    {u"UsbImage", {0, 0x06, InText, 0}},
    {u"UsbPrinter", {0, 0x07, InText, 0}},
    {u"UsbMassStorage", {0, 0x08, InText, 0}},
    {u"UsbHub", {0, 0x09, InText, 0}},
    {u"UsbCDCData", {0, 0x0A, InText, 0}},
    {u"UsbSmartCard", {0, 0x0B, InText, 0}},
    {u"UsbVideo", {0, 0x0E, InText, 0}},
    {u"UsbDiagnostic", {0, 0xDC, InText, 0}},
    {u"UsbWireless", {0, 0xE0, InText, 0}},
    {u"UsbDeviceFirmwareUpdate", {0, ClassApplicationSpecific, 0, 1}},
    {u"UsbIrdaBridge", {0, ClassApplicationSpecific, 0, 2}},
    {u"UsbTestAndMeasurement", {0, ClassApplicationSpecific, 0, 3}},
};

// Empty (the terminator first) is the wildcard; a blank or other text is a number.
UINT8 ParseCode(const CHAR16* Text) { return Text[0] == 0 ? AnyCode : static_cast<UINT8>(ParseNumber(Text)); }
// The cast keeps the low 16 bits, so 0x12345 becomes 0x2345. An explicit 0xFFFF gives the same
// node as an empty parameter.
UINT16 ParseId(const CHAR16* Text) { return Text[0] == 0 ? AnyId : static_cast<UINT16>(ParseNumber(Text)); }

// The row whose keyword fixes this class (and subclass, where it fixes one), or NULL
// for the generic UsbClass form.
const UsbClassForm* FormOfClass(UINT8 DeviceClass, UINT8 DeviceSubClass) {
  for (const UsbClassForm& Form : UsbClassForms) {
    const UsbClassDefaults& Defaults = Form.Defaults;
    // The first test skips the UsbClass row, which fixes nothing. Class 0xFE with subclass 2 fails
    // the UsbDeviceFirmwareUpdate row, which wants 1, and matches UsbIrdaBridge; with subclass 4
    // it matches no row. Class 3 matches UsbHID whatever its subclass.
    if (Defaults.ClassInText == 0 && Defaults.FixedClass == DeviceClass &&
        (Defaults.SubClassInText != 0 || Defaults.FixedSubClass == DeviceSubClass)) {
      // Points into the constant table, so the caller may keep it and must not free it.
      return &Form;
    }
  }
  return nullptr;
}

EFI_DEVICE_PATH_PROTOCOL* ParseUsbClassKeyword(UsbClassFormIndex Form, CHAR16* ParameterText) {
  return ParseUsbClassForm(ParameterText, UsbClassForms[Form].Defaults);
}
}  // namespace

// --- USB -----------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbNode(CHAR16* ParameterText) {
  const CHAR16* PortText = NextParameter(&ParameterText);
  const CHAR16* InterfaceText = NextParameter(&ParameterText);
  auto* Node = reinterpret_cast<UsbNode*>(NewNode(MESSAGING_DEVICE_PATH, MSG_USB_DP, sizeof(UsbNode)));
  if (Node == nullptr) {
    return nullptr;
  }
  // Only the low byte is kept: port 0x101 is stored as 1.
  Node->ParentPortNumber = static_cast<UINT8>(ParseNumber(PortText));
  Node->InterfaceNumber = static_cast<UINT8>(ParseNumber(InterfaceText));
  return &Node->Header;
}

void EFIAPI FormatUsbNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts) {
  // Must come before the fields are read, since a node with a Length below 6 does not hold both of
  // them.
  if (AppendGenericIfShort(Buffer, Node, sizeof(UsbNode))) {
    return;
  }
  const auto* Usb = reinterpret_cast<const UsbNode*>(Node);
  AppendText(Buffer, u"USB(0x%x,0x%x)", UINT32{Usb->ParentPortNumber}, UINT32{Usb->InterfaceNumber});
}

// --- USB WWID ------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbWwidNode(CHAR16* ParameterText) {
  const CHAR16* VendorText = NextParameter(&ParameterText);
  const CHAR16* ProductText = NextParameter(&ParameterText);
  const CHAR16* InterfaceText = NextParameter(&ParameterText);
  CHAR16* Serial = NextParameter(&ParameterText);
  // Measured only as far as a serial number that could still fit once unquoted.
  UINTN Count = TextLength(Serial, MaxSerialCharacters + 3);
  // The count of at least 2 stops a lone quote from serving as both opening and closing one; it
  // stays as a one-character serial number. A pair with nothing between gives an empty one.
  const bool Quoted = Count >= 2 && Serial[0] == u'"' && Serial[Count - 1] == u'"';
  const UINTN Characters = Quoted ? Count - 2 : Count;
  // A count stopped at the limit of 32,765 is still 32,763 after two quotes are taken off, so an
  // overlong text is refused here rather than cut short.
  if (Characters > MaxSerialCharacters) {
    return nullptr;
  }
  // The size depends on the unquoted count: ABC, with or without quotes, takes 10 + 3 * 2 = 16
  // bytes.
  auto* Node = reinterpret_cast<UsbWwidNode*>(
      NewSizedNode(MESSAGING_DEVICE_PATH, MSG_USB_WWID_DP, SerialOffset + Characters * sizeof(CHAR16)));
  if (Node == nullptr) {
    return nullptr;
  }
  if (Quoted) {
    // "ABC" keeps ABC; only one pair of outer quotes goes, nothing is unescaped.
    Serial[Count - 1] = 0;
    // Characters already excludes both quotes, so the copy below must start after the opening one.
    ++Serial;
  }
  Node->VendorId = static_cast<UINT16>(ParseNumber(VendorText));
  Node->ProductId = static_cast<UINT16>(ParseNumber(ProductText));
  Node->InterfaceNumber = static_cast<UINT16>(ParseNumber(InterfaceText));
  // No terminator is copied; the node's Length alone marks where the serial number ends.
  MemCopy(NodeBytes(&Node->Header) + SerialOffset, Serial, Characters * sizeof(CHAR16));
  return &Node->Header;
}

void EFIAPI FormatUsbWwidNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                              BOOLEAN AllowShortcuts) {
  // A node of exactly 10 bytes passes and is written with an empty serial number.
  if (AppendGenericIfShort(Buffer, Node, SerialOffset)) {
    return;
  }
  const auto* Wwid = reinterpret_cast<const UsbWwidNode*>(Node);
  // The serial number has no terminator: it ends at the node's end (an odd last byte
  // is no character) or at a zero character, whichever comes first.
  const UINTN Capacity = (NodeLength(Node) - SerialOffset) / sizeof(CHAR16);
  const UINTN Characters = NodeUcs2Length(Node, SerialOffset);
  // Keeps the print within the node: a Length of 15 leaves room for (15 - 10) / 2 = 2 characters.
  const UINTN Shown = Characters < Capacity ? Characters : Capacity;
  // The quotes are written even if the text had none; ParseUsbWwidNode takes them off again.
  AppendText(Buffer, u"UsbWwid(0x%x,0x%x,0x%x,\"%.*s\")", UINT32{Wwid->VendorId}, UINT32{Wwid->ProductId},
             UINT32{Wwid->InterfaceNumber}, UINTN{Shown},
             reinterpret_cast<const CHAR16*>(NodeBytes(Node) + SerialOffset));
}

// --- USB class -----------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* ParseUsbClassForm(CHAR16* ParameterText, UsbClassDefaults Defaults) {
  auto* Node = reinterpret_cast<UsbClassNode*>(NewNode(MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, sizeof(UsbClassNode)));
  if (Node == nullptr) {
    return nullptr;
  }
  const CHAR16* VendorText = NextParameter(&ParameterText);
  const CHAR16* ProductText = NextParameter(&ParameterText);
  // NextParameter is called only for a value the form reads from text, so UsbClass takes five
  // parameters, UsbAudio four and UsbIrdaBridge three. Calling it for a fixed value would swallow
  // the parameter that follows.
  Node->DeviceClass = Defaults.ClassInText != 0 ? ParseCode(NextParameter(&ParameterText)) : Defaults.FixedClass;
  Node->DeviceSubClass =
      Defaults.SubClassInText != 0 ? ParseCode(NextParameter(&ParameterText)) : Defaults.FixedSubClass;
  // Protocol is last in each form, so it can be taken only after the optional class and subclass.
  const CHAR16* ProtocolText = NextParameter(&ParameterText);
  Node->VendorId = ParseId(VendorText);
  Node->ProductId = ParseId(ProductText);
  Node->DeviceProtocol = ParseCode(ProtocolText);
  return &Node->Header;
}

void EFIAPI FormatUsbClassNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                               BOOLEAN AllowShortcuts) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(UsbClassNode))) {
    return;
  }
  const auto* Class = reinterpret_cast<const UsbClassNode*>(Node);
  const UINT32 Vendor = Class->VendorId;
  const UINT32 Product = Class->ProductId;
  const UINT32 Protocol = Class->DeviceProtocol;
  // The form follows the node's values, not the keyword it was read from: a UsbClass
  // text with class 1 comes back as UsbAudio.
  const UsbClassForm* Form = FormOfClass(Class->DeviceClass, Class->DeviceSubClass);
  // Wildcards are written as numbers, not left empty: class 0xFF has no row, so it is printed here
  // and reads back as the same value.
  if (Form == nullptr) {
    AppendText(Buffer, u"UsbClass(0x%x,0x%x,0x%x,0x%x,0x%x)", Vendor, Product, UINT32{Class->DeviceClass},
               UINT32{Class->DeviceSubClass}, Protocol);
  } else if (Form->Defaults.SubClassInText != 0) {
    // The keyword stands for the class, so printing the class too would shift the parameters when
    // the text is parsed again.
    AppendText(Buffer, u"%s(0x%x,0x%x,0x%x,0x%x)", Form->Keyword, Vendor, Product, UINT32{Class->DeviceSubClass},
               Protocol);
  } else {
    // The keyword implies both class and subclass here, leaving three parameters, as its parser
    // expects.
    AppendText(Buffer, u"%s(0x%x,0x%x,0x%x)", Form->Keyword, Vendor, Product, Protocol);
  }
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbClassNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbClass, ParameterText);
}
// Fixes class 1, so the third parameter is the subclass, not the class as in UsbClass.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbAudioNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbAudio, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbCDCControlNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbCDCControl, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbHIDNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbHID, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbImageNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbImage, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbPrinterNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbPrinter, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbMassStorageNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbMassStorage, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbHubNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbHub, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbCDCDataNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbCDCData, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbSmartCardNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbSmartCard, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbVideoNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbVideo, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbDiagnosticNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbDiagnostic, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbWirelessNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbWireless, ParameterText);
}
// Class 0xFE and subclass 1 come from the table; the third parameter is already the protocol.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbDeviceFirmwareUpdateNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbDeviceFirmwareUpdate, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbIrdaBridgeNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbIrdaBridge, ParameterText);
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbTestAndMeasurementNode(CHAR16* ParameterText) {
  return ParseUsbClassKeyword(FormUsbTestAndMeasurement, ParameterText);
}
