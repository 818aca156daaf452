// Whole device paths in both directions over the library's dispatch tables, and the
// batch protocol's request handling. The library converts single nodes; cutting a text
// into nodes, walking a binary path and the separators between nodes live here.
//
// Text form: nodes separated by '/', instances by ','. A node is KEYWORD(PARAMS) with
// PARAMS running to the matching ')' (parentheses nest only to find that end, so
// "Uri(http://a/b(c))" is one node); a node text without '(' is a file path node (4, 4).
// Binary form: the nodes, an end-of-instance node 7F 01 04 00 between instances and the
// end node 7F FF 04 00 last.
//
// Every routine here uses the library's pool: call SimBootServicesInstall() once first.
// Each routine releases every block it obtained before it returns.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "devicepath/DevicePath.h"
#include "tools/devpath/TextCodec.h"

namespace devpath {

struct EncodeResult {
  bool Ok = false;
  Bytes Path;         // the binary path, end node included, when Ok
  std::string Error;  // one line, naming the position (in UCS-2 characters from 0) where it helps
};

// Text path to binary path. Errors: unknown keyword, unbalanced parentheses, text after
// a node's ')', a parser that returns NULL, a file path too long for one node.
EncodeResult EncodePath(std::u16string_view Text);

struct DecodeResult {
  bool Ok = false;
  std::u16string Text;  // when Ok
  std::string Error;    // one line, naming the byte offset of the node at fault
};

// Binary path to text. Each node goes to its NodeFormatterTable row, or is written in
// the generic form when it has none; the end node stops the walk. Errors: a node header
// cut short, a Length below 4 or past the end of the data, an end node that is not 4
// bytes, data after the end node, no end node. Only nodes whose Length lies within the
// data reach a formatter.
DecodeResult DecodePath(const uint8_t* Data, size_t Size, bool DisplayOnly, bool AllowShortcuts);
inline DecodeResult DecodePath(const Bytes& Data, bool DisplayOnly, bool AllowShortcuts) {
  return DecodePath(Data.data(), Data.size(), DisplayOnly, AllowShortcuts);
}

// Table look-ups: the exact (case-sensitive) keyword, the (Type, SubType) pair.
NodeParser FindNodeParser(std::u16string_view Keyword);
NodeFormatter FindNodeFormatter(UINT8 Type, UINT8 SubType);

// One node's text, as its formatter (or the generic form) appends it. Node must have
// NodeLength(Node) readable bytes.
std::u16string FormatOneNode(const EFI_DEVICE_PATH_PROTOCOL* Node, bool DisplayOnly, bool AllowShortcuts);

// One batch request line (without its LF) to its response line (without LF):
//   parse<TAB>KEYWORD<TAB>PARAMS -> node<TAB>HEX | null | error<TAB>MESSAGE
//   format<TAB>FLAGS<TAB>HEX     -> text<TAB>ESCAPED | error<TAB>MESSAGE
// anything else -> error<TAB>MESSAGE.
std::string BatchResponse(std::string_view Request);

// The batch loop: one response line per request line (LF-terminated; a last line
// without LF counts too), in order, each flushed as soon as it is written.
void RunBatch(std::istream& In, std::ostream& Out);

}  // namespace devpath
