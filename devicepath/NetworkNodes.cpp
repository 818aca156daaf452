// Network messaging nodes: MAC, IPv4, IPv6, iSCSI and DNS.
// Not built yet: every parser yields NULL and every formatter writes the generic form.
#include "devicepath/NetworkNodes.h"

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMacNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseIpv4Node(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseIpv6Node(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseIscsiNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseDnsNode(CHAR16*) { return nullptr; }

void EFIAPI FormatMacNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatIpv4Node(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatIpv6Node(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatIscsiNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
void EFIAPI FormatDnsNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  AppendGenericNode(Buffer, Node);
}
