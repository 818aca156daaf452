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
// false with a one-line message in Error and leaves Out unspecified.
bool Utf8ToUcs2(std::string_view Text, Supplementary Policy, std::u16string& Out, std::string& Error);

// UCS-2 to UTF-8 for display: a high surrogate followed by a low one is the character
// they encode; a lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
std::string Ucs2ToUtf8(std::u16string_view Text);

// Lower-case hexadecimal, two digits a byte, no separators.
std::string HexOf(const uint8_t* Data, size_t Size);
inline std::string HexOf(const Bytes& Data) { return HexOf(Data.data(), Data.size()); }

// Hexadecimal digits (either case), two per byte. With AllowBlanks, blanks (space, tab,
// CR, LF) may stand between bytes, never inside one. Fails on an odd digit count or any
// other character, with a message naming its position.
bool ParseHexText(std::string_view Text, bool AllowBlanks, Bytes& Out, std::string& Error);

// The batch protocol's escaped text: UTF-8 in which \\ is a backslash, \t, \n and \r
// are U+0009, U+000A and U+000D, and \uXXXX (four hex digits) is any UCS-2 code unit.
// Any other backslash sequence, malformed UTF-8 and a character above U+FFFF fail.
bool Unescape(std::string_view Text, std::u16string& Out, std::string& Error);

// The reverse: backslash, tab, LF and CR as above; \uXXXX (lower case) for every other
// code unit below U+0020, for U+007F and for every surrogate code unit; the rest UTF-8.
std::string Escape(std::u16string_view Text);
void AppendEscaped(std::string& Out, std::u16string_view Text);

}  // namespace devpath
