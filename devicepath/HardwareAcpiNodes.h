// Hardware and ACPI nodes: PCI, PC Card, memory-mapped, controller, BMC; ACPI with its shortcuts, expanded ACPI and ACPI _ADR.
// Parsers and formatters of this family; their rows are in NodeTables.cpp.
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
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiExNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiExpNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiAdrNode(CHAR16* ParameterText);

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
