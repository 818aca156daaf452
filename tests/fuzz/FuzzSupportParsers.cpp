// The number, address, GUID and hex-byte parsers on arbitrary UCS-2 text. The first
// byte picks the routine (and, for hex bytes, the digit count and capacity); a failing
// call must leave its destination exactly as it was.
#include "support/AddressText.h"
#include "support/Number.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// Out is filled with this byte before the call, so any byte that differs afterwards was written by
// the routine under test.
constexpr uint8_t Pattern = 0x5A;

// Taking the array by reference keeps its size in N, so the bytes before and behind the
// destination are checked along with it.
template <size_t N>
bool Untouched(const uint8_t (&Bytes)[N]) {
  for (uint8_t Byte : Bytes) {
    if (Byte != Pattern) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const uint8_t Selector = Data[0];
  const uint8_t Extra = Data[1];
  FuzzText Text = MakeUcs2(Data + 2, Size - 2);
  const CHAR16* Start = Text.Text.get();
  // The parsers below get Out + 1: an odd address, since the array is 8-aligned, with byte 0 as a
  // guard in front and the unused tail as a guard behind.
  alignas(8) uint8_t Out[32];
  std::memset(Out, Pattern, sizeof(Out));

  switch (Selector % 7) {
    case 0:
    case 1: {
      UINTN Value = 0x5A5A5A5A5A5A5A5AULL;
      const CHAR16* End = nullptr;
      const EFI_STATUS Status =
          (Selector % 7) == 0 ? ParseDecimal(Start, &End, &Value) : ParseHex(Start, &End, &Value);
      if (Status == EFI_INVALID_PARAMETER) {
        if (End != nullptr || Value != 0x5A5A5A5A5A5A5A5AULL) FuzzFail("a refused conversion wrote");
      } else {
        // End may equal Start + Text.Count, which is the terminating NUL, but may not pass it.
        if (End < Start || End > Start + Text.Count) FuzzFail("End points outside the text");
        if (Status == EFI_UNSUPPORTED && Value != ~UINTN{0}) FuzzFail("overflow did not give all ones");
        // Start is parsed a second time here, so ParseHex must have left the text as it was.
        if ((Selector % 7) == 1 && Status == EFI_SUCCESS && ParseHexLoose(Start) != Value) {
          FuzzFail("ParseHexLoose differs from ParseHex");
        }
      }
      break;
    }
    case 2:
      if (EfiError(ParseIpv4Text(Start, reinterpret_cast<EFI_IPv4_ADDRESS*>(Out + 1))) && !Untouched(Out)) {
        FuzzFail("a failed IPv4 parse wrote");
      }
      break;
    case 3:
      if (EfiError(ParseIpv6Text(Start, reinterpret_cast<EFI_IPv6_ADDRESS*>(Out + 1))) && !Untouched(Out)) {
        FuzzFail("a failed IPv6 parse wrote");
      }
      break;
    case 4:
      if (EfiError(ParseGuidText(Start, reinterpret_cast<EFI_GUID*>(Out + 1))) && !Untouched(Out)) {
        FuzzFail("a failed GUID parse wrote");
      }
      break;
    case 5: {
      // DigitCount is 0 to 47, odd counts included, and Capacity 0 to 23. The longest result, 47 /
      // 2 = 23 bytes, ends at Out[23] and leaves eight guard bytes.
      const UINTN DigitCount = Extra % 48;
      const UINTN Capacity = (Selector >> 3) % 24;
      const EFI_STATUS Status = ParseHexBytes(Start, DigitCount, Out + 1, Capacity);
      if (EfiError(Status) && !Untouched(Out)) FuzzFail("a failed hex-byte parse wrote");
      if (!EfiError(Status)) {
        for (size_t Index = 1 + DigitCount / 2; Index < sizeof(Out); ++Index) {
          if (Out[Index] != Pattern) FuzzFail("hex bytes wrote past DigitCount / 2");
        }
      }
      break;
    }
    default:
      // Extra + 1 makes the limit 1 to 256, so a limit of 0 is not tried.
      if (TextLength(Start, Extra + 1) > Extra + 1u) FuzzFail("TextLength exceeded MaxCount");
      break;
  }
  return 0;
}
