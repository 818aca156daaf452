// Vendor-defined nodes of all three types with the recognised messaging vendor GUIDs (terminal types, UART flow
// control, SAS, debug port), and the UART node. Parsers and formatters of this family; their rows are in
// NodeTables.cpp.
#pragma once

#include "devicepath/DevicePath.h"

extern "C" {
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenHwNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenMsgNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenMediaNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenPcAnsiNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenVt100Node(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenVt100PlusNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVenUtf8Node(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUartFlowCtrlNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSasNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseDebugPortNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUartNode(CHAR16* ParameterText);

// The vendor form shared by VenHw, VenMsg and VenMedia: a GUID and hexadecimal data,
// two digits a byte. NULL when the data would not fit the 16-bit Length.
EFI_DEVICE_PATH_PROTOCOL* ParseVendorNode(CHAR16* ParameterText, UINT8 Type, UINT8 SubType);

// The SAS device and topology information word, shared with the SAS Ex node: bits 0-3
// the kind, bit 4 SATA, bit 5 external, bits 6-7 the connection, bits 8-15 the drive
// bay minus 1.
// Reads the device type, location, connection and drive bay parameters (always four
// NextParameter calls) and builds the word.
UINT16 ParseSasInfo(CHAR16** Cursor);
// Appends the word as its four text fields, comma-separated, followed by Trailing
// ("," in the SAS node, "" in the SAS Ex node).
void AppendSasInfo(TextBuffer* Buffer, UINT16 Info, const CHAR16* Trailing);

void EFIAPI FormatVendorNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts);
void EFIAPI FormatUartNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
}
