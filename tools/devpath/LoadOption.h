// EFI_LOAD_OPTION in both directions: bytes to fields and back, and the reading of a
// load option file that may start with a variable's attributes word.
//
// EFI_LOAD_OPTION (UEFI specification, "Load Options"), all fields packed, little-endian:
//   offset 0  UINT32 Attributes          (LOAD_OPTION_ACTIVE 0x1, ...)
//   offset 4  UINT16 FilePathListLength  (bytes of the device path list)
//   offset 6  CHAR16 Description[]       (NUL-terminated)
//   then      FilePathListLength bytes   (one or more device paths, each ending with 7f ff 04 00)
//   then      OptionalData               (to the end of the option)
// An efivarfs file holds the variable's 4-byte attributes word followed by its data.
//
// Every routine that converts paths uses the library's pool: call
// SimBootServicesInstall() once first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devpath/TextCodec.h"

namespace devpath {

inline constexpr uint32_t LoadOptionActive = 0x00000001;
inline constexpr uint32_t LoadOptionForceReconnect = 0x00000002;
inline constexpr uint32_t LoadOptionHidden = 0x00000008;
inline constexpr uint32_t LoadOptionCategoryMask = 0x00001F00;
inline constexpr uint32_t LoadOptionCategoryApp = 0x00000100;

// The size of the attributes word that starts every variable file.
inline constexpr size_t VariableAttributesSize = 4;

// Little-endian fields of variables and load options.
inline uint16_t Read16(const uint8_t* At) { return static_cast<uint16_t>(At[0] | (At[1] << 8)); }
inline uint32_t Read32(const uint8_t* At) {
  return uint32_t{At[0]} | uint32_t{At[1]} << 8 | uint32_t{At[2]} << 16 | uint32_t{At[3]} << 24;
}

// A load option cut into its fields. Paths holds each device path of the list with its
// end node; the list is their concatenation.
struct LoadOption {
  uint32_t Attributes = 0;
  std::u16string Description;
  std::vector<Bytes> Paths;
  Bytes OptionalData;
};

struct DecodedLoadOption {
  bool Ok = false;
  // Not Ok, but every field was read and only a device path is damaged: Option is whole
  // but for the paths after the damaged one, and the damaged path (the last of Paths
  // and PathTexts) runs to the end of the list, its text written up to the damage and
  // followed by DamageMarker. A path whose formatter ran out of pool memory keeps its
  // place, its text ending with DamageMarker, and the paths after it are read too.
  bool Damaged = false;
  // Not Ok: Attributes and FilePathListLength were read, and Description as far as it
  // goes (to its NUL, or to the end of the data when it has none).
  bool HeaderRead = false;
  LoadOption Option;                      // as far as it was read; complete when Ok
  std::vector<std::u16string> PathTexts;  // one per element of Option.Paths, when Ok or Damaged
  std::string Error;                      // one line, naming the offset at fault (from the option's start)
  std::vector<std::string> Warnings;      // one line each: "device path N: " and a legacy end node
};

// Cuts Data into a load option and writes each device path as text. Errors: fewer than
// the 6 bytes of Attributes and FilePathListLength, no NUL ending the description, a
// FilePathListLength of 0 or past the end of the data. Damaged (the other fields kept):
// a node header cut short, a node Length below 4 or running past the list, an end node
// that is not 4 bytes, a list that does not end with an end node. An end node of type
// 0xFF (early EFI) ends a path too, with a warning.
DecodedLoadOption DecodeLoadOption(const uint8_t* Data, size_t Size, bool DisplayOnly, bool AllowShortcuts);
inline DecodedLoadOption DecodeLoadOption(const Bytes& Data, bool DisplayOnly, bool AllowShortcuts) {
  return DecodeLoadOption(Data.data(), Data.size(), DisplayOnly, AllowShortcuts);
}

// The bytes of a load option (no attributes prefix). Fails when the device path list
// does not fit the 16-bit FilePathListLength, or the description holds a NUL.
bool EncodeLoadOption(const LoadOption& Option, Bytes& Out, std::string& Error);

// The load option that `boot make` writes: each path text encoded with EncodePath.
// Fails with a message naming the path at fault.
bool MakeLoadOption(std::u16string_view Description, const std::vector<std::u16string>& PathTexts,
                    const Bytes& OptionalData, bool Active, Bytes& Out, std::string& Error);

// The optional data as text, when it is one: an even number of bytes read as UCS-2 code
// units that are all printable ASCII (U+0020 to U+007E), optionally followed by one NUL
// ending it, and at least one such character. Anything else is binary data.
std::optional<std::u16string> OptionalDataText(const Bytes& Data);

// How `boot show` decides whether a file starts with the 4-byte attributes word.
enum class PrefixMode { Detect, Present, Absent };

struct ShownLoadOption {
  DecodedLoadOption Decoded;
  bool HasPrefix = false;
  uint32_t VariableAttributes = 0;  // the prefix word, when HasPrefix
  std::string PrefixReason;         // why HasPrefix was decided
};

// Decodes a load option file's bytes. Detect: a file named like an efivarfs variable
// has the prefix; otherwise the bytes are read as a load option first, and only when
// that fails and the bytes after a first word read as a consistent load option is the
// word taken as the prefix. When neither reading succeeds, the error is that of the
// reading without the prefix.
ShownLoadOption ShowLoadOption(const Bytes& File, std::string_view FileName, PrefixMode Mode, bool DisplayOnly,
                               bool AllowShortcuts);

}  // namespace devpath
