// Vendor-defined nodes of all three types with the recognised messaging vendor GUIDs (terminal types, UART flow
// control, SAS, debug port), and the UART node. Not built yet: every parser yields NULL and every formatter writes the
// generic form.
#include "devicepath/VendorUartNodes.h"

#include "devicepath/NodeSupport.h"
#include "print/TextBuffer.h"

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenHwNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenMsgNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenMediaNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenPcAnsiNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenVt100Node(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenVt100PlusNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenUtf8Node(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUartFlowCtrlNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSasNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseDebugPortNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUartNode(CHAR16*) { return nullptr; }

void EFIAPI FormatVendorNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatUartNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}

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
