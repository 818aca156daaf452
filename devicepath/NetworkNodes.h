// Network messaging nodes: MAC, IPv4, IPv6, iSCSI and DNS.
// Parsers and formatters of this family; their rows are in NodeTables.cpp.
#pragma once

#include "devicepath/DevicePath.h"

extern "C" {
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMacNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseIpv4Node(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseIpv6Node(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseIscsiNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseDnsNode(CHAR16* ParameterText);

void EFIAPI FormatMacNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
void EFIAPI FormatIpv4Node(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
void EFIAPI FormatIpv6Node(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
void EFIAPI FormatIscsiNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                            BOOLEAN AllowShortcuts);
void EFIAPI FormatDnsNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);

// The IP protocol parameter of the IPv4 and IPv6 texts: 17 for exactly "UDP", 6 for
// exactly "TCP", otherwise ParseNumber of the text.
UINTN ParseProtocolText(const CHAR16* Text);
// The 16 bytes at Address in stored order as eight colon-separated groups of four hex
// digits, with no zero compression and no embedded dotted quad.
void AppendIpv6Address(TextBuffer* Buffer, const EFI_IPv6_ADDRESS* Address);
}
