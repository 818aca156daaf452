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
#include <vector>

#include "devicepath/DevicePath.h"
#include "tools/devpath/TextCodec.h"

namespace devpath {

// What decode writes where a path cannot be read further. decode never writes "^{"
// but to start an escape of four hexadecimal digits, so no node text looks like it, and
// encode refuses it.
inline constexpr std::u16string_view DamageMarker = u"^{damaged}";

struct EncodeResult {
  bool Ok = false;
  Bytes Path;         // the binary path, end node included, when Ok
  std::string Error;  // one line, naming the column (from 1) where it helps
  // Nodes whose text does not carry what was written, each "node N (KEYWORD): WHAT"
  // (N counts node texts from 1; KEYWORD is "file path" for a file path node). At most
  // 100, then one line "N more warnings of this path not shown".
  std::vector<std::string> Warnings;
};

// Text path to binary path. Besides the table's keywords it reads File(PATH) as a file
// path node holding PATH and FvVol(GUID) as Fv(GUID), the forms other tools write, and
// the ^{XXXX} escapes of EscapeControls in every node text. Errors: a NUL, unknown keyword,
// unbalanced parentheses, text after a node's ')', a bad escape or the damage marker, a
// parser that returns NULL, a file path too long for one node. Warnings: see
// CompareParameters and CheckNumbers; an empty node from a leading, trailing or doubled '/'; file path
// nodes in a row (a file path written with '/').
EncodeResult EncodePath(std::u16string_view Text);

struct DecodeResult {
  bool Ok = false;
  // The path's text; when not Ok, the text of the nodes before the fault and DamageMarker.
  std::u16string Text;
  std::string Error;                  // one line, naming the byte offset of the node at fault
  std::vector<std::string> Warnings;  // one line each: legacy end nodes (at most 100, then a count)
};

// Binary path to text. Each node goes to its NodeFormatterTable row, or is written in
// the generic form when it has none; the end node stops the walk. Errors: a node header
// cut short, a Length below 4 or past the end of the data, an end node that is not 4
// bytes, data after the end node, no end node, a formatter that lost pool memory (see
// FormatOneNode). Only nodes whose Length lies within the data reach a formatter. An end node of type 0xFF (sub-type
// 0xFF or 0x01, early EFI) is read as the 0x7F one, with a warning. Control characters of node texts are escaped
// (EscapeControls).
// Base is added to the offsets in messages, for a path that lies inside larger data.
DecodeResult DecodePath(const uint8_t* Data, size_t Size, bool DisplayOnly, bool AllowShortcuts, size_t Base = 0);
inline DecodeResult DecodePath(const Bytes& Data, bool DisplayOnly, bool AllowShortcuts, size_t Base = 0) {
  return DecodePath(Data.data(), Data.size(), DisplayOnly, AllowShortcuts, Base);
}

// A keyword or text quoted for a one-line message (control characters escaped), cut
// after 64 characters with a mark saying so.
std::string Quoted(std::u16string_view Text);

// Table look-ups: the exact (case-sensitive) keyword, the (Type, SubType) pair.
NodeParser FindNodeParser(std::u16string_view Keyword);
NodeFormatter FindNodeFormatter(UINT8 Type, UINT8 SubType);

// One node's text, as its formatter (or the generic form) appends it. Node must have
// NodeLength(Node) readable bytes. False, with Text empty, when the formatter's buffer
// came back empty or any pool allocation failed meanwhile (the text may be cut).
bool FormatOneNode(const EFI_DEVICE_PATH_PROTOCOL* Node, bool DisplayOnly, bool AllowShortcuts, std::u16string& Text);

// One batch request line (without its LF) to its response line (without LF):
//   parse<TAB>KEYWORD<TAB>PARAMS -> node<TAB>HEX | null | error<TAB>MESSAGE
//   format<TAB>FLAGS<TAB>HEX     -> text<TAB>ESCAPED | error<TAB>MESSAGE
// anything else -> error<TAB>MESSAGE.
std::string BatchResponse(std::string_view Request);

// The batch loop: one response line per request line (LF-terminated; a last line
// without LF counts too), in order, each flushed as soon as it is written. A line
// longer than MaxBatchLineBytes gets an error response. Stops at the first write or
// flush that fails and returns false then.
bool RunBatch(std::istream& In, std::ostream& Out);

}  // namespace devpath
