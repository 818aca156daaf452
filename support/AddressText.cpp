// Text to fixed-size binary values. Every parser builds its result locally and copies
// it out with MemCopy only on success, so a failed parse leaves the destination as it
// was, and a destination inside a packed node is written without aligned stores.
#include "support/AddressText.h"

#include "support/Memory.h"
#include "support/Number.h"

namespace {
constexpr bool IsDecimalDigit(CHAR16 Char) { return Char >= u'0' && Char <= u'9'; }
constexpr bool IsHexDigit(CHAR16 Char) {
  return IsDecimalDigit(Char) || (Char >= u'A' && Char <= u'F') || (Char >= u'a' && Char <= u'f');
}

constexpr UINTN Ipv4Bytes = 4;
constexpr UINTN Ipv4MaxPrefix = 32;
constexpr UINTN Ipv6Bytes = 16;
constexpr UINTN Ipv6MaxPrefix = 128;
constexpr UINTN Ipv6MaxGroupChars = 4;  // "0x1" counts 3, "00001" is too long
constexpr UINTN Ipv6MaxBeforeDotted = Ipv6Bytes - Ipv4Bytes;  // six groups, "1:2:3:4:5:6:1.2.3.4"

// The four numbers of an IPv4 address, also the dotted-quad tail of an IPv6 text
// ("::ffff:1.2.3.4"): exactly four decimal numbers 0 to 255 separated by '.', into
// Bytes. On success *End is the character after the fourth number; any other text
// fails. The caller has measured the text against MaxTextLength.
bool ParseDottedQuad(const CHAR16* Text, const CHAR16** End, UINT8* Bytes) {
  for (UINTN Index = 0; Index < Ipv4Bytes; ++Index) {
    if (Index != 0) {
      if (*Text != u'.') {
        return false;
      }
      ++Text;
    }
    UINTN Value;
    if (!IsDecimalDigit(*Text) || ConvertDecimal(Text, &Text, &Value) != EFI_SUCCESS || Value > 0xFF) {
      return false;
    }
    Bytes[Index] = static_cast<UINT8>(Value);
  }
  *End = Text;
  return true;
}

// The GUID text's groups: where each starts, how many digits it has, and the
// separator that must follow it (0 for the last group).
struct GuidGroup {
  UINTN Offset;
  UINTN Digits;
  CHAR16 Separator;
};
constexpr GuidGroup GuidGroups[] = {{0, 8, u'-'}, {9, 4, u'-'}, {14, 4, u'-'}, {19, 4, u'-'}, {24, 12, 0}};
}  // namespace

EFI_STATUS ParseIpv4Text(const CHAR16* Text, EFI_IPv4_ADDRESS* IpAddress) {
  if (Text == nullptr || IpAddress == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // Every number's conversion refuses a text over the limit; measuring the whole text
  // once gives the same answer and keeps "1.2.3.4/1/1/1/..." linear.
  if (TextLength(Text, MaxTextLength + 1) > MaxTextLength) {
    return EFI_UNSUPPORTED;
  }
  UINT8 Address[Ipv4Bytes];
  const CHAR16* Cursor;
  if (!ParseDottedQuad(Text, &Cursor, Address)) {
    return EFI_UNSUPPORTED;  // "1.2.3." fails here
  }
  // Prefix lengths: each checked, then dropped. "1.2.3.4/24/8" reads two of them,
  // "1.2.3.4/" ends well with its empty prefix, "1.2.3.4:80" ends at the colon.
  while (*Cursor == u'/' && IsDecimalDigit(Cursor[1])) {
    UINTN Value;
    if (ConvertDecimal(Cursor + 1, &Cursor, &Value) != EFI_SUCCESS || Value > Ipv4MaxPrefix) {
      return EFI_UNSUPPORTED;
    }
  }
  MemCopy(IpAddress, Address, sizeof(Address));
  return EFI_SUCCESS;
}

EFI_STATUS ParseIpv6Text(const CHAR16* Text, EFI_IPv6_ADDRESS* IpAddress) {
  if (Text == nullptr || IpAddress == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 Groups[Ipv6Bytes];
  UINTN Filled = 0;                // bytes filled, two per group
  UINTN CompressedAt = Ipv6Bytes;  // fill position of the '::', Ipv6Bytes while none
  bool PrefixExpected = false;
  const CHAR16* Cursor = Text;
  for (;;) {
    if (!IsHexDigit(*Cursor)) {
      // Only a '::' may stand here; its first colon was taken after the previous group
      // unless the text begins with it.
      if (*Cursor != u':' || PrefixExpected || CompressedAt != Ipv6Bytes || Filled >= Ipv6Bytes) {
        return EFI_UNSUPPORTED;
      }
      ++Cursor;
      CompressedAt = Filled;
      if (Filled == 0) {
        if (*Cursor != u':') {
          return EFI_UNSUPPORTED;  // ":1::"
        }
        ++Cursor;
      }
      if (!IsHexDigit(*Cursor)) {
        if (*Cursor != u'/') {
          break;  // "1:::2" ends at the third colon
        }
        ++Cursor;
        PrefixExpected = true;
      }
      continue;
    }
    const CHAR16* End;
    UINTN Value;
    if (PrefixExpected) {
      // The prefix length is checked and dropped; it ends the address.
      if (ParseDecimal(Cursor, &End, &Value) != EFI_SUCCESS || End == Cursor || Value > Ipv6MaxPrefix) {
        return EFI_UNSUPPORTED;
      }
      break;
    }
    if (ParseHex(Cursor, &End, &Value) != EFI_SUCCESS) {
      return EFI_UNSUPPORTED;
    }
    if (*End == u'.') {
      // A dotted quad from this group's start fills the last 4 bytes and ends the
      // address; at most six groups stand before it.
      if (Filled > Ipv6MaxBeforeDotted || !ParseDottedQuad(Cursor, &Cursor, Groups + Filled)) {
        return EFI_UNSUPPORTED;
      }
      Filled += Ipv4Bytes;
      if (*Cursor != u'/') {
        break;
      }
      ++Cursor;
      PrefixExpected = true;
      continue;
    }
    if (static_cast<UINTN>(End - Cursor) > Ipv6MaxGroupChars) {
      return EFI_UNSUPPORTED;
    }
    Groups[Filled] = static_cast<UINT8>(Value >> 8);
    Groups[Filled + 1] = static_cast<UINT8>(Value);
    Filled += 2;
    Cursor = End;
    if (*Cursor == u'/') {
      ++Cursor;
      PrefixExpected = true;
    } else if (*Cursor == u':' && Filled < Ipv6Bytes) {
      ++Cursor;
    } else {
      break;  // "1:2:3:4:5:6:7:8:" ends at its trailing colon
    }
  }
  const bool Compressed = CompressedAt != Ipv6Bytes;
  if ((Filled == Ipv6Bytes) == Compressed) {
    return EFI_UNSUPPORTED;  // eight groups and a '::', or fewer without one
  }
  // Groups before the '::' stay in front, those after it move to the end, zeros between.
  UINT8 Address[Ipv6Bytes] = {};
  const UINTN Tail = Filled - (Compressed ? CompressedAt : Filled);
  MemCopy(Address, Groups, Filled - Tail);
  MemCopy(Address + Ipv6Bytes - Tail, Groups + Filled - Tail, Tail);
  MemCopy(IpAddress, Address, sizeof(Address));
  return EFI_SUCCESS;
}

EFI_STATUS ParseGuidText(const CHAR16* Text, EFI_GUID* Guid) {
  if (Text == nullptr || Guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // The digits in text order: Data1..Data3 as written (most significant first),
  // then the eight Data4 bytes.
  UINT8 Digits[sizeof(EFI_GUID)];
  UINTN Filled = 0;
  for (const GuidGroup& Group : GuidGroups) {
    // A NUL inside a group fails that group, so nothing after it is read.
    if (ParseHexBytes(Text + Group.Offset, Group.Digits, Digits + Filled, sizeof(Digits) - Filled) != EFI_SUCCESS) {
      return EFI_UNSUPPORTED;
    }
    Filled += Group.Digits / 2;
    if (Group.Separator != 0 && Text[Group.Offset + Group.Digits] != Group.Separator) {
      return EFI_UNSUPPORTED;
    }
  }
  EFI_GUID Value;
  Value.Data1 = static_cast<UINT32>(Digits[0]) << 24 | static_cast<UINT32>(Digits[1]) << 16 |
                static_cast<UINT32>(Digits[2]) << 8 | Digits[3];
  Value.Data2 = static_cast<UINT16>(Digits[4] << 8 | Digits[5]);
  Value.Data3 = static_cast<UINT16>(Digits[6] << 8 | Digits[7]);
  MemCopy(Value.Data4, Digits + 8, sizeof(Value.Data4));
  // Guid may be a field of a packed node: copy bytes, never store through it.
  MemCopy(Guid, &Value, sizeof(Value));
  return EFI_SUCCESS;
}

EFI_STATUS ParseHexBytes(const CHAR16* Text, UINTN DigitCount, UINT8* Bytes, UINTN Capacity) {
  if (Text == nullptr || Bytes == nullptr || DigitCount > MaxTextLength || DigitCount % 2 != 0) {
    return EFI_INVALID_PARAMETER;
  }
  if (Capacity < DigitCount / 2) {
    return EFI_BUFFER_TOO_SMALL;
  }
  // Validate everything first; a NUL is a non-digit, so the test never reads past it.
  for (UINTN Index = 0; Index < DigitCount; ++Index) {
    if (!IsHexDigit(Text[Index])) {
      return EFI_UNSUPPORTED;
    }
  }
  for (UINTN Index = 0; Index < DigitCount; Index += 2) {
    Bytes[Index / 2] = static_cast<UINT8>(HexDigitValue(Text[Index]) << 4 | HexDigitValue(Text[Index + 1]));
  }
  return EFI_SUCCESS;
}
