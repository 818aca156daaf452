// Hardware and ACPI nodes: PCI, PC Card, memory-mapped, controller, BMC; ACPI with its shortcuts, expanded ACPI and
// ACPI _ADR. Parsers and formatters of this family; their rows are in NodeTables.cpp.
#pragma once

#include "devicepath/DevicePath.h"

extern "C" {
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePciNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePcCardNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMemoryMappedNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseCtrlNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBmcNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePciRootNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePcieRootNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFloppyNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseKeyboardNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSerialNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseParallelPortNode(CHAR16* ParameterText);
// The shared parser of the six ACPI shortcut keywords: one parameter, the UID; the HID
// is PNP with ProductNumber, the same node "Acpi" builds from the identifier text.
EFI_DEVICE_PATH_PROTOCOL* ParseAcpiShortcutNode(CHAR16* ParameterText, UINT32 ProductNumber);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiExNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiExpNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiAdrNode(CHAR16* ParameterText);

// An EISA identifier from its text (PNP0A03 gives 0x0A0341D0): the low five bits of the
// first three characters, any case, then the rest as hexadecimal in the high 16 bits.
// Characters a text shorter than three lacks count as 0; nothing past its end is read.
UINT32 EisaIdFromText(const CHAR16* Text);

void EFIAPI FormatPciNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
void EFIAPI FormatPcCardNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts);
void EFIAPI FormatMemoryMappedNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                                   BOOLEAN AllowShortcuts);
void EFIAPI FormatCtrlNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
void EFIAPI FormatBmcNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
void EFIAPI FormatAcpiNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
void EFIAPI FormatAcpiExNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts);
void EFIAPI FormatAcpiAdrNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                              BOOLEAN AllowShortcuts);
}
