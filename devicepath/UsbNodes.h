// USB nodes: USB, USB WWID and the USB class node with its class keywords.
// Parsers and formatters of this family; their rows are in NodeTables.cpp.
#pragma once

#include "devicepath/DevicePath.h"

// How a USB class keyword fills the class and subclass: from its text, or fixed by
// the keyword. UsbAudio fixes class 1 and reads the subclass; UsbIrdaBridge fixes both.
struct UsbClassDefaults {
  UINT8 ClassInText;     // non-zero: the class is a text parameter
  UINT8 FixedClass;      // the class otherwise
  UINT8 SubClassInText;  // non-zero: the subclass is a text parameter
  UINT8 FixedSubClass;   // the subclass otherwise
};
static_assert(sizeof(UsbClassDefaults) == 4);

extern "C" {
// The USB class node (Type 3, SubType 15) from vendor, product, [class,] [subclass,]
// protocol. An empty parameter gives the wildcard 0xFFFF or 0xFF; NULL without memory.
EFI_DEVICE_PATH_PROTOCOL* ParseUsbClassForm(CHAR16* ParameterText, UsbClassDefaults Defaults);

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
