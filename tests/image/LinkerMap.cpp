/*
 * Reads a linker map line by line, recognising each kind of line by its words, and keeps the
 * timestamp, the base and the symbol addresses. Duplicate names are accepted while parsing and
 * refused only when Rva is asked for one of them.
 */
#include "image/LinkerMap.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
// The exact length matters to the callers: 8 digits fit 32 bits and 16 fit 64, so the conversions
// that follow cannot overflow or throw.
bool IsHex(const std::string& Text, size_t Digits) {
  if (Text.size() != Digits) {
    return false;
  }
  for (char C : Text) {
    if (!std::isxdigit(static_cast<unsigned char>(C))) {
      return false;
    }
  }
  return true;
}

// "0001:00000410": section number, a colon, the offset in the section.
bool IsSectionOffset(const std::string& Text) {
  return Text.size() == 13 && Text[4] == ':' && IsHex(Text.substr(0, 4), 4) && IsHex(Text.substr(5), 8);
}

std::vector<std::string> Words(const std::string& Line) {
  std::istringstream Stream(Line);
  std::vector<std::string> Out;
  std::string Word;
  while (Stream >> Word) {
    Out.push_back(Word);
  }
  return Out;
}
}  // namespace

bool LinkerMap::Rva(const std::string& Name, uint64_t& Value, std::string& Error) const {
  auto Found = Symbols.find(Name);
  if (Found == Symbols.end()) {
    Error = "the linker map has no symbol " + Name;
    return false;
  }
  // ParseLinkerMap fills both maps together, so a name found in Symbols has a count here too.
  if (Definitions.at(Name) != 1) {
    Error = "the linker map lists " + Name + " more than once";
    return false;
  }
  if (Found->second < PreferredBase) {
    Error = "symbol " + Name + " lies below the preferred base";
    return false;
  }
  // With base 0x140000000, a symbol listed at 0x140001020 gives 0x1020.
  Value = Found->second - PreferredBase;
  return true;
}

bool ParseLinkerMap(const std::string& Text, LinkerMap& Map, std::string& Error) {
  Map = LinkerMap{};
  std::istringstream Stream(Text);
  std::string Line;
  bool HaveTimestamp = false, HaveBase = false, InSymbols = false;
  while (std::getline(Stream, Line)) {
    const std::vector<std::string> Word = Words(Line);
    if (Word.size() >= 3 && Word[0] == "Timestamp" && Word[1] == "is") {
      HaveTimestamp = IsHex(Word[2], 8);
      Map.Timestamp = HaveTimestamp ? static_cast<uint32_t>(std::stoul(Word[2], nullptr, 16)) : 0;
    } else if (Word.size() == 5 && Word[0] == "Preferred" && Word[3] == "is") {
      HaveBase = IsHex(Word[4], 16);
      Map.PreferredBase = HaveBase ? std::stoull(Word[4], nullptr, 16) : 0;
    } else if (Line.find("Publics by Value") != std::string::npos) {
      // The flag stays set to the end of the text, so rows of the same shape under later headings
      // are taken as well.
      InSymbols = true;
    } else if (InSymbols && Word.size() >= 3 && IsSectionOffset(Word[0]) && IsHex(Word[2], 16)) {
      // A repeated name keeps its last address, and the count beside it marks that address as
      // ambiguous.
      Map.Symbols[Word[1]] = std::stoull(Word[2], nullptr, 16);
      ++Map.Definitions[Word[1]];
    }
  }
  if (!HaveTimestamp || !HaveBase) {
    Error = "not a linker map: no timestamp or no preferred load address";
    return false;
  }
  if (Map.Symbols.empty()) {
    Error = "the linker map lists no symbols";
    return false;
  }
  return true;
}

bool ReadLinkerMap(const std::string& Path, LinkerMap& Map, std::string& Error) {
  std::ifstream File(Path);
  if (!File) {
    Error = "cannot open " + Path;
    return false;
  }
  std::stringstream Text;
  // An empty file leaves Text empty, and ParseLinkerMap then refuses it for lack of a timestamp.
  Text << File.rdbuf();
  return ParseLinkerMap(Text.str(), Map, Error);
}
