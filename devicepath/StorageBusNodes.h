// Storage and bus messaging nodes: ATA, SCSI, Fibre Channel (and Ex), 1394, I2O, InfiniBand, SAS Ex, NVMe, UFS, SD,
// eMMC, logical unit, SATA. Parsers and formatters of this family; their rows are in NodeTables.cpp.
#pragma once

#include "devicepath/DevicePath.h"

extern "C" {
// Declares a parser and a formatter for each storage or bus node kind, the two halves of a
// conversion between device path nodes and their text. A parser takes the parameter text and
// returns a node; the formatter of the same kind appends a node's text to a buffer. Parsers share
// one signature and formatters another, so the table rows can refer to them uniformly and a caller
// needs no knowledge of the kind. The extern "C" block gives them C linkage, so no name here can
// be overloaded.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAtaNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseScsiNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFibreNode(CHAR16* ParameterText);
// Fibre Channel Ex is a node kind with its own subtype, not an option of ParseFibreNode, so each
// needs its own parser and formatter.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFibreExNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseI1394Node(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseI2oNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseInfinibandNode(CHAR16* ParameterText);
// Not to be confused with ParseSasNode in VendorUartNodes.cpp, which builds a messaging vendor
// node marked by a GUID.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSasExNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseNvmeNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUfsNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSdNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseEmmcNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUnitNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseSataNode(CHAR16* ParameterText);

// Formatters return nothing: their result is what they append to Buffer, and the node is const.
// Both flags stay in each signature even where a kind has no use for them.
void EFIAPI FormatAtaNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
void EFIAPI FormatScsiNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
void EFIAPI FormatFibreNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                            BOOLEAN AllowShortcuts);
void EFIAPI FormatFibreExNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                              BOOLEAN AllowShortcuts);
void EFIAPI FormatI1394Node(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                            BOOLEAN AllowShortcuts);
void EFIAPI FormatI2oNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
void EFIAPI FormatInfinibandNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                                 BOOLEAN AllowShortcuts);
void EFIAPI FormatSasExNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                            BOOLEAN AllowShortcuts);
void EFIAPI FormatNvmeNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
void EFIAPI FormatUfsNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
void EFIAPI FormatSdNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                         BOOLEAN AllowShortcuts);
void EFIAPI FormatEmmcNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
void EFIAPI FormatUnitNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
void EFIAPI FormatSataNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
}
