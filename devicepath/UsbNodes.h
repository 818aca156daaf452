// USB nodes: USB, USB WWID and the USB class node with its class keywords.
// Parsers and formatters of this family; their rows are in NodeTables.cpp.
#pragma once

#include "devicepath/DevicePath.h"

extern "C" {
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbWwidNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbClassNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbAudioNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbCDCControlNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbHIDNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbImageNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbPrinterNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbMassStorageNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbHubNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbCDCDataNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbSmartCardNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbVideoNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbDiagnosticNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbWirelessNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbDeviceFirmwareUpdateNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbIrdaBridgeNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUsbTestAndMeasurementNode(CHAR16* ParameterText);

void EFIAPI FormatUsbNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
void EFIAPI FormatUsbWwidNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
void EFIAPI FormatUsbClassNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
}
