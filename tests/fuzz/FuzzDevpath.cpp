// The devpath tool's whole-path conversions on arbitrary input. The first byte picks
// the direction and the flags:
//   bit 0 clear: text to binary (two bytes a character). A text that encodes must
//     decode; the decoded text (not for display), when it encodes, must encode to the
//     same bytes, unless the encoder warns that either text does not carry its bytes,
//     or the bytes that differ are ones no text shows (the text then comes back
//     unchanged). A decoded text that does not encode is a free-text field holding a
//     separator, which the text form cannot quote.
//   bit 0 set: binary to text, from a block of exactly the input's size; bits 3 to 7,
//     when not 0, make that allocation fail, and the decoding must then fail or give
//     the same text as with every allocation granted: never a shorter text.
// Bits 1 and 2 are DisplayOnly and AllowShortcuts. Nothing may stay live in the pool.
#include "tests/fuzz/FuzzSupport.h"
#include "tools/devpath/PathText.h"

namespace {

// Whether a file path node of Path holds a separator of the text form ('/', ',', '(' or
// ')'): File(...) writes one, decode writes it as it is, and it reads back as other
// nodes, a gap the form documents.
bool FilePathHoldsSeparator(const devpath::Bytes& Path) {
  for (size_t Offset = 0; Offset + 4 <= Path.size();) {
    const size_t Length = Path[Offset + 2] | (Path[Offset + 3] << 8);
    if (Length < 4 || Offset + Length > Path.size()) return false;
    if (Path[Offset] == 4 && Path[Offset + 1] == 4) {
      for (size_t At = Offset + 4; At + 1 < Offset + Length; At += 2) {
        const char16_t Unit = static_cast<char16_t>(Path[At] | (Path[At + 1] << 8));
        if (Unit == u'/' || Unit == u',' || Unit == u'(' || Unit == u')') return true;
      }
    }
    Offset += Length;
  }
  return false;
}

void EncodeRoundTrip(const uint8_t* Data, size_t Size, bool DisplayOnly, bool AllowShortcuts) {
  FuzzText Text = MakeUcs2(Data, Size);
  const devpath::EncodeResult Encoded = devpath::EncodePath(std::u16string_view(Text.Text.get(), Text.Count));
  if (!Encoded.Ok) {
    if (Encoded.Error.empty()) FuzzFail("an encoding failed without a message");
    return;
  }
  const devpath::DecodeResult Shown = devpath::DecodePath(Encoded.Path, DisplayOnly, AllowShortcuts);
  if (!Shown.Ok) FuzzFail("an encoded path does not decode");
  // Where the encoder warns that a text does not carry what it reads back as (a
  // parameter that does not convert or is cut, a file path holding '/'), the text may
  // stand for other bytes: the round trip holds for texts read without a warning.
  if (!Encoded.Warnings.empty() || FilePathHoldsSeparator(Encoded.Path)) return;
  // A parser keeps only the low byte of a character in some 8-bit fields, so a
  // character beyond ASCII may turn into a separator there; the property is checked on
  // printable ASCII texts.
  for (size_t Index = 0; Index < Text.Count; ++Index) {
    if (Text.Text[Index] < 0x20 || Text.Text[Index] > 0x7E) return;
  }
  // The text that decode writes for the bytes reads back as the same bytes, with or
  // without shortcuts; without DisplayOnly that text is the one already decoded.
  const devpath::DecodeResult Decoded = DisplayOnly ? devpath::DecodePath(Encoded.Path, false, AllowShortcuts) : Shown;
  if (!Decoded.Ok) FuzzFail("an encoded path does not decode");
  const devpath::EncodeResult Again = devpath::EncodePath(Decoded.Text);
  // A free-text field holding a separator (',' or ')' in a description, UID or URI)
  // is written as it is, and such a text does not parse back: a known gap of the form.
  if (!Again.Ok) return;
  if (!Again.Warnings.empty()) return;
  if (Again.Path == Encoded.Path) return;
  // Other bytes only where the text never showed them (a node longer than its layout,
  // URI data after a NUL): then the text itself must come back unchanged.
  const devpath::DecodeResult Third = devpath::DecodePath(Again.Path, false, AllowShortcuts);
  if (!Third.Ok || Third.Text != Decoded.Text) {
    FuzzFail("the decoded text of an encoded path encodes to the bytes of another text");
  }
}

void DecodeWithFailingPool(const uint8_t* Data, size_t Size, bool DisplayOnly, bool AllowShortcuts, size_t FailAt) {
  std::unique_ptr<uint8_t[]> Exact(new uint8_t[Size]);
  if (Size != 0) std::memcpy(Exact.get(), Data, Size);
  const devpath::DecodeResult Reference = devpath::DecodePath(Exact.get(), Size, DisplayOnly, AllowShortcuts);
  if (!Reference.Ok && Reference.Error.empty()) FuzzFail("a decoding failed without a message");
  if (FailAt == 0) return;
  SimPoolFailAllocation(FailAt);
  const devpath::DecodeResult Failing = devpath::DecodePath(Exact.get(), Size, DisplayOnly, AllowShortcuts);
  SimPoolFailAllocation(0);
  if (Failing.Ok && (!Reference.Ok || Failing.Text != Reference.Text)) {
    FuzzFail("a decoding whose pool failed reported a different text as success");
  }
  if (!Failing.Ok && Failing.Error.empty()) FuzzFail("a decoding failed without a message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  FuzzResetPool();
  const uint8_t Mode = Data[0];
  const bool DisplayOnly = (Mode & 2) != 0;
  const bool AllowShortcuts = (Mode & 4) != 0;
  if ((Mode & 1) == 0) {
    EncodeRoundTrip(Data + 1, Size - 1, DisplayOnly, AllowShortcuts);
  } else {
    DecodeWithFailingPool(Data + 1, Size - 1, DisplayOnly, AllowShortcuts, Mode >> 3);
  }
  FuzzCheckPool();
  return 0;
}
