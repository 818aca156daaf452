// Media and BBS nodes: hard drive, CD-ROM, file path (text only), media protocol, firmware volume and file, relative
// offset range, RAM disk with its named forms, BBS. Parsers and formatters of this family; their rows are in
// NodeTables.cpp.
#pragma once

#include "devicepath/DevicePath.h"

extern "C" {
// Splits ParameterText in place, so the caller's text must be writable. The words MBR and GPT set
// both MbrType and SignatureType; a numeric type sets SignatureType alone and its signature text
// is ignored. Returns null if no node can be made.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseHdNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseCdromNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMediaProtocolNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFvNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFvFileNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseOffsetNode(CHAR16* ParameterText);
// The fourth parameter is the disk type GUID. If it equals that of a named kind, FormatRamDiskNode
// writes the node back under that kind's keyword, not as RamDisk.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseRamDiskNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVirtualDiskNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVirtualCdNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePersistentVirtualDiskNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePersistentVirtualCdNode(CHAR16* ParameterText);
// A device type name takes precedence over a number, so USB gives 5. The node is 9 bytes plus the
// description: "Disk" makes 13. A description too long for a node gives null.
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBbsNode(CHAR16* ParameterText);

// With a numeric signature type the signature is written as 0, whatever bytes the node holds.
void EFIAPI FormatHdNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                         BOOLEAN AllowShortcuts);
// DisplayOnly drops the start and size, so that text does not rebuild the node.
void EFIAPI FormatCdromNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                            BOOLEAN AllowShortcuts);
// Writes the bare path with no keyword around it.
void EFIAPI FormatFilePathNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                               BOOLEAN AllowShortcuts);
void EFIAPI FormatMediaProtocolNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                                    BOOLEAN AllowShortcuts);
void EFIAPI FormatFvNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                         BOOLEAN AllowShortcuts);
void EFIAPI FormatFvFileNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts);
void EFIAPI FormatOffsetNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts);
void EFIAPI FormatRamDiskNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                              BOOLEAN AllowShortcuts);
// Types outside 1 to 6 are written in hexadecimal; DisplayOnly leaves out the status flag.
void EFIAPI FormatBbsNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
}
