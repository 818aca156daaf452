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

UINTN Call(VOID* Buffer, UINTN Size, UINTN Flags, const VOID* Format, const Args& A) {
  return FormatWithFlags(Buffer, Size, Flags, Format, A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7], A[8], A[9], A[10],
                         A[11]);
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
    // Line ends.
    {"\n", {}, "\r\n"},
    {"\n\r", {}, "\r\n"},
    {"\r\n", {}, "\r\n"},
    {"\r", {}, "\r"},
    {"a\rb\n\nc", {}, "a\rb\r\n\r\nc"},
    {"\n\r\r", {}, "\r\n\r"},
    {"%\n|", {}, "\r\n|"},
    {"%3\r", {}, "  \r"},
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

}  // namespace
