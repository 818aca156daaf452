// Not built yet.
#include "support/AddressText.h"
EFI_STATUS ParseIpv4Text(const CHAR16*, EFI_IPv4_ADDRESS*) { return EFI_UNSUPPORTED; }
EFI_STATUS ParseIpv6Text(const CHAR16*, EFI_IPv6_ADDRESS*) { return EFI_UNSUPPORTED; }
EFI_STATUS ParseGuidText(const CHAR16*, EFI_GUID*) { return EFI_UNSUPPORTED; }
EFI_STATUS ParseHexBytes(const CHAR16*, UINTN, UINT8*, UINTN) { return EFI_UNSUPPORTED; }
