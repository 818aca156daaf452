// Text conversions of the devpath tool: UTF-8 to and from UCS-2, hexadecimal byte
// texts, and the escaped texts of the batch protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace devpath {

using Bytes = std::vector<uint8_t>;

// What to do with a character above U+FFFF, which no single UCS-2 code unit holds.
enum class Supplementary { Refuse, AsSurrogatePair };

// Strict UTF-8 (no overlong forms, no encoded surrogates) to UCS-2. On failure returns
// false with a one-line message in Error, naming the column (in characters, from 1),
// and leaves Out unspecified.
bool Utf8ToUcs2(std::string_view Text, Supplementary Policy, std::u16string& Out, std::string& Error);

// UCS-2 to UTF-8 for display: a high surrogate followed by a low one is the character
// they encode; a lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
std::string Ucs2ToUtf8(std::u16string_view Text);

// Lower-case hexadecimal, two digits a byte, no separators.
std::string HexOf(const uint8_t* Data, size_t Size);
inline std::string HexOf(const Bytes& Data) { return HexOf(Data.data(), Data.size()); }

// Hexadecimal digits (either case), two per byte. Loose is the form people type or copy:
// an optional leading 0x (or 0X), and blanks (space, tab, CR, LF) and at most one ':'
// between bytes, never inside one. Without Loose only the digits are allowed. Fails on
// an odd digit count or any other character, with a message naming its column (from 1).
bool ParseHexText(std::string_view Text, bool Loose, Bytes& Out, std::string& Error);

// "1 byte", "2 bytes": Count and the word that goes with it.
std::string Counted(size_t Count, std::string_view One, std::string_view Many);

// Whether A and B are the same text but for the case of ASCII letters.
bool EqualsIgnoringCase(std::u16string_view A, std::u16string_view B);

// Column (from 1) of Index in Text, counting a surrogate pair as one character.
size_t ColumnOf(std::u16string_view Text, size_t Index);

// Path texts never hold a raw control character. EscapeControls writes U+0000 to U+001F,
// U+007F and U+0080 to U+009F as ^{XXXX} (four upper-case hexadecimal digits), and a '^'
// that comes before a '{' as ^{005E}, so that every "^{" of its output starts an escape
// (a backslash is a directory separator in file paths, hence not the escape character).
std::u16string EscapeControls(std::u16string_view Text);

// The reverse: ^{H}, ^{HH}, ^{HHH} or ^{HHHH} (hexadecimal, either case) is that code
// unit; a '^' not followed by '{' is itself. A "^{" that starts no such escape fails,
// with its index in BadIndex.
bool UnescapeControls(std::u16string_view Text, std::u16string& Out, size_t& BadIndex);

// The batch protocol's escaped text: UTF-8 in which \\ is a backslash, \t, \n and \r
// are U+0009, U+000A and U+000D, and \uXXXX (four hex digits) is any UCS-2 code unit.
// Any other backslash sequence, malformed UTF-8 and a character above U+FFFF fail.
bool Unescape(std::string_view Text, std::u16string& Out, std::string& Error);

// The reverse: backslash, tab, LF and CR as above; \uXXXX (lower case) for every other
// code unit below U+0020, for U+007F and for every surrogate code unit; the rest UTF-8.
std::string Escape(std::u16string_view Text);
void AppendEscaped(std::string& Out, std::u16string_view Text);

}  // namespace devpath
