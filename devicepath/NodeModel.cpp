// Node creation, parameter splitting and number conversion shared by every family;
// the generic forms (Path, HardwarePath, AcpiPath, Msg, MediaPath, BbsPath) that build
// any node from a sub-type and hexadecimal data; the end-of-instance text.
#include "devicepath/NodeSupport.h"
#include "print/Format.h"
#include "print/TextBuffer.h"
#include "support/AddressText.h"
#include "support/Memory.h"
#include "support/Number.h"
#include "support/Unaligned.h"

// Builds device path nodes from text and writes nodes back as text when no specific form fits. A
// parser cuts its parameters off with NextParameter, which changes the caller's text, converts
// them with ParseNumber or ParseNumber64, and fills a zeroed node from NewNode or NewSizedNode.
// ParseGenericNode follows that path for the keyword forms, and AppendGenericNode is its inverse,
// also reached through AppendGenericIfShort when a node is too short for its own formatter. The
// table supplies the keywords for output and must end with the null row, which stops the lookup.
constexpr NodeTypeNameRow NodeTypeNames[NodeTypeNameCount + 1] = {
    {HARDWARE_DEVICE_PATH, u"HardwarePath"},
    {ACPI_DEVICE_PATH, u"AcpiPath"},
    {MESSAGING_DEVICE_PATH, u"Msg"},
    {MEDIA_DEVICE_PATH, u"MediaPath"},
    {BBS_DEVICE_PATH, u"BbsPath"},
    {0, nullptr},
};

namespace {
constexpr UINTN HeaderLength = sizeof(EFI_DEVICE_PATH_PROTOCOL);
constexpr UINTN MaxGenericData = MaxNodeLength - HeaderLength;  // 65,531 bytes

// ParseNumber's choice of base: hexadecimal only with an 'x' or 'X' right after at
// least one '0', looking past spaces (not tabs) first.
bool IsHexNumber(const CHAR16* Text) {
  while (*Text == u' ') {
    ++Text;
  }
  // The run of zeros may be empty: x10, 0x10 and 00x10 all choose hexadecimal, while 010 stops at
  // the 1 and chooses decimal.
  while (*Text == u'0') {
    ++Text;
  }
  return *Text == u'x' || *Text == u'X';
}
}  // namespace

EFI_DEVICE_PATH_PROTOCOL* NewNode(UINT8 Type, UINT8 SubType, UINT16 Length) {
  // The header fields written below need these four bytes, so a shorter length cannot be honoured.
  if (Length < HeaderLength) {
    return nullptr;
  }
  // Zeroed memory matters: parsers leave reserved fields unset and count on them being 0.
  auto* Node = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(PoolAllocZeroed(Length));
  if (Node == nullptr) {
    return nullptr;
  }
  Node->Type = Type;
  Node->SubType = SubType;
  // Low byte first, whatever the alignment: a length of 24 is stored as 18 00.
  Node->Length[0] = static_cast<UINT8>(Length);
  Node->Length[1] = static_cast<UINT8>(Length >> 8);
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* NewSizedNode(UINT8 Type, UINT8 SubType, UINTN Length) {
  // Must come before the cast: 0x10004 would shrink to 4 and give a bare header to a caller about
  // to write far more.
  if (Length > MaxNodeLength) {
    return nullptr;
  }
  return NewNode(Type, SubType, static_cast<UINT16>(Length));
}

// Cuts in place by turning the comma into a NUL, so the result points into the caller's text and
// lives as long as it does. The text 1,,3 yields "1", an empty text, then "3".
CHAR16* NextParameter(CHAR16** Cursor) {
  CHAR16* Parameter = *Cursor;
  CHAR16* Scan = Parameter;
  while (*Scan != 0 && *Scan != u',') {
    ++Scan;
  }
  if (*Scan == u',') {
    *Scan = 0;
    *Cursor = Scan + 1;
  } else {
    *Cursor = Scan;  // at the NUL: every later call yields an empty text
  }
  return Parameter;
}

UINTN ParseNumber(const CHAR16* Text) {
  UINTN Value = 0;  // stays 0 when the conversion refuses an over-long text
  if (IsHexNumber(Text)) {
    ParseHex(Text, nullptr, &Value);
  } else {
    ParseDecimal(Text, nullptr, &Value);
  }
  return Value;
}

void ParseNumber64(const CHAR16* Text, VOID* Value) {
  UINTN Number = 0;
  if (IsHexNumber(Text)) {
    Number = ParseHexLoose(Text);
  } else {
    ParseDecimal(Text, nullptr, &Number);
  }
  // The destination may be a field at any byte offset of a node, hence the unaligned store.
  WriteUnaligned64(Value, Number);
}

EFI_DEVICE_PATH_PROTOCOL* ParseGenericNode(UINT8 Type, CHAR16* ParameterText) {
  CHAR16* SubTypeText = NextParameter(&ParameterText);
  CHAR16* DataText = NextParameter(&ParameterText);
  // An odd last digit is ignored; the length scan stops once the data cannot fit.
  const UINTN DataLength = TextLength(DataText, 2 * MaxGenericData + 2) / 2;
  // The scan limit leaves room for one digit pair too many, so an oversized text counts as 65,532
  // bytes and is refused instead of being cut short.
  if (DataLength > MaxGenericData) {
    return nullptr;
  }
  // The sub-type keeps its low 8 bits: 0x101 becomes 1.
  EFI_DEVICE_PATH_PROTOCOL* Node =
      NewSizedNode(Type, static_cast<UINT8>(ParseNumber(SubTypeText)), HeaderLength + DataLength);
  if (Node == nullptr) {
    return nullptr;
  }
  // Malformed data converts nothing and leaves the zeros; the node stands all the same.
  ParseHexBytes(DataText, 2 * DataLength, NodeBytes(Node) + HeaderLength, DataLength);
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePathNode(CHAR16* ParameterText) {
  // The type is cut off first, which leaves the cursor at the sub-type, where ParseGenericNode
  // expects it.
  CHAR16* TypeText = NextParameter(&ParameterText);
  return ParseGenericNode(static_cast<UINT8>(ParseNumber(TypeText)), ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseHardwarePathNode(CHAR16* ParameterText) {
  return ParseGenericNode(HARDWARE_DEVICE_PATH, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiPathNode(CHAR16* ParameterText) {
  return ParseGenericNode(ACPI_DEVICE_PATH, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMsgNode(CHAR16* ParameterText) {
  return ParseGenericNode(MESSAGING_DEVICE_PATH, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMediaPathNode(CHAR16* ParameterText) {
  return ParseGenericNode(MEDIA_DEVICE_PATH, ParameterText);
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBbsPathNode(CHAR16* ParameterText) {
  return ParseGenericNode(BBS_DEVICE_PATH, ParameterText);
}

void EFIAPI FormatEndInstanceNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                                  BOOLEAN AllowShortcuts) {
  AppendText(Buffer, u",");
}

void AppendGenericNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node) {
  const CHAR16* Keyword = nullptr;
  for (const NodeTypeNameRow* Row = NodeTypeNames; Row->Keyword != nullptr; ++Row) {
    if (Row->Type == Node->Type) {
      Keyword = Row->Keyword;
    }
  }
  if (Keyword != nullptr) {
    // The comma is written even when no data follows: a bare header gives HardwarePath(0x1,),
    // which parses back to a four-byte node.
    AppendText(Buffer, u"%s(0x%x,", Keyword, UINT32{Node->SubType});
  } else {
    AppendText(Buffer, u"Path(0x%x,0x%x,", UINT32{Node->Type}, UINT32{Node->SubType});
  }
  // 01 01 05 00 07 is written HardwarePath(0x1,07).
  if (NodeLength(Node) > HeaderLength) {
    // The length test above also keeps this subtraction from wrapping when a node claims fewer
    // than four bytes.
    AppendHexBytes(Buffer, NodeBytes(Node) + HeaderLength, NodeLength(Node) - HeaderLength);
  }
  AppendText(Buffer, u")");
}

void AppendHexBytes(TextBuffer* Buffer, const UINT8* Bytes, UINTN Count) {
  constexpr UINTN Chunk = 256;
  CHAR16 Digits[2 * Chunk + 1];
  while (Count != 0) {
    const UINTN Piece = Count < Chunk ? Count : Chunk;
    for (UINTN Index = 0; Index < Piece; ++Index) {
      Digits[2 * Index] = static_cast<CHAR16>(HexDigits[Bytes[Index] >> 4]);
      Digits[2 * Index + 1] = static_cast<CHAR16>(HexDigits[Bytes[Index] & 0x0F]);
    }
    // Ends a short last piece before the digits left over from the previous one: 300 bytes go out
    // as 256, then 44.
    Digits[2 * Piece] = 0;
    AppendText(Buffer, u"%s", Digits);
    Bytes += Piece;
    Count -= Piece;
  }
}

BOOLEAN AppendGenericIfShort(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, UINTN MinLength) {
  if (NodeLength(Node) >= MinLength) {
    return FALSE;
  }
  AppendGenericNode(Buffer, Node);
  return TRUE;
}

BOOLEAN TextEquals(const CHAR16* Text, const CHAR16* Other) {
  while (*Text != 0 && *Text == *Other) {
    ++Text;
    ++Other;
  }
  // Equal here means both texts ended together; if one is a prefix of the other, a NUL meets a
  // character and the result is false. Case counts.
  return *Text == *Other;
}

void StoreAsciiText(VOID* Destination, const CHAR16* Text, UINTN Count) {
  auto* To = static_cast<UINT8*>(Destination);
  for (UINTN Index = 0; Index < Count; ++Index) {
    // No NUL is added and none is looked for, so Text must hold at least Count characters.
    To[Index] = static_cast<UINT8>(Text[Index]);
  }
}

UINTN NodeAsciiLength(const EFI_DEVICE_PATH_PROTOCOL* Node, UINTN Offset) {
  const UINT8* Bytes = NodeBytes(Node);
  for (UINTN At = Offset; At < NodeLength(Node); ++At) {
    if (Bytes[At] == 0) {
      return At - Offset;
    }
  }
  return NoTerminator;
}

UINTN NodeUcs2Length(const EFI_DEVICE_PATH_PROTOCOL* Node, UINTN Offset) {
  const UINT8* Bytes = NodeBytes(Node);
  // Steps in pairs from Offset, so a lone last byte is never read as half a character. With Offset
  // 4 and the NUL character at 8, the result is 2.
  for (UINTN At = Offset; At + 1 < NodeLength(Node); At += 2) {
    if (ReadUnaligned16(Bytes + At) == 0) {
      return (At - Offset) / 2;
    }
  }
  return NoTerminator;
}
