// Whether a node's text carries what was written: each parameter as the user wrote it,
// compared with the same parameter of the text the built node reads back as.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace devpath {

// Whether the node's parser builds, from the parameter text Params, the very node that
// the written parameters gave.
using SameNodeFrom = std::function<bool(std::u16string_view Params)>;

// Written and ReadBack are parameter texts (between a node's parentheses), cut at every
// ',' as the parsers cut them. Changes of representation pass: case, 0x or not,
// decimal for hexadecimal, leading zeros, blanks around a number, an IPv4 or IPv6
// address written another way (a compressed IPv6 address), a number where the text
// reads back as a word (Ata(0,0,0) for Primary and Master), a parameter left empty or
// left out. Appends one note per parameter that does not carry what was written: it
// does not convert, its number does not fit the field, it is cut, or it is ignored.
// A number that reads back as a word says nothing by its text, so SameNode is asked
// whether the field reads the number at all and holds all of its bits.
void CompareParameters(std::u16string_view Written, std::u16string_view ReadBack, const SameNodeFrom& SameNode,
                       std::vector<std::string>& Notes);

// For a node that reads back under another keyword, NodeText: each number among the
// first 16 Written parameters gets a note when SameNode shows that its field does not
// read it or does not hold all of its bits.
void CheckNumbers(std::u16string_view Written, std::u16string_view NodeText, const SameNodeFrom& SameNode,
                  std::vector<std::string>& Notes);

}  // namespace devpath
