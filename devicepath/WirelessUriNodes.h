// VLAN, Bluetooth, Wi-Fi, Bluetooth LE and URI messaging nodes.
// Parsers and formatters of this family; their rows are in NodeTables.cpp.
#pragma once

#include "devicepath/DevicePath.h"

extern "C" {
// Keeps only the low 16 bits of the parsed ID, so 65,537 is stored as 1.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVlanNode(CHAR16* ParameterText);
// Takes text up to the first comma and stores it unterminated, so Length alone marks its end;
// above 65,531 characters it returns NULL.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUriNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBluetoothNode(CHAR16* ParameterText);
// Needs writable text: an SSID over 32 characters is cut in place.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseWiFiNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBluetoothLeNode(CHAR16* ParameterText);

void EFIAPI FormatVlanNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
// Text length is the node's Length minus 4, ending earlier at a zero byte; a failed allocation
// still prints the same text.
void EFIAPI FormatUriNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
void EFIAPI FormatBluetoothNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                                BOOLEAN AllowShortcuts);
void EFIAPI FormatWiFiNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
void EFIAPI FormatBluetoothLeNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                                  BOOLEAN AllowShortcuts);
}
