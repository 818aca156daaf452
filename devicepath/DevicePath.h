// The device-path text library: converters between single device path nodes and their
// text form, KEYWORD(param,param,...). Its only entry points are the two dispatch
// tables: NodeParserTable from keyword to parser, NodeFormatterTable from (Type,
// SubType) to formatter.
#pragma once

#include "platform/Uefi.h"
#include "print/TextBuffer.h"

// The node header (UEFI specification, "Generic Device Path Structures"). Length counts
// the whole node, header included, little-endian; fields follow with no alignment.
struct EFI_DEVICE_PATH_PROTOCOL {
  UINT8 Type;
  UINT8 SubType;
  UINT8 Length[2];
};
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4 && alignof(EFI_DEVICE_PATH_PROTOCOL) == 1);

// Node types.
inline constexpr UINT8 HARDWARE_DEVICE_PATH = 0x01;
inline constexpr UINT8 ACPI_DEVICE_PATH = 0x02;
inline constexpr UINT8 MESSAGING_DEVICE_PATH = 0x03;
inline constexpr UINT8 MEDIA_DEVICE_PATH = 0x04;
inline constexpr UINT8 BBS_DEVICE_PATH = 0x05;
inline constexpr UINT8 END_DEVICE_PATH_TYPE = 0x7F;
inline constexpr UINT8 END_INSTANCE_DEVICE_PATH_SUBTYPE = 0x01;
inline constexpr UINT8 END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xFF;

// Builds a node from the writable text between a keyword's parentheses, which it
// splits in place. Returns a pool block the caller releases with FreePool, or NULL when
// the node cannot be allocated or would not fit the 16-bit Length.
using NodeParser = EFI_DEVICE_PATH_PROTOCOL*(EFIAPI*)(CHAR16* ParameterText);

// Appends the node's text, and nothing else, to Buffer. Reads nothing outside the
// node's Length; a node too short for its layout is written in the generic form.
using NodeFormatter = void(EFIAPI*)(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                                    BOOLEAN AllowShortcuts);

struct NodeParserRow {
  const CHAR16* Keyword;
  NodeParser Parser;
};

struct NodeFormatterRow {
  UINT8 Type;
  UINT8 SubType;
  NodeFormatter Formatter;
};

struct NodeTypeNameRow {
  UINT8 Type;
  const CHAR16* Keyword;
};

inline constexpr UINTN NodeParserCount = 86;
inline constexpr UINTN NodeFormatterCount = 49;
inline constexpr UINTN NodeTypeNameCount = 5;

extern "C" {
// 86 rows, then a row whose Keyword and Parser are NULL.
extern const NodeParserRow NodeParserTable[NodeParserCount + 1];
// 49 rows, then a row of zeros.
extern const NodeFormatterRow NodeFormatterTable[NodeFormatterCount + 1];
// The generic keyword of each node type, then a row with type 0 and no keyword.
extern const NodeTypeNameRow NodeTypeNames[NodeTypeNameCount + 1];

// A zero-filled node with its header set, or NULL (Length below 4, or no memory).
EFI_DEVICE_PATH_PROTOCOL* NewNode(UINT8 Type, UINT8 SubType, UINT16 Length);
// The next comma-separated parameter, cut in place; an empty text once none is left.
CHAR16* NextParameter(CHAR16** Cursor);
// Hexadecimal with 0x or 0X after a zero, decimal otherwise; no digits give 0,
// overflow all ones, a text over 1,000,000 characters 0.
UINTN ParseNumber(const CHAR16* Text);
// ParseNumber's value into 8 bytes at any alignment.
void ParseNumber64(const CHAR16* Text, VOID* Value);

EFI_DEVICE_PATH_PROTOCOL* ParseGenericNode(UINT8 Type, CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePathNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseHardwarePathNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiPathNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMsgNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMediaPathNode(CHAR16* ParameterText);
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBbsPathNode(CHAR16* ParameterText);
void EFIAPI FormatEndInstanceNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN DisplayOnly,
                                  BOOLEAN AllowShortcuts);

// The generic form of any node: its type's NodeTypeNames keyword, "(0x<SubType>,",
// each data byte as two hex digits, ")"; "Path(0x<Type>,0x<SubType>,...)" for a type
// without a keyword. It reads back through the generic parsers to the same bytes.
void AppendGenericNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node);
}

// The node's Length field.
inline UINT16 NodeLength(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  return static_cast<UINT16>(Node->Length[0] | (Node->Length[1] << 8));
}
