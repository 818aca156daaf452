// Load options in both directions: the bytes `boot make` builds, every way a load
// option can be cut short or be inconsistent, optional data read as text, and how
// `boot show` decides on the attributes prefix.
#include <algorithm>
#include <memory>
#include <optional>

#include "ToolTestSupport.h"
#include "tools/devpath/LoadOption.h"
#include "tools/devpath/VariableStore.h"

namespace devpath_test {
namespace {

using devpath::DecodedLoadOption;
using devpath::PrefixMode;

class LoadOptionTest : public PoolTest {};

Bytes Make(const std::string& Description, const std::vector<std::string>& Paths, const std::string& OptionalHex,
           bool Active) {
  std::vector<std::u16string> Texts;
  for (const std::string& Path : Paths) Texts.push_back(Ucs2(Path));
  Bytes Out;
  std::string Error;
  EXPECT_TRUE(devpath::MakeLoadOption(Ucs2(Description), Texts, Hex(OptionalHex), Active, Out, Error)) << Error;
  return Out;
}

TEST_F(LoadOptionTest, MakeBuildsTheLoadOptionLayout) {
  struct Row {
    std::string Description;
    std::vector<std::string> Paths;
    std::string OptionalHex;
    bool Active;
    std::string Bytes;
  };
  const Row Rows[] = {
      // Attributes, FilePathListLength, "A" NUL, the path, no optional data.
      {"A", {"Pci(0x1F,0x2)"}, "", true, "01000000 0a00 4100 0000 01010600021f 7fff0400"},
      {"", {"Pci(0x1F,0x2)"}, "", false, "00000000 0a00 0000 01010600021f 7fff0400"},
      // Two paths in the list, each with its end node; the optional data follows the list.
      {"ab",
       {"Pci(0x1F,0x2)", "Pci(0x0,0x0)"},
       "dead beef",
       true,
       "01000000 1400 6100 6200 0000 01010600021f 7fff0400 010106000000 7fff0400 deadbeef"},
      // Two instances in one path: an end-of-instance node between them.
      {"x",
       {"Pci(0x1F,0x2),Pci(0x0,0x0)"},
       "",
       true,
       "01000000 1400 7800 0000 01010600021f 7f010400 010106000000 7fff0400"},
      // Description outside ASCII: UCS-2 code units, little-endian.
      {"\xc3\xa9\xe4\xb8\xad", {"Pci(0x1F,0x2)"}, "", true, "01000000 0a00 e900 2d4e 0000 01010600021f 7fff0400"},
  };
  for (const Row& Test : Rows) {
    const Bytes Built = Make(Test.Description, Test.Paths, Test.OptionalHex, Test.Active);
    EXPECT_EQ(devpath::HexOf(Built), devpath::HexOf(Hex(Test.Bytes))) << Test.Description;

    // And back: every field as it went in.
    const DecodedLoadOption Decoded = devpath::DecodeLoadOption(Built, false, true);
    ASSERT_TRUE(Decoded.Ok) << Decoded.Error;
    EXPECT_EQ(Decoded.Option.Attributes, Test.Active ? 1u : 0u);
    EXPECT_EQ(Utf8(Decoded.Option.Description), Test.Description);
    ASSERT_EQ(Decoded.PathTexts.size(), Test.Paths.size());
    for (size_t Index = 0; Index < Test.Paths.size(); ++Index) {
      EXPECT_EQ(Utf8(Decoded.PathTexts[Index]), Test.Paths[Index]);
    }
    EXPECT_EQ(Decoded.Option.OptionalData, Hex(Test.OptionalHex));
  }
}

TEST_F(LoadOptionTest, BrokenLoadOptionsAreReportedWithTheirOffset) {
  const std::pair<std::string, std::string> Rows[] = {
      {"", "truncated: 0 bytes, a load option needs at least 6"},
      {"01000000 0a", "truncated: 5 bytes"},
      // The description runs to the end: with an odd byte left over, and without.
      {"01000000 0400 4100 42", "the description has no NUL: the option ends at byte 9"},
      {"01000000 0400 4100 4200", "the description has no NUL: the option ends at byte 10"},
      {"01000000 0000 4100 0000", "FilePathListLength is 0: the option has no device path"},
      {"01000000 0800 0000 7fff0400",
       "FilePathListLength 8 runs past the end of the option: the device path list starts at offset 8 and only 4 "
       "bytes follow"},
  };
  for (const auto& [Input, Message] : Rows) {
    const DecodedLoadOption Decoded = devpath::DecodeLoadOption(Hex(Input), false, true);
    EXPECT_FALSE(Decoded.Damaged) << Input;
    EXPECT_EQ(Decoded.Error.rfind(Message, 0), 0u) << Input << "\n" << Decoded.Error;
  }
}

// A damaged device path leaves the other fields readable: the entry keeps its
// attributes, description, the paths before the damaged one and its optional data, and
// the damaged path is written up to the damage.
TEST_F(LoadOptionTest, ADamagedPathKeepsTheOtherFields) {
  const struct {
    const char* Hex;
    std::vector<std::string> Paths;
    const char* OptionalData;
    const char* Error;
  } Rows[] = {
      // A node that fits the data but not the list must not read into the optional data.
      {"01000000 0800 4100 0000 01010a00021f7fff 0400", {"^{damaged}"}, "0400",
       "device path 1: node at offset 10 (type 0x01, sub-type 0x01): Length 10 runs past the end of the device path "
       "list (8 bytes left of FilePathListLength 8)"},
      {"01000000 0600 4100 0000 7fff0400 0000", {"", "^{damaged}"}, "",
       "device path 2: node at offset 14: only 2 bytes of the device path list are left, a node header needs 4"},
      {"01000000 0500 4100 0000 7fff0400 00 ab", {"", "^{damaged}"}, "ab",
       "device path 2: node at offset 14: only 1 byte of the device path list is left, a node header needs 4"},
      {"01000000 0400 4100 0000 01010200", {"^{damaged}"}, "",
       "device path 1: node at offset 10 (type 0x01, sub-type 0x01): Length 2 is below 4"},
      {"01000000 1000 4100 0000 02010c00d041030a00000000 01010000 7100", {"PciRoot(0x0)/^{damaged}"}, "7100",
       "device path 1: node at offset 22 (type 0x01, sub-type 0x01): Length 0 is below 4"},
      {"01000000 0600 4100 0000 7fff06000000", {"^{damaged}"}, "",
       "device path 1: node at offset 10: the end node has Length 6, not 4"},
      {"01000000 0600 4100 0000 01010600021f", {"Pci(0x1F,0x2)/^{damaged}"}, "",
       "device path 1: the device path list ends without an end node (the path starts at offset 10, the list ends "
       "at 16)"},
      {"01000000 0a00 4100 0000 7fff0400 01010600021f 0102", {"", "Pci(0x1F,0x2)/^{damaged}"}, "0102",
       "device path 2: the device path list ends without an end node (the path starts at offset 14, the list ends "
       "at 20)"},
  };
  for (const auto& Row : Rows) {
    const DecodedLoadOption Decoded = devpath::DecodeLoadOption(Hex(Row.Hex), false, true);
    EXPECT_FALSE(Decoded.Ok) << Row.Hex;
    EXPECT_TRUE(Decoded.Damaged) << Row.Hex;
    EXPECT_EQ(Decoded.Error, Row.Error) << Row.Hex;
    EXPECT_EQ(Decoded.Option.Attributes, 1u) << Row.Hex;
    EXPECT_EQ(Utf8(Decoded.Option.Description), "A") << Row.Hex;
    std::vector<std::string> Paths;
    for (const std::u16string& Path : Decoded.PathTexts) Paths.push_back(Utf8(Path));
    EXPECT_EQ(Paths, Row.Paths) << Row.Hex;
    EXPECT_EQ(devpath::HexOf(Decoded.Option.OptionalData), Row.OptionalData) << Row.Hex;
  }
}

TEST_F(LoadOptionTest, TheLegacyEndNodeEndsAPathWithAWarning) {
  const DecodedLoadOption Decoded =
      devpath::DecodeLoadOption(Hex("01000000 0e00 4100 0000 01010600021f ffff0400 7fff0400 7100"), false, true);
  ASSERT_TRUE(Decoded.Ok) << Decoded.Error;
  ASSERT_EQ(Decoded.PathTexts.size(), 2u);
  EXPECT_EQ(Utf8(Decoded.PathTexts[0]), "Pci(0x1F,0x2)");
  EXPECT_EQ(Decoded.Warnings,
            std::vector<std::string>{"device path 1: node at offset 16: type 0xFF is the end node of early EFI, read as "
                                     "type 0x7F (end of the path)"});
}

TEST_F(LoadOptionTest, ListElementsAndOptionalDataAreCutAtTheirBounds) {
  // An empty path (end node only) is a path; bytes after the list are optional data
  // even when they look like nodes.
  const DecodedLoadOption Decoded =
      devpath::DecodeLoadOption(Hex("09010000 0e00 0000 7fff0400 01010600021f 7fff0400 7fff0400"), false, true);
  ASSERT_TRUE(Decoded.Ok) << Decoded.Error;
  EXPECT_EQ(Decoded.Option.Attributes, 0x109u);
  ASSERT_EQ(Decoded.PathTexts.size(), 2u);
  EXPECT_EQ(Utf8(Decoded.PathTexts[0]), "");
  EXPECT_EQ(Utf8(Decoded.PathTexts[1]), "Pci(0x1F,0x2)");
  EXPECT_EQ(devpath::HexOf(Decoded.Option.OptionalData), "7fff0400");
}

TEST_F(LoadOptionTest, EveryCutOfAnOptionIsReadWithinItsBytes) {
  // Cut before the end of the list the option is refused; cut in the optional data it
  // is read with what is left. Each cut lies in an exactly sized heap block, so a read
  // past it shows under the sanitizers.
  const Bytes Whole = Make("Disk", {"PciRoot(0x0)/Pci(0x1F,0x2)", "\\x.efi"}, "5c00 4500 4600", true);
  const size_t ListEnd = Whole.size() - 6;
  for (size_t Size = 0; Size <= Whole.size(); ++Size) {
    std::unique_ptr<uint8_t[]> Cut(new uint8_t[Size]);
    std::copy(Whole.begin(), Whole.begin() + static_cast<std::ptrdiff_t>(Size), Cut.get());
    const DecodedLoadOption Decoded = devpath::DecodeLoadOption(Cut.get(), Size, false, true);
    EXPECT_EQ(Decoded.Ok, Size >= ListEnd) << Size << ": " << Decoded.Error;
    if (Decoded.Ok) {
      EXPECT_EQ(Decoded.Option.OptionalData.size(), Size - ListEnd);
      ASSERT_EQ(Decoded.PathTexts.size(), 2u);
      EXPECT_EQ(Utf8(Decoded.PathTexts[1]), "\\x.efi");
    } else {
      EXPECT_FALSE(Decoded.Error.empty());
    }
  }
}

TEST_F(LoadOptionTest, MakeRefusesWhatALoadOptionCannotHold) {
  Bytes Out;
  std::string Error;
  EXPECT_FALSE(devpath::MakeLoadOption(u"x", {}, {}, true, Out, Error));
  EXPECT_EQ(Error, "a load option needs at least one device path");
  EXPECT_FALSE(devpath::MakeLoadOption(u"x", {u"Pci(0x1F,0x2)", u"Nope(1)"}, {}, true, Out, Error));
  EXPECT_EQ(Error.rfind("path 2: unknown keyword \"Nope\"", 0), 0u) << Error;
  EXPECT_FALSE(devpath::MakeLoadOption(std::u16string(u"a\0b", 3), {u"Pci(0x1F,0x2)"}, {}, true, Out, Error));
  EXPECT_EQ(Error, "the description holds a NUL");

  // Two file path nodes of 32,000 characters each: 128,020 bytes with their end nodes,
  // past the 16-bit length.
  const std::u16string Long(32000, u'a');
  EXPECT_FALSE(devpath::MakeLoadOption(u"x", {Long, Long}, {}, true, Out, Error));
  EXPECT_EQ(Error, "the device path list of 128020 bytes does not fit FilePathListLength (at most 65535)");
  // One of them fits.
  EXPECT_TRUE(devpath::MakeLoadOption(u"x", {Long}, {}, true, Out, Error)) << Error;
}

TEST_F(LoadOptionTest, OptionalDataIsTextOnlyWhenItIsPrintableUcs2) {
  const std::pair<std::string, std::optional<std::string>> Rows[] = {
      {"", std::nullopt},
      {"41", std::nullopt},  // odd
      {"4100", "A"},
      {"41004200 0000", "AB"},  // one NUL ending it
      {"0000", std::nullopt},   // nothing but the NUL
      {"4100 0000 0000", std::nullopt},
      {"4100 0000 4200", std::nullopt},  // a NUL inside
      {"41000a00", std::nullopt},        // a control character
      {"4100 0001", std::nullopt},       // beyond ASCII
      {"5c0045004600490020002d0078", std::nullopt},
      {"5c00450046004900 20002d007800", "\\EFI -x"},
      {"57494e444f575300 01000000 8800 0000", std::nullopt},  // 8-bit text and binary
  };
  for (const auto& [Input, Text] : Rows) {
    const std::optional<std::u16string> Got = devpath::OptionalDataText(Hex(Input));
    EXPECT_EQ(Got.has_value(), Text.has_value()) << Input;
    if (Got && Text) EXPECT_EQ(Utf8(*Got), *Text) << Input;
  }
}

TEST_F(LoadOptionTest, EfivarfsNames) {
  EXPECT_TRUE(devpath::IsEfivarfsName("Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8c"));
  EXPECT_TRUE(devpath::IsEfivarfsName("X-8BE4DF61-93CA-11D2-AA0D-00E098032B8C"));
  EXPECT_FALSE(devpath::IsEfivarfsName("-8be4df61-93ca-11d2-aa0d-00e098032b8c"));
  EXPECT_FALSE(devpath::IsEfivarfsName("Boot0001.8be4df61-93ca-11d2-aa0d-00e098032b8c"));
  EXPECT_FALSE(devpath::IsEfivarfsName("Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8"));
  EXPECT_FALSE(devpath::IsEfivarfsName("Boot0001-8be4df61x93ca-11d2-aa0d-00e098032b8c"));
  EXPECT_FALSE(devpath::IsEfivarfsName("Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8g"));
  EXPECT_FALSE(devpath::IsEfivarfsName("boot.opt"));
}

TEST_F(LoadOptionTest, ShowDetectsTheAttributesPrefix) {
  const std::string VariableName = "dir/Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8c";
  const Bytes Word = Hex("07000000");
  for (const bool Active : {true, false}) {
    const Bytes Plain = Make("Disk", {"Pci(0x1F,0x2)"}, "0102", Active);
    Bytes Prefixed = Word;
    Prefixed.insert(Prefixed.end(), Plain.begin(), Plain.end());
    struct Row {
      const Bytes* File;
      std::string Name;
      PrefixMode Mode;
      bool Ok;
      bool HasPrefix;
    };
    const Row Rows[] = {
        {&Plain, "disk.opt", PrefixMode::Detect, true, false},
        {&Prefixed, "disk.opt", PrefixMode::Detect, true,
         true},  // the plain reading fails, the one after the word holds
        {&Prefixed, VariableName, PrefixMode::Detect, true, true},
        {&Plain, VariableName, PrefixMode::Detect, false, true},  // the name decides
        {&Plain, VariableName, PrefixMode::Absent, true, false},
        {&Prefixed, "disk.opt", PrefixMode::Present, true, true},
        {&Prefixed, "disk.opt", PrefixMode::Absent, false, false},
        {&Plain, "disk.opt", PrefixMode::Present, false, true},
    };
    for (const Row& Test : Rows) {
      const devpath::ShownLoadOption Shown = devpath::ShowLoadOption(*Test.File, Test.Name, Test.Mode, false, true);
      const std::string Where = Test.Name + (Test.File == &Plain ? " plain" : " prefixed") + " mode " +
                                std::to_string(static_cast<int>(Test.Mode)) + (Active ? " active" : " inactive");
      EXPECT_EQ(Shown.Decoded.Ok, Test.Ok) << Where << ": " << Shown.Decoded.Error;
      EXPECT_EQ(Shown.HasPrefix, Test.HasPrefix) << Where;
      if (Shown.Decoded.Ok) {
        EXPECT_EQ(Shown.Decoded.Option.Attributes, Active ? 1u : 0u) << Where;
        EXPECT_EQ(devpath::HexOf(Shown.Decoded.Option.OptionalData), "0102") << Where;
        if (Test.HasPrefix) EXPECT_EQ(Shown.VariableAttributes, 7u) << Where;
      }
    }
  }
  // Neither reading holds: the error is the plain one, saying the other was tried.
  const devpath::ShownLoadOption Broken =
      devpath::ShowLoadOption(Hex("01000000 0a00 4100"), "x.opt", PrefixMode::Detect, false, true);
  EXPECT_FALSE(Broken.Decoded.Ok);
  EXPECT_EQ(Broken.Decoded.Error,
            "the description has no NUL: the option ends at byte 8 inside it (from offset 6) (nor after a 4-byte "
            "attributes word)");
  const devpath::ShownLoadOption Short =
      devpath::ShowLoadOption(Hex("0700"), VariableName, PrefixMode::Detect, false, true);
  EXPECT_EQ(Short.Decoded.Error, "the file holds 2 bytes, fewer than the 4-byte attributes word of a variable");
}

}  // namespace
}  // namespace devpath_test
