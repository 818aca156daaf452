/*
 * Turns load option bytes into fields and path texts, and fields or path texts back into bytes.
 * Decoding first cuts the device path list into single paths by walking the node headers, and only
 * then has DecodePath turn each piece into text, so damage to the structure is found before any
 * text is made. Encoding goes the other way: MakeLoadOption converts the texts and hands the
 * result to EncodeLoadOption, which lays out the bytes. ShowLoadOption sits on top of the decoder
 * and settles whether a file's first four bytes are a variable's attributes word or already part
 * of the option.
 */
#include "tools/devpath/LoadOption.h"

#include "tools/devpath/PathText.h"
#include "tools/devpath/VariableStore.h"

namespace devpath {
namespace {

// The word that a variable file puts before the option. It is separate from the option's own
// Attributes, which FixedSize counts.
constexpr size_t AttributesSize = VariableAttributesSize;
constexpr size_t FixedSize = 6;  // Attributes and FilePathListLength
constexpr size_t NodeHeaderSize = 4;
constexpr size_t MaxPathListLength = 0xFFFF;
constexpr uint8_t EndType = 0x7F;
constexpr uint8_t EndEntireSubType = 0xFF;
constexpr uint8_t LegacyEndType = 0xFF;

// Appends the low 16 bits of Value, low byte first, and drops the higher bits. Callers with a
// wider value have to split it or check its range beforehand.
void Put16(Bytes& Out, uint32_t Value) {
  Out.push_back(static_cast<uint8_t>(Value));
  Out.push_back(static_cast<uint8_t>(Value >> 8));
}

std::string Hex2(uint8_t Value) { return "0x" + HexOf(&Value, 1); }

}  // namespace

// Works in three passes: the fixed fields and description, the walk that cuts the list into paths,
// then the conversion to text. An error in the first pass returns at once; damage found in the
// walk still lets the third pass run, so that the readable paths get their text.
DecodedLoadOption DecodeLoadOption(const uint8_t* Data, size_t Size, bool DisplayOnly, bool AllowShortcuts) {
  DecodedLoadOption Result;
  LoadOption& Option = Result.Option;
  if (Size < FixedSize) {
    Result.Error = "truncated: " + Counted(Size, "byte", "bytes") +
                   ", a load option needs at least 6 (Attributes and FilePathListLength)";
    return Result;
  }
  Option.Attributes = Read32(Data);
  // Set before the description is read, so that the later early returns still tell the caller that
  // Attributes is valid.
  Result.HeaderRead = true;
  const size_t ListLength = Read16(Data + 4);
  size_t Offset = FixedSize;
  bool Terminated = false;
  // Offset never exceeds Size here, so the subtraction cannot wrap. A single odd byte at the end
  // is not read as a unit and leaves the description unterminated.
  while (Size - Offset >= 2) {
    const char16_t Unit = Read16(Data + Offset);
    Offset += 2;
    if (Unit == 0) {
      Terminated = true;
      break;
    }
    Option.Description.push_back(Unit);
  }
  if (!Terminated) {
    Result.Error =
        "the description has no NUL: the option ends at byte " + std::to_string(Size) + " inside it (from offset 6)";
    return Result;
  }
  const size_t ListStart = Offset;
  const size_t Left = Size - ListStart;
  if (ListLength == 0) {
    Result.Error = "FilePathListLength is 0: the option has no device path";
    return Result;
  }
  // Example: with Size 30 and the description "AB", the list starts at 6 + 6 = 12 and 18 bytes are
  // left, so a FilePathListLength of 20 is refused. Past this check, every offset up to ListEnd
  // lies inside Data.
  if (ListLength > Left) {
    Result.Error = "FilePathListLength " + std::to_string(ListLength) +
                   " runs past the end of the option: the device path list starts at offset " +
                   std::to_string(ListStart) + " and only " + Counted(Left, "byte follows", "bytes follow");
    return Result;
  }
  const size_t ListEnd = ListStart + ListLength;
  // Taken before the walk, because its place depends only on FilePathListLength; a damaged path
  // therefore does not lose it.
  Option.OptionalData.assign(Data + ListEnd, Data + Size);
  // A damaged path: the paths before it are kept, and it runs to the end of the list
  // (where it would end is unknown); its text is what can be read of it.
  size_t PathStart = ListStart;
  // The path is appended before the message is built, so Paths.size() is already its number
  // counted from 1. It must run at most once per option, which the breaks and the Damaged tests
  // ensure.
  auto Damaged = [&](std::string Message) {
    Option.Paths.emplace_back(Data + PathStart, Data + ListEnd);
    Result.Error = "device path " + std::to_string(Option.Paths.size()) + ": " + std::move(Message);
    Result.Damaged = true;
  };
  for (Offset = ListStart; Offset < ListEnd && !Result.Damaged;) {
    const std::string Where = "node at offset " + std::to_string(Offset);
    const size_t Room = ListEnd - Offset;
    if (Room < NodeHeaderSize) {
      Damaged(Where + ": only " + std::to_string(Room) + (Room == 1 ? " byte" : " bytes") +
              " of the device path list " + (Room == 1 ? "is" : "are") + " left, a node header needs 4");
      break;
    }
    const uint8_t Type = Data[Offset];
    const uint8_t SubType = Data[Offset + 1];
    const size_t Length = Read16(Data + Offset + 2);
    const std::string Kind = " (type " + Hex2(Type) + ", sub-type " + Hex2(SubType) + ")";
    // A Length of at least 4 also guarantees that the walk moves forward; a Length of 0 would
    // otherwise loop forever.
    if (Length < NodeHeaderSize) {
      Damaged(Where + Kind + ": Length " + std::to_string(Length) + " is below 4");
      break;
    }
    if (Length > Room) {
      Damaged(Where + Kind + ": Length " + std::to_string(Length) + " runs past the end of the device path list (" +
              Counted(Room, "byte", "bytes") + " left of FilePathListLength " +
              std::to_string(ListLength) + ")");
      break;
    }
    // The end node, or that of early EFI (type 0xFF), which DecodePath reads with a warning.
    if ((Type == EndType || Type == LegacyEndType) && SubType == EndEntireSubType) {
      if (Length != NodeHeaderSize) {
        Damaged(Where + ": the end node has Length " + std::to_string(Length) + ", not 4");
        break;
      }
      // The stored path includes its end node, and the next one starts right behind it. A list of
      // 8 bytes holding two bare end nodes thus gives two paths of 4 bytes each.
      Option.Paths.emplace_back(Data + PathStart, Data + Offset + Length);
      PathStart = Offset + Length;
    }
    Offset += Length;
  }
  // Reached when the nodes fill the list exactly but the last one is not an end node. After a
  // proper end node PathStart equals ListEnd.
  if (!Result.Damaged && PathStart != ListEnd) {
    Damaged("the device path list ends without an end node (the path starts at offset " +
            std::to_string(PathStart) + ", the list ends at " + std::to_string(ListEnd) + ")");
  }
  // Adding up the path sizes gives true offsets because the paths lie in the list without gaps.
  size_t PathOffset = ListStart;  // messages count from the option's start
  for (size_t Index = 0; Index < Option.Paths.size(); ++Index) {
    const DecodeResult Path = DecodePath(Option.Paths[Index], DisplayOnly, AllowShortcuts, PathOffset);
    PathOffset += Option.Paths[Index].size();
    const std::string Which = "device path " + std::to_string(Index + 1) + ": ";
    for (const std::string& Warning : Path.Warnings) Result.Warnings.push_back(Which + Warning);
    // Keeps the first error: damage from the walk, or from an earlier path, is not overwritten by
    // a later failure.
    if (!Path.Ok && !Result.Damaged) {  // the walk above checked the structure; kept for any further rule
      Result.Error = Which + Path.Error;
      Result.Damaged = true;
    }
    Result.PathTexts.push_back(Path.Text);
  }
  if (Result.Damaged) return Result;
  Result.Ok = true;
  return Result;
}

// Both checks come before Out is cleared, so a refused option leaves Out as it was. The length
// check also makes the narrowing to 16 bits lossless, and a NUL inside the description would end
// it early when read back, shifting everything after it.
bool EncodeLoadOption(const LoadOption& Option, Bytes& Out, std::string& Error) {
  size_t ListLength = 0;
  for (const Bytes& Path : Option.Paths) ListLength += Path.size();
  if (ListLength > MaxPathListLength) {
    Error = "the device path list of " + std::to_string(ListLength) +
            " bytes does not fit FilePathListLength (at most 65535)";
    return false;
  }
  if (Option.Description.find(u'\0') != std::u16string::npos) {
    Error = "the description holds a NUL";
    return false;
  }
  Out.clear();
  // Low half first, then high half, which gives the little-endian word: 0x00000001 becomes 01 00
  // 00 00.
  Put16(Out, Option.Attributes);
  Put16(Out, Option.Attributes >> 16);
  Put16(Out, static_cast<uint32_t>(ListLength));
  for (const char16_t Unit : Option.Description) Put16(Out, Unit);
  Put16(Out, 0);
  for (const Bytes& Path : Option.Paths) Out.insert(Out.end(), Path.begin(), Path.end());
  Out.insert(Out.end(), Option.OptionalData.begin(), Option.OptionalData.end());
  return true;
}

bool MakeLoadOption(std::u16string_view Description, const std::vector<std::u16string>& PathTexts,
                    const Bytes& OptionalData, bool Active, Bytes& Out, std::string& Error) {
  // An option without paths would get a FilePathListLength of 0, which DecodeLoadOption refuses.
  if (PathTexts.empty()) {
    Error = "a load option needs at least one device path";
    return false;
  }
  LoadOption Option;
  Option.Attributes = Active ? LoadOptionActive : 0;
  Option.Description = Description;
  Option.OptionalData = OptionalData;
  for (size_t Index = 0; Index < PathTexts.size(); ++Index) {
    EncodeResult Path = EncodePath(PathTexts[Index]);
    if (!Path.Ok) {
      Error = "path " + std::to_string(Index + 1) + ": " + Path.Error;
      return false;
    }
    Option.Paths.push_back(std::move(Path.Path));
  }
  return EncodeLoadOption(Option, Out, Error);
}

std::optional<std::u16string> OptionalDataText(const Bytes& Data) {
  if (Data.size() < 2 || Data.size() % 2 != 0) return std::nullopt;
  std::u16string Text;
  for (size_t Offset = 0; Offset < Data.size(); Offset += 2) {
    const char16_t Unit = Read16(Data.data() + Offset);
    // A NUL is accepted only as the last unit and after some text: 41 00 00 00 gives "A", while 00
    // 00 alone falls through to the range check and counts as binary.
    if (Unit == 0 && Offset + 2 == Data.size() && !Text.empty()) break;
    if (Unit < 0x20 || Unit > 0x7E) return std::nullopt;
    Text.push_back(Unit);
  }
  return Text;
}

ShownLoadOption ShowLoadOption(const Bytes& File, std::string_view FileName, PrefixMode Mode, bool DisplayOnly,
                               bool AllowShortcuts) {
  ShownLoadOption Shown;
  // Reads the file with the prefix taken as given, without trying the other reading. Offsets in
  // the decoder's messages then count from the option, so offset 0 is byte 4 of the file.
  auto WithPrefix = [&](std::string Reason) {
    Shown.HasPrefix = true;
    Shown.PrefixReason = std::move(Reason);
    if (File.size() < AttributesSize) {
      Shown.Decoded.Error = "the file holds " + Counted(File.size(), "byte", "bytes") +
                            ", fewer than the 4-byte attributes word of a variable";
      return;
    }
    Shown.VariableAttributes = Read32(File.data());
    Shown.Decoded =
        DecodeLoadOption(File.data() + AttributesSize, File.size() - AttributesSize, DisplayOnly, AllowShortcuts);
  };
  // Without a slash, find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is
  // kept.
  const std::string_view BaseName = FileName.substr(FileName.find_last_of('/') + 1);
  if (Mode == PrefixMode::Present) {
    WithPrefix("asked for");
    return Shown;
  }
  if (Mode == PrefixMode::Detect && IsEfivarfsName(BaseName)) {
    WithPrefix("the file is named like an efivarfs variable");
    return Shown;
  }
  Shown.Decoded = DecodeLoadOption(File, DisplayOnly, AllowShortcuts);
  Shown.PrefixReason = Mode == PrefixMode::Absent ? "asked for" : "the file reads as a load option from its first byte";
  // The size test protects the subtraction below from wrapping on files shorter than the
  // attributes word.
  if (Shown.Decoded.Ok || Mode == PrefixMode::Absent || File.size() < AttributesSize) return Shown;
  DecodedLoadOption After =
      DecodeLoadOption(File.data() + AttributesSize, File.size() - AttributesSize, DisplayOnly, AllowShortcuts);
  // Only a fully valid second reading replaces the first; one that is merely Damaged is dropped,
  // and the first reading stays with its error.
  if (After.Ok) {
    Shown.Decoded = std::move(After);
    Shown.HasPrefix = true;
    Shown.VariableAttributes = Read32(File.data());
    Shown.PrefixReason = "the bytes after the first word read as a load option";
  } else {
    Shown.PrefixReason = "neither the whole file nor the bytes after a first word read as a load option";
    Shown.Decoded.Error += " (nor after a 4-byte attributes word)";
  }
  return Shown;
}

}  // namespace devpath
