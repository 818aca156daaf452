// Vendor-defined nodes of all three types with the recognised messaging vendor GUIDs (terminal types, UART flow control, SAS, debug port), and the UART node.
// Not built yet: every parser yields NULL and every formatter writes the generic form.
#include "devicepath/VendorUartNodes.h"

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

UINT16 ParseSasInfo(CHAR16** Cursor) {
  for (int Index = 0; Index < 4; ++Index) {
    NextParameter(Cursor);
  }
  return 0;
}

void AppendSasInfo(TextBuffer* Buffer, UINT16, const CHAR16* Trailing) {
  AppendText(Buffer, u"NoTopology,0,0,0%s", Trailing);
}
