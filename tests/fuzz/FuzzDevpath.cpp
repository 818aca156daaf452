// The devpath tool's whole-path conversions on arbitrary input. The first byte picks
// the direction and the flags: text to binary (two bytes a character), whose result
// must then decode, or binary to text, from a block of exactly the input's size.
// Either way nothing may stay live in the pool.
#include "tests/fuzz/FuzzSupport.h"
#include "tools/devpath/PathText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  FuzzResetPool();
  const uint8_t Mode = Data[0];
  const bool DisplayOnly = (Mode & 2) != 0;
  const bool AllowShortcuts = (Mode & 4) != 0;
  if ((Mode & 1) == 0) {
    FuzzText Text = MakeUcs2(Data + 1, Size - 1);
    devpath::EncodeResult Encoded = devpath::EncodePath(std::u16string_view(Text.Text.get(), Text.Count));
    if (Encoded.Ok) {
      devpath::DecodeResult Decoded = devpath::DecodePath(Encoded.Path, DisplayOnly, AllowShortcuts);
      if (!Decoded.Ok) FuzzFail("an encoded path does not decode");
    } else if (Encoded.Error.empty()) {
      FuzzFail("an encoding failed without a message");
    }
  } else {
    std::unique_ptr<uint8_t[]> Exact(new uint8_t[Size - 1]);
    std::memcpy(Exact.get(), Data + 1, Size - 1);
    devpath::DecodeResult Decoded = devpath::DecodePath(Exact.get(), Size - 1, DisplayOnly, AllowShortcuts);
    if (!Decoded.Ok && Decoded.Error.empty()) FuzzFail("a decoding failed without a message");
  }
  FuzzCheckPool();
  return 0;
}
