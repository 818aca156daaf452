// Reads the linker map written beside the image (lld-link's /map format): the link's
// timestamp, the preferred load address and every public symbol's address at that base
// ("Address  Publics by Value  Rva+Base  Lib:Object"). Tests find the routines and
// tables of the image through it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct LinkerMap {
  uint32_t Timestamp = 0;
  uint64_t PreferredBase = 0;
  std::map<std::string, uint64_t> Symbols;      // name to Rva+Base
  std::map<std::string, unsigned> Definitions;  // how many symbols of each name the map lists

  // The symbol's relative virtual address; false with Error when the map has no single
  // definition of it.
  bool Rva(const std::string& Name, uint64_t& Value, std::string& Error) const;
};

bool ParseLinkerMap(const std::string& Text, LinkerMap& Map, std::string& Error);
bool ReadLinkerMap(const std::string& Path, LinkerMap& Map, std::string& Error);
