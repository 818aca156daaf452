// The format engine on arbitrary formats, 8-bit or UCS-2, into 8-bit or UCS-2 output,
// with a fixed argument list that is safe for every directive: every slot points at a
// block that reads as an empty or short text in both widths, as a GUID and as a time,
// and as an integer it is merely large. Count-only mode must predict exactly what
// writing with enough room produces, and a small buffer with guard bytes around it must
// be written only inside, terminated, and never past the terminator.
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

UINTN Run(VOID* Buffer, UINTN Size, UINTN Flags, const VOID* Format) {
  const VOID* A = SafeBlock;
  const VOID* Z = ZeroBlock;
  // Small integers for '*' and for the integer directives come only from the zero
  // block's address: every slot is a pointer, so no directive can fault.
  // The format is the fuzzer's input, so it goes to the C entry point unchecked.
  return Unchecked::FormatWithFlags(Buffer, Size, Flags, Format, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z,
                                    A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z,
                                    A, Z);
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
  const VOID* A = SafeBlock;
  const VOID* Z = ZeroBlock;
  std::vector<CHAR16> Out(Size + 1, 0xA5A5);
  const UINTN Result = RunQuick(Out.data(), Size, Format, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z,
                                A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z, A, Z);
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
  const size_t TextSize = Size - 2;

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
