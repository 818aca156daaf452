// Text to fixed-size binary values: dotted IPv4, IPv6 with '::' compression, GUIDs in
// registry form and runs of hexadecimal digits. Each writes its destination only when
// it succeeds, never writes into Text and never allocates.
#pragma once

#include "platform/Uefi.h"

extern "C" {
// "a.b.c.d", optionally followed by "/prefix" (validated, dropped). Text after the
// address is not looked at.
EFI_STATUS ParseIpv4Text(const CHAR16* Text, EFI_IPv4_ADDRESS* IpAddress);
// Eight groups of at most four hex digits, one '::' allowed, optional "/prefix". The
// last 4 bytes may be written as a dotted quad after at most six groups
// ("::ffff:1.2.3.4"), which ends the address.
EFI_STATUS ParseIpv6Text(const CHAR16* Text, EFI_IPv6_ADDRESS* IpAddress);
// The 36 characters XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX at the start of Text.
// Guid may point at an unaligned field: the value is built locally and copied out.
EFI_STATUS ParseGuidText(const CHAR16* Text, EFI_GUID* Guid);
// DigitCount hexadecimal digits to DigitCount / 2 bytes, first digit high nibble.
//   EFI_INVALID_PARAMETER  NULL operand, DigitCount over 1,000,000 or odd.
//   EFI_BUFFER_TOO_SMALL   Capacity below DigitCount / 2.
//   EFI_UNSUPPORTED        a non-digit (or NUL) among the counted characters.
EFI_STATUS ParseHexBytes(const CHAR16* Text, UINTN DigitCount, UINT8* Bytes, UINTN Capacity);
}
