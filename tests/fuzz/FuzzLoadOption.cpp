// Boot entries on arbitrary input: a load option decoded from a block of exactly the
// input's size (directly, or through the attributes-prefix detection of `boot show`).
// A decoded option must encode back to the very bytes it came from; a failure must say
// why; nothing may stay live in the pool. The first byte picks the flags and the road.
#include <cstring>
#include <memory>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/devpath/BootRender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  FuzzResetPool();
  const uint8_t Mode = Data[0];
  const bool DisplayOnly = (Mode & 1) != 0;
  const bool AllowShortcuts = (Mode & 2) != 0;
  if ((Mode & 4) == 0) {
    std::unique_ptr<uint8_t[]> Exact(new uint8_t[Size - 1]);
    std::memcpy(Exact.get(), Data + 1, Size - 1);
    const devpath::DecodedLoadOption Decoded =
        devpath::DecodeLoadOption(Exact.get(), Size - 1, DisplayOnly, AllowShortcuts);
    if (Decoded.Ok) {
      devpath::Bytes Again;
      std::string Error;
      if (!devpath::EncodeLoadOption(Decoded.Option, Again, Error) || Again != devpath::Bytes(Data + 1, Data + Size)) {
        FuzzFail("a decoded load option does not encode back to its bytes");
      }
      if (Decoded.PathTexts.size() != Decoded.Option.Paths.size()) FuzzFail("a path without its text");
    } else if (Decoded.Error.empty()) {
      FuzzFail("a decoding failed without a message");
    }
  } else {
    const devpath::Bytes File(Data + 1, Data + Size);
    const char* Name = (Mode & 8) != 0 ? "Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8c" : "entry.opt";
    const devpath::ShownLoadOption Shown =
        devpath::ShowLoadOption(File, Name, devpath::PrefixMode::Detect, DisplayOnly, AllowShortcuts);
    if (!Shown.Decoded.Ok && Shown.Decoded.Error.empty()) FuzzFail("a show failed without a message");
    (void)devpath::LoadOptionText(Shown);
    (void)devpath::LoadOptionJson(Shown);
  }
  FuzzCheckPool();
  return 0;
}
