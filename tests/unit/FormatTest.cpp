// The format engine: every directive and flag through one table that runs in all four
// combinations of 8-bit and UCS-2 format and output, at every buffer size between guard
// bytes, and in count-only mode; then the refusals, the stop rule and the helpers.
//
// Arguments: every slot is passed as a UINT64, pointers included (one 64-bit slot each
// on x86-64), so a row's argument list reads the same for every directive.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "print/Format.h"
#include "support/Unaligned.h"
#include "tests/unit/TestSupport.h"

namespace {

using Args = std::array<UINT64, 12>;

UINT64 Ptr(const void* Pointer) { return reinterpret_cast<UINT64>(Pointer); }
// A 32-bit argument is the low half of its slot; the high half is ignored.
UINT64 I32(INT32 Value) { return static_cast<UINT32>(Value); }

// The table's formats are built at run time, so they go to the engine's C entry point as
// outside callers reach it, past the compile-time check.
UINTN Call(VOID* Buffer, UINTN Size, UINTN Flags, const VOID* Format, const Args& A) {
  return Unchecked::FormatWithFlags(Buffer, Size, Flags, Format, A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7], A[8],
                                    A[9], A[10], A[11]);
}

// Result and text together, so that one assertion checks both.
struct Output {
  UINTN Result;
  std::u16string Text;
  bool operator==(const Output&) const = default;
};
void PrintTo(const Output& Out, std::ostream* Stream) {
  *Stream << "{" << Out.Result << ", \"";
  for (char16_t Char : Out.Text) {
    if (Char >= 0x20 && Char < 0x7F) {
      *Stream << static_cast<char>(Char);
    } else {
      *Stream << "\\x" << std::hex << static_cast<unsigned>(Char) << std::dec;
    }
  }
  *Stream << "\"}";
}
Output Expect(const std::u16string& Text) { return {Text.size(), Text}; }

// A format in 8-bit or UCS-2 characters, built from an ASCII text.
struct FormatText {
  std::string Narrow;
  std::u16string Wide;
  explicit FormatText(const std::string& Text) : Narrow(Text), Wide(U16(Text)) {}
  const VOID* For(UINTN Flags) const {
    return (Flags & FMT_IN_UCS2) != 0 ? static_cast<const VOID*>(Wide.c_str()) : Narrow.c_str();
  }
};

// Writes into a buffer of Size characters between guard bytes and checks the guards,
// the terminator and that nothing follows it. Returns result and text.
constexpr UINT8 GuardByte = 0xA5;
constexpr size_t GuardBytes = 16;

Output WriteGuarded(UINTN Flags, const VOID* Format, UINTN Size, const Args& A) {
  const UINTN CharSize = (Flags & FMT_OUT_UCS2) != 0 ? 2 : 1;
  std::vector<UINT8> Area(GuardBytes + Size * CharSize + GuardBytes, GuardByte);
  UINT8* Buffer = Area.data() + GuardBytes;
  const UINTN Result = Call(Buffer, Size, Flags, Format, A);
  for (size_t Index = 0; Index < GuardBytes; ++Index) {
    EXPECT_EQ(Area[Index], GuardByte) << "wrote before buffer";
    EXPECT_EQ(Area[GuardBytes + Size * CharSize + Index], GuardByte) << "wrote beyond buffer";
  }
  Output Out{Result, {}};
  if (Result >= Size) {
    ADD_FAILURE() << "result " << Result << " does not leave room for the terminator in " << Size;
    return Out;
  }
  for (UINTN Index = 0; Index < Result; ++Index) {
    Out.Text.push_back(CharSize == 2 ? ReadUnaligned16(Buffer + 2 * Index) : Buffer[Index]);
  }
  const UINT8* Terminator = Buffer + Result * CharSize;
  for (UINTN Byte = 0; Byte < CharSize; ++Byte) EXPECT_EQ(Terminator[Byte], 0) << "not terminated";
  for (const UINT8* After = Terminator + CharSize; After < Buffer + Size * CharSize; ++After) {
    EXPECT_EQ(*After, GuardByte) << "wrote beyond terminator";
  }
  return Out;
}

constexpr UINTN Combinations[] = {0, FMT_OUT_UCS2, FMT_IN_UCS2, FMT_IN_UCS2 | FMT_OUT_UCS2};
std::string Describe(UINTN Flags) {
  return std::string((Flags & FMT_IN_UCS2) != 0 ? "UCS-2" : "8-bit") + " format into " +
         ((Flags & FMT_OUT_UCS2) != 0 ? "UCS-2" : "8-bit") + " output";
}

// Fixed arguments the table points at.
const char16_t Abcde[] = u"abcde";
const CHAR8 Hi[] = "hi";
const EFI_GUID DebugPortGuid = EFI_DEBUGPORT_PROTOCOL_GUID;
const EFI_TIME SomeTime = {2024, 3, 7, 9, 5, 59, 0, 123, -60, 1, 0};

struct Row {
  const char* Format;
  Args Arguments;
  const char* Expected;
};

// clang-format off
const Row Rows[] = {
    // x and X: upper-case digits; X pads with zeros when a width is given.
    {"%x", {255}, "FF"},
    {"0x%x", {171}, "0xAB"},
    {"%4X", {10}, "000A"},
    {"%4x", {10}, "   A"},
    {"%X", {10}, "A"},
    {"%02x", {0x123}, "123"},  // a width never cuts
    {"%02x", {0x5}, "05"},
    {"%+x", {255}, "+FF"},
    {"% x", {255}, " FF"},
    {"%,x", {0x1234567}, "1234567"},  // no commas in hexadecimal
    {"%x", {I32(-1)}, "FFFFFFFF"},
    {"%lx", {~UINT64{0}}, "FFFFFFFFFFFFFFFF"},
    {"%Lx", {0x123456789ABCDEF0}, "123456789ABCDEF0"},
    {"%x", {0xDEADBEEF00000012}, "12"},  // the high half of a 32-bit slot is ignored
    // p: always 64-bit hexadecimal; zeros fill a width; '+' and ' ' have no effect.
    {"%p", {0x1234}, "1234"},
    {"%8p", {0x1234}, "00001234"},
    {"%+ p", {0xABCDEF0123}, "ABCDEF0123"},
    {"%-8p|", {0x1234}, "1234    |"},
    // d: sign, zeros, left alignment, precision.
    {"%06d", {I32(-42)}, "-00042"},
    {"%+05d", {42}, "+0042"},
    {"%-5d|", {42}, "42   |"},
    {"% d", {42}, " 42"},
    {"%+ d", {42}, "+42"},
    {"%d", {I32(-1)}, "-1"},
    {"%d", {0xFFFFFFFF00000001}, "1"},
    {"%d", {0x80000000}, "-2147483648"},
    {"%ld", {0x8000000000000000}, "-9223372036854775808"},
    {"%ld", {0x7FFFFFFFFFFFFFFF}, "9223372036854775807"},
    {"%.5d", {42}, "00042"},
    {"%+.5d", {42}, "+00042"},
    {"%08.3d", {42}, "     042"},  // a precision turns zero padding off
    {"%-08d|", {42}, "42      |"},
    {"%.0d", {0}, ""},
    {"%5.0d", {0}, "     "},
    {"%+.0d", {0}, "+"},
    {"%d", {0}, "0"},
    {"%3d", {12345}, "12345"},
    // ',' groups decimal digits and overrides zeros and precision.
    {"%,d", {1234567}, "1,234,567"},
    {"%,d", {I32(-1234)}, "-1,234"},
    {"%,d", {123}, "123"},
    {"%,d", {1000}, "1,000"},
    {"%,d", {0}, "0"},
    {"%,.0d", {0}, "0"},
    {"%,08d", {1234}, "   1,234"},
    {"%+,d", {123456}, "+123,456"},
    {"%,ld", {0x8000000000000000}, "-9,223,372,036,854,775,808"},
    {"%,lu", {~UINT64{0}}, "18,446,744,073,709,551,615"},
    {"%-,10d|", {12345}, "12,345    |"},
    // u: never a '-'; '+' has no effect but a blank still leads.
    {"%u", {I32(-1)}, "4294967295"},
    {"%lu", {~UINT64{0}}, "18446744073709551615"},
    {"%+u", {42}, "42"},
    {"% u", {42}, " 42"},
    // '*' reads the width or precision from a UINTN argument.
    {"%*d", {5, 42}, "   42"},
    {"%.*d", {5, 42}, "00042"},
    {"%-*d|", {5, 42}, "42   |"},
    {"%*.*d", {6, 4, 42}, "  0042"},
    {"%0*x", {4, 0xA}, "000A"},
    {"%5d%5d", {1, 2}, "    1    2"},
    {"%5l5d", {42}, "   42"},  // flags may follow digits; a later width replaces an earlier one
    {"%3 -+d|", {42}, "+42|"},
    // Texts: s and S are UCS-2, a is 8-bit; the precision limits and widens.
    {"%s", {Ptr(Abcde)}, "abcde"},
    {"%S", {Ptr(Abcde)}, "abcde"},
    {"%.3s", {Ptr(Abcde)}, "abc"},
    {"%.10s", {Ptr(Abcde)}, "     abcde"},
    {"%7s", {Ptr(Abcde)}, "  abcde"},
    {"%-7s|", {Ptr(Abcde)}, "abcde  |"},
    {"%2s", {Ptr(Abcde)}, "abcde"},
    {"%.*s", {2, Ptr(Abcde)}, "ab"},
    {"%.s", {Ptr(Abcde)}, "a"},  // '.' without digits keeps the precision 1
    {"%,+5s", {Ptr(Abcde)}, "abcde"},  // sign and grouping are for numbers only
    {"%a", {Ptr(Hi)}, "hi"},
    {"%5a", {Ptr(Hi)}, "   hi"},
    {"%.1a", {Ptr(Hi)}, "h"},
    {"%05a", {Ptr(Hi)}, "   hi"},  // zeros pad numbers only
    {"%s", {0}, "<null string>"},
    {"%a", {0}, "<null string>"},
    {"%.4s", {0}, "<nul"},
    // c: the low 16 bits; the character 0 is padded to one blank.
    {"%c", {'A'}, "A"},
    {"%c", {0x10041}, "A"},
    {"%c", {0}, " "},
    {"%3c", {'A'}, "  A"},
    {"%-3c|", {'A'}, "A  |"},
    // g, t and r render through the 8-bit layouts.
    {"%g", {Ptr(&DebugPortGuid)}, "EBA4E8D2-3858-41EC-A281-2647BA9660D0"},
    {"%g", {0}, "<null guid>"},
    {"%40g|", {Ptr(&DebugPortGuid)}, "    EBA4E8D2-3858-41EC-A281-2647BA9660D0|"},
    {"%.8g", {Ptr(&DebugPortGuid)}, "EBA4E8D2"},
    {"%t", {Ptr(&SomeTime)}, "03/07/2024  09:05"},
    {"%t", {0}, "<null time>"},
    {"%r", {0x800000000000000E}, "Not Found"},
    {"%r", {0}, "Success"},
    {"%r", {2}, "Warning Delete Failure"},
    {"%r", {0x8000000000000022}, "00000022"},
    {"%r", {6}, "00000006"},
    {"%r", {0x800000000000001D}, "Reserved (29)"},
    {"%r", {0x8000000000000000}, "00000000"},  // error 0 has no name
    {"%r", {0x123456789}, "23456789"},
    {"%12r|", {0x8000000000000003}, " Unsupported|"},
    // Anything else after '%' writes itself; a format that ends in a directive.
    {"%%", {}, "%"},
    {"%i", {}, "i"},
    {"100%", {}, "100"},
    {"%5%", {}, "    %"},
    {"ab%5", {}, "ab     "},
    {"%-", {}, ""},
    {"ab%5.3", {}, "ab     "},  // the ended field has precision 0 whatever was given
    {"%-4.2", {}, "    "},
    // Line ends.
    {"\n", {}, "\r\n"},
    {"\n\r", {}, "\r\n"},
    {"\r\n", {}, "\r\n"},
    {"\r", {}, "\r"},
    {"a\rb\n\nc", {}, "a\rb\r\n\r\nc"},
    {"\n\r\r", {}, "\r\n\r"},
    {"%\n|", {}, "\r\n|"},
    {"%3\r", {}, "  \r"},
    {"%\r\n|", {}, "\r\n|"},
    {"%\n\r|", {}, "\r\n|"},
    {"%.1\n", {}, "\r"},  // a line end is a text like any other
    // Several fields, the way node formatters use them.
    {"Pci(0x%x,0x%x)", {0x1F, 0x2}, "Pci(0x1F,0x2)"},
    {"HD(%d,%s,%g,0x%lx,0x%lx)", {1, Ptr(u"GPT"), Ptr(&DebugPortGuid), 0x800, 0x100000},
     "HD(1,GPT,EBA4E8D2-3858-41EC-A281-2647BA9660D0,0x800,0x100000)"},
    {"%d.%d.%d.%d", {192, 168, 0, 1}, "192.168.0.1"},
    {"Acpi(PNP%04x,0x%x)", {0x0A03, 0}, "Acpi(PNP0A03,0x0)"},
};
// clang-format on

TEST(FormatCoreTest, TableWritesExpectedTextInEveryCombination) {
  for (const Row& R : Rows) {
    const FormatText Format(R.Format);
    const Output Expected = Expect(U16(R.Expected));
    for (UINTN Flags : Combinations) {
      SCOPED_TRACE(std::string("format \"") + R.Format + "\", " + Describe(Flags));
      EXPECT_EQ(WriteGuarded(Flags, Format.For(Flags), Expected.Text.size() + 1, R.Arguments), Expected);
      EXPECT_EQ(WriteGuarded(Flags, Format.For(Flags), 200, R.Arguments), Expected);
      EXPECT_EQ(Call(nullptr, 0, Flags | FMT_COUNT_ONLY, Format.For(Flags), R.Arguments), Expected.Text.size());
    }
  }
}

// Too small a buffer keeps the first BufferSize - 1 characters and the terminator.
TEST(FormatCoreTest, TableIsCutAtEverySmallerBufferSize) {
  for (const Row& R : Rows) {
    const FormatText Format(R.Format);
    const std::u16string Full = U16(R.Expected);
    for (UINTN Flags : Combinations) {
      for (UINTN Size = 1; Size <= Full.size(); ++Size) {
        SCOPED_TRACE(std::string("format \"") + R.Format + "\", " + Describe(Flags) + ", size " + std::to_string(Size));
        EXPECT_EQ(WriteGuarded(Flags, Format.For(Flags), Size, R.Arguments), Expect(Full.substr(0, Size - 1)));
      }
    }
  }
}

UINTN Quick(CHAR16* Buffer, UINTN Size, const CHAR16* Format, ...) {
  VA_LIST Arguments;
  VA_START(Arguments, Format);
  const UINTN Result = FormatQuick(Buffer, Size, Format, Arguments);
  VA_END(Arguments);
  return Result;
}
UINTN Quick(CHAR16* Buffer, UINTN Size, const CHAR16* Format, const Args& A) {
  return Quick(Buffer, Size, Format, A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7], A[8], A[9], A[10], A[11]);
}

// The one-pass form gives FormatCore's text wherever it takes a format, and only says
// "too long" when the text and its terminator do not fit; at every size of the table.
TEST(FormatQuickTest, TableGivesFormatCoresTextOrDeclines) {
  for (const Row& R : Rows) {
    const std::u16string Format = U16(R.Format);
    const std::u16string Full = U16(R.Expected);
    for (UINTN Size = 1; Size <= Full.size() + 2; ++Size) {
      SCOPED_TRACE(std::string("format \"") + R.Format + "\", size " + std::to_string(Size));
      std::vector<CHAR16> Out(Size + 1, 0xA5A5);
      const UINTN Result = Quick(Out.data(), Size, Format.c_str(), R.Arguments);
      if (Result == FormatNotQuick) continue;
      if (Size <= Full.size()) {
        EXPECT_EQ(Result, FormatTooLong);
        continue;
      }
      ASSERT_EQ(Result, Full.size());
      EXPECT_EQ(std::u16string(Out.data(), Result), Full);
      EXPECT_EQ(Out[Result], 0);
      EXPECT_EQ(Out[Size], 0xA5A5) << "wrote beyond the buffer";
    }
  }
}

// The formats node texts are made of take the one pass; the rest is left to FormatCore.
TEST(FormatQuickTest, NodeFormatsAreTakenAndTheRestDeclined) {
  const std::pair<const char*, Args> Taken[] = {
      {"Pci(0x%x,0x%x)", {0x1F, 2}}, {"%02x", {5}},        {"%4X", {10}},          {"%4x", {10}},
      {"%08x", {1}},                 {"%016lx", {1}},      {"%d", {7}},            {"%u", {I32(-1)}},
      {"%lu", {~UINT64{0}}},         {"%s", {Ptr(Abcde)}}, {"%a", {Ptr(Hi)}},      {"%.*s", {2, Ptr(Abcde)}},
      {"%.*a", {9, Ptr(Hi)}},        {"%g", {Ptr(&DebugPortGuid)}}, {"%c", {'A'}}, {"0x%X)", {0}},
  };
  const char* const Declined[] = {"%-4x", "%+d", "%,d", "% d", "%*d", "%.3d", "%5s", "%p", "%t",
                                  "%r",   "%%",  "%i",  "\n",  "ab%5", "%ls", "%.3s", "%0*x"};
  CHAR16 Out[64];
  for (const auto& [Format, Values] : Taken) {
    SCOPED_TRACE(Format);
    EXPECT_LT(Quick(Out, 64, U16(Format).c_str(), Values), FormatTooLong);
  }
  for (const char* Format : Declined) {
    SCOPED_TRACE(Format);
    EXPECT_EQ(Quick(Out, 64, U16(Format).c_str(), Args{3, Ptr(Abcde)}), FormatNotQuick);
  }
  // A negative number, NULL pointers and the character 0 are left to FormatCore too.
  EXPECT_EQ(Quick(Out, 64, u"%d", Args{I32(-1)}), FormatNotQuick);
  EXPECT_EQ(Quick(Out, 64, u"%s", Args{0}), FormatNotQuick);
  EXPECT_EQ(Quick(Out, 64, u"%g", Args{0}), FormatNotQuick);
  EXPECT_EQ(Quick(Out, 64, u"%c", Args{0}), FormatNotQuick);
  EXPECT_EQ(Quick(Out, 64, nullptr, Args{}), FormatNotQuick);
  EXPECT_EQ(Quick(nullptr, 64, u"a", Args{}), FormatNotQuick);
}

}  // namespace

namespace {

// 8-bit output of UCS-2 text keeps each low byte; UCS-2 output of 8-bit text gets a
// high byte of 0. Format characters follow the same rule.
TEST(FormatCoreTest, TextsChangeWidthByLowByteAndZeroHighByte) {
  const char16_t Wide[] = {0x263A, 0x0141, u'z', 0};
  const CHAR8 Narrow[] = {'\xE9', '\x80', 'z', 0};
  UINT8 Out8[8] = {};
  EXPECT_EQ(FormatWithFlags(Out8, 8, FMT_IN_UCS2, u"%s", Wide), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Out8)), "\x3A\x41z");
  char16_t Out16[8] = {};
  EXPECT_EQ(FormatWithFlags(Out16, 8, FMT_OUT_UCS2, "%a", Narrow), 3u);
  EXPECT_EQ(std::u16string(Out16), (std::u16string{0xE9, 0x80, u'z'}));
  static constexpr char16_t WideFormat[] = {0x4142, u'%', u'c', 0};
  EXPECT_EQ(FormatWithFlags(Out8, 8, FMT_IN_UCS2, WideFormat, CHAR16{0x1243}), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Out8)), "BC");
  EXPECT_EQ(FormatWithFlags(Out16, 8, FMT_IN_UCS2 | FMT_OUT_UCS2, WideFormat, CHAR16{0x1243}), 2u);
  EXPECT_EQ(std::u16string(Out16), (std::u16string{0x4142, 0x1243}));
  // A format character above 0xFF after '%' is no directive and writes itself.
  static constexpr char16_t WideDirective[] = {u'%', 0x0164, 0};
  EXPECT_EQ(FormatWithFlags(Out16, 8, FMT_IN_UCS2 | FMT_OUT_UCS2, WideDirective), 1u);
  EXPECT_EQ(Out16[0], 0x0164);
}

// Texts, GUIDs and times may sit at any byte offset inside a packed node.
TEST(FormatCoreTest, PointerArgumentsAtOddAddressesAreReadBytewise) {
  alignas(8) UINT8 Node[64] = {};
  const char16_t Text[] = u"Odd";
  std::memcpy(Node + 1, Text, sizeof(Text));
  std::memcpy(Node + 9, &DebugPortGuid, sizeof(EFI_GUID));
  std::memcpy(Node + 27, &SomeTime, sizeof(EFI_TIME));
  char16_t Out[64] = {};
  const auto* OddText = reinterpret_cast<const CHAR16*>(Node + 1);
  EXPECT_EQ(FormatWithFlags(Out, 64, FMT_IN_UCS2 | FMT_OUT_UCS2, u"%s|%g|%t", OddText,
                            reinterpret_cast<const EFI_GUID*>(Node + 9), reinterpret_cast<const EFI_TIME*>(Node + 27)),
            58u);
  EXPECT_EQ(std::u16string(Out), u"Odd|EBA4E8D2-3858-41EC-A281-2647BA9660D0|03/07/2024  09:05");
  EXPECT_EQ(FormatWithFlags(nullptr, 0, FMT_COUNT_ONLY, "%.2s", OddText), 2u);
}

TEST(FormatCoreTest, EveryStatusNameIsWrittenForItsCode) {
  const std::pair<EFI_STATUS, const char*> Names[] = {
      {0, "Success"},
      {1, "Warning Unknown Glyph"},
      {2, "Warning Delete Failure"},
      {3, "Warning Write Failure"},
      {4, "Warning Buffer Too Small"},
      {5, "Warning Stale Data"},
      {EFI_ERROR_BIT | 1, "Load Error"},
      {EFI_ERROR_BIT | 2, "Invalid Parameter"},
      {EFI_ERROR_BIT | 3, "Unsupported"},
      {EFI_ERROR_BIT | 4, "Bad Buffer Size"},
      {EFI_ERROR_BIT | 5, "Buffer Too Small"},
      {EFI_ERROR_BIT | 6, "Not Ready"},
      {EFI_ERROR_BIT | 7, "Device Error"},
      {EFI_ERROR_BIT | 8, "Write Protected"},
      {EFI_ERROR_BIT | 9, "Out of Resources"},
      {EFI_ERROR_BIT | 10, "Volume Corrupt"},
      {EFI_ERROR_BIT | 11, "Volume Full"},
      {EFI_ERROR_BIT | 12, "No Media"},
      {EFI_ERROR_BIT | 13, "Media changed"},
      {EFI_ERROR_BIT | 14, "Not Found"},
      {EFI_ERROR_BIT | 15, "Access Denied"},
      {EFI_ERROR_BIT | 16, "No Response"},
      {EFI_ERROR_BIT | 17, "No mapping"},
      {EFI_ERROR_BIT | 18, "Time out"},
      {EFI_ERROR_BIT | 19, "Not started"},
      {EFI_ERROR_BIT | 20, "Already started"},
      {EFI_ERROR_BIT | 21, "Aborted"},
      {EFI_ERROR_BIT | 22, "ICMP Error"},
      {EFI_ERROR_BIT | 23, "TFTP Error"},
      {EFI_ERROR_BIT | 24, "Protocol Error"},
      {EFI_ERROR_BIT | 25, "Incompatible Version"},
      {EFI_ERROR_BIT | 26, "Security Violation"},
      {EFI_ERROR_BIT | 27, "CRC Error"},
      {EFI_ERROR_BIT | 28, "End of Media"},
      {EFI_ERROR_BIT | 29, "Reserved (29)"},
      {EFI_ERROR_BIT | 30, "Reserved (30)"},
      {EFI_ERROR_BIT | 31, "End of File"},
      {EFI_ERROR_BIT | 32, "Invalid Language"},
      {EFI_ERROR_BIT | 33, "Compromised Data"},
  };
  static_assert(std::size(Names) == std::size(StatusNames));
  for (const auto& [Status, Name] : Names) {
    EXPECT_EQ(WriteGuarded(FMT_IN_UCS2 | FMT_OUT_UCS2, u"%r", 64, {Status}), Expect(U16(Name))) << std::hex << Status;
  }
  EXPECT_STREQ(HexDigits, "0123456789ABCDEF");
}

// Count-only mode predicts writing with unlimited room, also for fields far larger than
// any buffer: widths and precisions are counted, never looped over.
TEST(FormatCoreTest, CountOnlyCountsHugeFieldsArithmetically) {
  struct Huge {
    const char* Format;
    Args Arguments;
    UINTN Count;
  };
  const Huge Fields[] = {
      {"%*d", {1000000000, 42}, 1000000000},
      {"%-*d|", {1000000000, 42}, 1000000001},
      {"%0*x", {1000000000, 0xA}, 1000000000},
      {"%.*d", {1000000000, 42}, 1000000000},
      {"%+.*d", {999999999, 42}, 1000000000},
      {"%*s", {1000000000, Ptr(Abcde)}, 1000000000},
      {"%.*s", {1000000000, Ptr(Abcde)}, 1000000000},  // the precision widens a text
      {"%999999999c", {'A'}, 999999999},
      {"%*a%*a", {1ull << 62, Ptr(Hi), 1ull << 62, Ptr(Hi)}, 1ull << 63},
      {"%*a%*a", {~UINT64{0} - 1, Ptr(Hi), 5, Ptr(Hi)}, ~UINTN{0}},  // saturates instead of wrapping
  };
  for (const Huge& H : Fields) {
    const FormatText Format(H.Format);
    for (UINTN Flags : Combinations) {
      SCOPED_TRACE(std::string(H.Format) + ", " + Describe(Flags));
      EXPECT_EQ(Call(nullptr, 0, Flags | FMT_COUNT_ONLY, Format.For(Flags), H.Arguments), H.Count);
      // Writing the same field is bounded by the buffer.
      const Output Cut = WriteGuarded(Flags, Format.For(Flags), 9, H.Arguments);
      EXPECT_EQ(Cut.Result, 8u);
    }
  }
}

// Refused calls return 0 and write nothing, not even a terminator.
TEST(FormatCoreTest, RefusedCallsWriteNothing) {
  std::u16string LongFormat(MaxFormatCharacters + 1, u'a');
  std::string LongFormat8(MaxFormatCharacters + 1, 'a');
  const char16_t* Fmt = u"abc";
  struct Refusal {
    const char* What;
    bool WithBuffer;
    UINTN Size;
    UINTN Flags;
    const VOID* Format;
  };
  const Refusal Refusals[] = {
      {"NULL buffer when writing", false, 10, FMT_IN_UCS2 | FMT_OUT_UCS2, Fmt},
      {"NULL format when writing", true, 10, FMT_IN_UCS2 | FMT_OUT_UCS2, nullptr},
      {"NULL format when counting", false, 0, FMT_IN_UCS2 | FMT_OUT_UCS2 | FMT_COUNT_ONLY, nullptr},
      {"NULL format and size 0", true, 0, FMT_IN_UCS2 | FMT_OUT_UCS2, nullptr},
      {"size 1,000,001", true, MaxFormatCharacters + 1, FMT_IN_UCS2 | FMT_OUT_UCS2, Fmt},
      {"size 1,000,001 when counting", false, MaxFormatCharacters + 1, FMT_IN_UCS2 | FMT_COUNT_ONLY, Fmt},
      {"UCS-2 format of 1,000,001", true, 10, FMT_IN_UCS2 | FMT_OUT_UCS2, LongFormat.c_str()},
      {"8-bit format of 1,000,001", true, 10, FMT_OUT_UCS2, LongFormat8.c_str()},
      {"long format when counting", false, 0, FMT_IN_UCS2 | FMT_COUNT_ONLY, LongFormat.c_str()},
      {"size 0 when writing", true, 0, FMT_IN_UCS2 | FMT_OUT_UCS2, Fmt},
  };
  for (const Refusal& R : Refusals) {
    SCOPED_TRACE(R.What);
    std::vector<char16_t> Buffer(16, 0xA5A5);
    EXPECT_EQ(Unchecked::FormatWithFlags(R.WithBuffer ? Buffer.data() : nullptr, R.Size, R.Flags, R.Format), 0u);
    EXPECT_EQ(Buffer, std::vector<char16_t>(16, 0xA5A5));
  }
  // The limits themselves are accepted.
  LongFormat.pop_back();
  EXPECT_EQ(Unchecked::FormatWithFlags(nullptr, 0, FMT_IN_UCS2 | FMT_COUNT_ONLY, LongFormat.c_str()),
            MaxFormatCharacters);
  std::vector<char16_t> Room(MaxFormatCharacters, 0xA5A5);
  EXPECT_EQ(FormatWithFlags(Room.data(), MaxFormatCharacters, FMT_IN_UCS2 | FMT_OUT_UCS2, u"%a", "xy"), 2u);
  EXPECT_EQ(std::u16string(Room.data()), u"xy");
}

// Only FMT_OUT_UCS2, FMT_IN_UCS2 and FMT_COUNT_ONLY of the caller's flag word survive:
// every other bit is cleared at each format character, so it changes no field.
TEST(FormatCoreTest, CallerFlagBitsBeyondTheThreeAreIgnored) {
  const UINTN Stray = FMT_LEFT | FMT_PLUS | FMT_SPACE | FMT_COMMAS | FMT_64BIT | FMT_ZEROS | FMT_HEX | FMT_WIDTH |
                      FMT_ARG_UCS2 | FMT_PRECISION | FMT_REVERSED | FMT_UNSIGNED;
  const char* const Format = "%6d|%s|%c|%x";
  const Args A = {I32(-1234), Ptr(Abcde), 'Z', 0xAB};
  const FormatText Text(Format);
  for (UINTN Flags : Combinations) {
    SCOPED_TRACE(Describe(Flags));
    EXPECT_EQ(WriteGuarded(Flags | Stray, Text.For(Flags), 64, A), Expect(u" -1234|abcde|Z|AB"));
    EXPECT_EQ(Call(nullptr, 0, Flags | Stray | FMT_COUNT_ONLY, Text.For(Flags), A), 17u);
  }
}

TEST(FormatCoreTest, SizeOneWritesOnlyTheTerminator) {
  char16_t Buffer[2] = {0xA5A5, 0xA5A5};
  EXPECT_EQ(FormatWithFlags(Buffer, 1, FMT_IN_UCS2 | FMT_OUT_UCS2, u"%d", UINT32{123}), 0u);
  EXPECT_EQ(Buffer[0], 0);
  EXPECT_EQ(Buffer[1], 0xA5A5);
}

// Count-only mode writes nothing even when it is given a buffer, and counts as if the
// room were unlimited (a size of 1 does not stop it).
TEST(FormatCoreTest, CountOnlyIgnoresAGivenBuffer) {
  char16_t Buffer[4] = {0xA5A5, 0xA5A5, 0xA5A5, 0xA5A5};
  EXPECT_EQ(FormatWithFlags(Buffer, 1, FMT_IN_UCS2 | FMT_OUT_UCS2 | FMT_COUNT_ONLY, u"%d", UINT32{12345}), 5u);
  EXPECT_EQ(FormatWithFlags(Buffer, 4, FMT_IN_UCS2 | FMT_OUT_UCS2 | FMT_COUNT_ONLY, u"%d", UINT32{12345}), 5u);
  EXPECT_EQ(std::u16string(Buffer, 4), std::u16string(4, 0xA5A5));
}

// Once the output reaches the last place the engine stops at the next format
// character: a later pointer argument is never read (this one would fault).
TEST(FormatCoreTest, FullBufferStopsBeforeReadingLaterArguments) {
  const auto* Invalid = reinterpret_cast<const CHAR8*>(UINTN{1});
  const auto* InvalidGuid = reinterpret_cast<const EFI_GUID*>(UINTN{1});
  const auto* InvalidText = reinterpret_cast<const CHAR16*>(UINTN{1});
  char16_t Buffer[4] = {};
  EXPECT_EQ(FormatWithFlags(Buffer, 4, FMT_IN_UCS2 | FMT_OUT_UCS2, u"%a%a", "abc", Invalid), 3u);
  EXPECT_EQ(std::u16string(Buffer), u"abc");
  EXPECT_EQ(FormatWithFlags(Buffer, 3, FMT_IN_UCS2 | FMT_OUT_UCS2, u"abc%g%s", InvalidGuid, InvalidText), 2u);
  EXPECT_EQ(std::u16string(Buffer), u"ab");
}

TEST(FormatCoreTest, PrintToBufferTakesItsSizeInBytes) {
  char16_t Buffer[8];
  std::fill(std::begin(Buffer), std::end(Buffer), 0xA5A5);
  // 9 bytes hold 4 characters: 3 of text and the terminator.
  EXPECT_EQ(PrintToBuffer(Buffer, 9, u"PNP%04x", UINT32{0x0A03}), 3u);
  EXPECT_EQ(std::u16string(Buffer), u"PNP");
  EXPECT_EQ(Buffer[4], 0xA5A5);
  EXPECT_EQ(PrintToBuffer(Buffer, 16, u"PNP%04x", UINT32{0x0A03}), 7u);
  EXPECT_EQ(std::u16string(Buffer), u"PNP0A03");
  EXPECT_EQ(PrintToBuffer(Buffer, 1, u"x"), 0u);  // no whole character: refused
}

TEST(FormatCoreTest, AsciiLengthIsBoundedAtOneMoreThanTheLimit) {
  EXPECT_EQ(AsciiLength(nullptr), 0u);
  EXPECT_EQ(AsciiLength(""), 0u);
  EXPECT_EQ(AsciiLength("abc"), 3u);
  std::string Text(MaxFormatCharacters, 'a');
  EXPECT_EQ(AsciiLength(Text.c_str()), MaxFormatCharacters);
  // Not terminated after 1,000,001 characters: the scan stops there.
  std::vector<CHAR8> Unterminated(MaxFormatCharacters + 1, 'a');
  EXPECT_EQ(AsciiLength(Unterminated.data()), MaxFormatCharacters + 1);
}

TEST(FormatCoreTest, FillCharsWritesWholeCharactersBelowTheEnd) {
  struct Fill {
    INTN Count;
    UINTN CharSize;
    size_t EndOffset;
    std::vector<UINT8> Expected;  // the 6 bytes afterwards
    size_t Returned;              // offset of the returned position
  };
  const Fill Fills[] = {
      {3, 1, 6, {0x41, 0x41, 0x41, 0xA5, 0xA5, 0xA5}, 3},
      {9, 1, 4, {0x41, 0x41, 0x41, 0x41, 0xA5, 0xA5}, 4},  // stops at the end
      {2, 2, 6, {0x41, 0x26, 0x41, 0x26, 0xA5, 0xA5}, 4},  // low byte, then high byte
      {9, 2, 5, {0x41, 0x26, 0x41, 0x26, 0xA5, 0xA5}, 4},  // no half character before an odd end
      {0, 1, 6, {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5}, 0},
      {-5, 2, 6, {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5}, 0},
  };
  for (const Fill& F : Fills) {
    std::vector<UINT8> Area(6, 0xA5);
    UINT8* After = FillChars(Area.data(), Area.data() + F.EndOffset, F.Count, 0x2641, F.CharSize);
    EXPECT_EQ(Area, F.Expected) << F.Count << " x " << F.CharSize;
    EXPECT_EQ(After - Area.data(), static_cast<ptrdiff_t>(F.Returned));
  }
}

}  // namespace

namespace {

// %g builds its text straight from the bytes; it must equal the GUID layout rendered
// field by field, for any byte values.
TEST(FormatCoreTest, GuidTextEqualsTheGuidLayout) {
  const EFI_GUID Guids[] = {
      {},
      {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x00000001, 0x0A00, 0x00B0, {0x01, 0x10, 0x0F, 0xF0, 0x80, 0x08, 0x7F, 0xF7}},
      EFI_DEBUGPORT_PROTOCOL_GUID,
  };
  for (const EFI_GUID& G : Guids) {
    CHAR8 Layout[40] = {};
    FormatWithFlags(Layout, 40, 0, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", UINT32{G.Data1}, UINT32{G.Data2},
                    UINT32{G.Data3}, UINT32{G.Data4[0]}, UINT32{G.Data4[1]}, UINT32{G.Data4[2]}, UINT32{G.Data4[3]},
                    UINT32{G.Data4[4]}, UINT32{G.Data4[5]}, UINT32{G.Data4[6]}, UINT32{G.Data4[7]});
    ASSERT_EQ(std::strlen(Layout), 36u);
    EXPECT_EQ(WriteGuarded(FMT_IN_UCS2 | FMT_OUT_UCS2, u"%g", 64, {Ptr(&G)}), Expect(U16(Layout)));
  }
}

}  // namespace
