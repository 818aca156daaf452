// Media and BBS nodes: hard drive, CD-ROM, file path (text only), media protocol, firmware volume and file, relative offset range, RAM disk with its named forms, BBS.
// Not built yet: every parser yields NULL and every formatter writes the generic form.
#include "devicepath/MediaBbsNodes.h"

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseHdNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseCdromNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMediaProtocolNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFvNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseFvFileNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseOffsetNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseRamDiskNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVirtualDiskNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVirtualCdNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePersistentVirtualDiskNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePersistentVirtualCdNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBbsNode(CHAR16*) { return nullptr; }

void EFIAPI FormatHdNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatCdromNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatFilePathNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatMediaProtocolNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatFvNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatFvFileNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatOffsetNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatRamDiskNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatBbsNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
