// The format engine on arbitrary formats, 8-bit or UCS-2, into 8-bit or UCS-2 output.
// With bit 2 of the first byte clear, the input is the format, and the argument list is
// safe for every directive: every slot points at a block that reads as an empty or
// short text in both widths, as a GUID and as a time, and as an integer it is merely
// large. With bit 2 set, the input is a list of directives that the target writes as a
// format, with each argument fitting its directive: small, negative and boundary
// integers (and widths and precisions through '*') where integers are read, the blocks
// where texts, GUIDs and times are. Count-only mode must predict exactly what writing
// with enough room produces, and a small buffer with guard bytes around it must be
// written only inside, terminated, and never past the terminator.
#include <vector>

#include "print/Format.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// 64 bytes: "ab" in 8-bit text, then zeros, so UCS-2 reads the single character 0x6261.
alignas(8) const uint8_t SafeBlock[64] = {'a', 'b'};
alignas(8) const uint8_t ZeroBlock[64] = {};

// Every '%' and '*' reads at most one slot; the format is cut where the list would
// run out, since reading past the last argument is the caller's fault, not the engine's.
constexpr size_t ArgumentSlots = 48;  // Run passes 50
void CutToArgumentSlots(uint8_t* Format, size_t Size, size_t CharSize) {
  size_t Reads = 0;
  for (size_t At = 0; At + CharSize <= Size; At += CharSize) {
    const unsigned Char = CharSize == 2 ? (Format[At] | (Format[At + 1] << 8)) : Format[At];
    if (Char == '%' || Char == '*') ++Reads;
    if (Reads > ArgumentSlots) {
      std::memset(Format + At, 0, CharSize);
      return;
    }
  }
}

// The argument slots of one run: the blocks' addresses by default.
struct Slots {
  UINTN Value[ArgumentSlots + 2];
  Slots() {
    for (size_t Index = 0; Index < ArgumentSlots + 2; ++Index) {
      Value[Index] = reinterpret_cast<UINTN>(Index % 2 == 0 ? SafeBlock : ZeroBlock);
    }
  }
};
Slots Arguments;

UINTN Run(VOID* Buffer, UINTN Size, UINTN Flags, const VOID* Format) {
  const UINTN* V = Arguments.Value;
  // The format is the fuzzer's input, so it goes to the C entry point unchecked.
  return Unchecked::FormatWithFlags(Buffer, Size, Flags, Format, V[0], V[1], V[2], V[3], V[4], V[5], V[6], V[7], V[8],
                                    V[9], V[10], V[11], V[12], V[13], V[14], V[15], V[16], V[17], V[18], V[19], V[20],
                                    V[21], V[22], V[23], V[24], V[25], V[26], V[27], V[28], V[29], V[30], V[31], V[32],
                                    V[33], V[34], V[35], V[36], V[37], V[38], V[39], V[40], V[41], V[42], V[43], V[44],
                                    V[45], V[46], V[47], V[48], V[49]);
}

// Integers that directives, widths and precisions meet at their edges.
constexpr uint64_t Boundaries[] = {
    0, 1, 2, 7, 9, 10, 15, 16, 99, 100, 255, 256, 999, 1000, 65535, 65536, 999999, 1000000, 1000001,
    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000, 0xFFFFFFFFFFFFFFFF,
    static_cast<uint64_t>(-1), static_cast<uint64_t>(-2), static_cast<uint64_t>(-9), static_cast<uint64_t>(-10),
    static_cast<uint64_t>(-100), static_cast<uint64_t>(INT32_MIN), static_cast<uint64_t>(INT32_MIN) + 1,
    0xFFFFFFFF80000000, 0x8000000000000001, 0x8000000000000005, 0x8000000000000021, 0x8000000000000022,
    0xD800, 0xDFFF, 0xFFFE, 0x20, 0x7F};
constexpr size_t BoundaryCount = sizeof(Boundaries) / sizeof(Boundaries[0]);

// The directive kinds: the integer ones read a value, the others a block.
constexpr char IntegerKinds[] = "duxXpcr";
constexpr char BlockKinds[] = "asSgt";
constexpr char FlagChars[] = "-+ ,0";

// Writes a format from the input's directives (two bytes each: kind and flags, width
// and precision) into Format (one character a byte, NUL-terminated, at most Room) and
// sets each argument slot to fit. Integers come from the bytes that follow.
void WriteDirectives(const uint8_t* Data, size_t Size, std::vector<uint8_t>& Format) {
  size_t Slot = 0;
  size_t Next = 0;
  auto Byte = [&]() -> uint8_t { return Next < Size ? Data[Next++] : 0; };
  auto Integer = [&]() -> UINTN {
    const uint8_t Pick = Byte();
    if (Pick < 0xC0) return Boundaries[Pick % BoundaryCount];
    return static_cast<UINTN>(static_cast<int64_t>(Pick) - 0xE0);  // -32 to 31
  };
  while (Next + 2 <= Size && Slot + 3 <= ArgumentSlots) {
    const uint8_t Kind = Byte();
    const uint8_t Shape = Byte();
    if ((Kind & 0x0F) >= sizeof(IntegerKinds) - 1 + sizeof(BlockKinds) - 1) {
      Format.push_back(Kind >> 4 == 0 ? '%' : static_cast<uint8_t>('A' + (Kind >> 4)));  // plain text
      if (Format.back() == '%') Format.push_back('%');
      continue;
    }
    Format.push_back('%');
    for (size_t Flag = 0; Flag < 5; ++Flag) {
      if ((Kind >> (4 + Flag % 4)) & 1 && (Flag < 4 || (Shape & 0x80) != 0)) Format.push_back(FlagChars[Flag]);
    }
    switch (Shape & 3) {  // width
      case 1:
        Format.push_back(static_cast<uint8_t>('1' + (Shape >> 4) % 9));
        break;
      case 2:
        Format.push_back('*');
        Arguments.Value[Slot++] = Integer();
        break;
      default:
        break;
    }
    switch ((Shape >> 2) & 3) {  // precision
      case 1:
        Format.push_back('.');
        Format.push_back(static_cast<uint8_t>('0' + (Shape >> 4) % 10));
        break;
      case 2:
        Format.push_back('.');
        Format.push_back('*');
        Arguments.Value[Slot++] = Integer();
        break;
      case 3:
        Format.push_back('.');
        break;
      default:
        break;
    }
    const size_t Index = Kind & 0x0F;
    if (Index < sizeof(IntegerKinds) - 1) {
      if ((Shape & 0x40) != 0) Format.push_back('l');
      Format.push_back(static_cast<uint8_t>(IntegerKinds[Index]));
      Arguments.Value[Slot++] = Integer();
    } else {
      Format.push_back(static_cast<uint8_t>(BlockKinds[Index - (sizeof(IntegerKinds) - 1)]));
      Arguments.Value[Slot++] = reinterpret_cast<UINTN>((Shape & 0x20) != 0 ? SafeBlock : ZeroBlock);
    }
  }
  Format.push_back(0);
}
UINTN RunQuick(CHAR16* Buffer, UINTN Size, const VOID* Format, ...) {
  VA_LIST Arguments;
  VA_START(Arguments, Format);
  const UINTN Result = FormatQuick(Buffer, Size, static_cast<const CHAR16*>(Format), Arguments);
  VA_END(Arguments);
  return Result;
}

// The one-pass form, where it takes the format, must give FormatCore's text exactly.
void CheckQuick(const VOID* Format, UINTN Size, UINTN Counted, const std::vector<uint8_t>& Written) {
  const UINTN* V = Arguments.Value;
  std::vector<CHAR16> Out(Size + 1, 0xA5A5);
  const UINTN Result = RunQuick(Out.data(), Size, Format, V[0], V[1], V[2], V[3], V[4], V[5], V[6], V[7], V[8], V[9],
                                V[10], V[11], V[12], V[13], V[14], V[15], V[16], V[17], V[18], V[19], V[20], V[21],
                                V[22], V[23], V[24], V[25], V[26], V[27], V[28], V[29], V[30], V[31], V[32], V[33],
                                V[34], V[35], V[36], V[37], V[38], V[39], V[40], V[41], V[42], V[43], V[44], V[45],
                                V[46], V[47], V[48], V[49]);
  if (Out[Size] != 0xA5A5) FuzzFail("one-pass form wrote beyond the buffer");
  if (Result == FormatNotQuick) return;
  if (Result == FormatTooLong) {
    if (Size > Counted) FuzzFail("one-pass form found no room where there was enough");
    return;
  }
  if (Result != Counted || Size <= Counted) FuzzFail("one-pass form's count differs from FormatCore's");
  if (std::memcmp(Out.data(), Written.data(), (Counted + 1) * 2) != 0) FuzzFail("one-pass form's text differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 3) return 0;
  const UINTN InUcs2 = (Data[0] & 1) != 0 ? FMT_IN_UCS2 : 0;
  const UINTN OutUcs2 = (Data[0] & 2) != 0 ? FMT_OUT_UCS2 : 0;
  const UINTN CharSize = OutUcs2 != 0 ? 2 : 1;
  const UINTN SmallSize = Data[1] % 40;
  const uint8_t* Text = Data + 2;
  size_t TextSize = Size - 2;
  Arguments = Slots();
  std::vector<uint8_t> Made;  // the format made from directives, in the input's width
  if ((Data[0] & 4) != 0) {
    std::vector<uint8_t> Narrow;
    WriteDirectives(Text, TextSize, Narrow);
    for (const uint8_t Char : Narrow) {
      Made.push_back(Char);
      if (InUcs2 != 0) Made.push_back(0);
    }
    Text = Made.data();
    TextSize = Made.size();
  }

  // The format in a block of exactly its size plus a terminator that is whole in
  // either width, whatever the parity of the text.
  const size_t FormatSize = TextSize + 3;
  std::unique_ptr<uint8_t[]> Exact(new uint8_t[FormatSize]());
  std::memcpy(Exact.get(), Text, TextSize);
  CutToArgumentSlots(Exact.get(), TextSize, InUcs2 != 0 ? 2 : 1);

  const UINTN Counted = Run(nullptr, 0, InUcs2 | OutUcs2 | FMT_COUNT_ONLY, Exact.get());
  if (Counted < MaxFormatCharacters) {
    std::vector<uint8_t> Room((Counted + 1) * CharSize, 0xEE);
    const UINTN Written = Run(Room.data(), Counted + 1, InUcs2 | OutUcs2, Exact.get());
    if (Written != Counted) FuzzFail("count-only result differs from what writing produces");
    if (InUcs2 != 0 && OutUcs2 != 0) {
      CheckQuick(Exact.get(), Counted + 1, Counted, Room);
      if (SmallSize != 0) CheckQuick(Exact.get(), SmallSize, Counted, Room);
    }
  }

  // A small buffer between guard bytes.
  constexpr size_t Guard = 16;
  std::vector<uint8_t> Area(Guard + SmallSize * CharSize + Guard, 0xA5);
  uint8_t* Buffer = Area.data() + Guard;
  const UINTN Written = Run(SmallSize == 0 ? nullptr : Buffer, SmallSize, InUcs2 | OutUcs2, Exact.get());
  for (size_t Index = 0; Index < Guard; ++Index) {
    if (Area[Index] != 0xA5) FuzzFail("wrote before the buffer");
    if (Area[Guard + SmallSize * CharSize + Index] != 0xA5) FuzzFail("wrote beyond the buffer");
  }
  if (SmallSize != 0) {
    if (Written >= SmallSize) FuzzFail("wrote more characters than the buffer holds");
    const uint8_t* Terminator = Buffer + Written * CharSize;
    for (UINTN Byte = 0; Byte < CharSize; ++Byte) {
      if (Terminator[Byte] != 0) FuzzFail("did not terminate");
    }
    for (const uint8_t* After = Terminator + CharSize; After < Buffer + SmallSize * CharSize; ++After) {
      if (*After != 0xA5) FuzzFail("wrote beyond the terminator");
    }
  } else if (Written != 0) {
    FuzzFail("a refused call returned characters");
  }
  return 0;
}
