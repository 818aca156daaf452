// AppendText: format the new text once into a scratch area (or, when it is longer,
// count it), grow the block when it does not hold it, then put it over the present
// terminator. The block only ever grows, and only ever holds the
// text, its terminator and zeros.
#include "print/TextBuffer.h"

#include "print/Format.h"
#include "support/Memory.h"

namespace {

constexpr UINTN Ucs2Flags = FMT_IN_UCS2 | FMT_OUT_UCS2;
// Characters an append is first formatted into; node texts stay well below.
constexpr UINTN AppendScratchCharacters = 256;

// Releases the block and leaves the buffer as it started (all zero), so that a later
// append starts afresh and nothing is ever written through a NULL Text.
void Release(TextBuffer* Buffer) {
  PoolFree(Buffer->Text);
  Buffer->Text = nullptr;
  Buffer->Length = 0;
  Buffer->Capacity = 0;
}

// Makes room for Added more characters and the terminator. Growth takes twice the new
// characters and two more: 13 characters into an empty buffer give 56 bytes. A need
// equal to Capacity fits as it is.
//
// A single append of MaxFormatCharacters (1,000,000) characters or more cannot be
// written by one FormatCore call (its buffer limit); it is treated as a growth
// failure: the buffer is released and emptied, and the append returns NULL.
bool Reserve(TextBuffer* Buffer, UINTN Added) {
  if (Added >= MaxFormatCharacters) {
    Release(Buffer);
    return false;
  }
  if (Buffer->Text == nullptr) {
    Buffer->Length = 0;
    Buffer->Capacity = 0;
  }
  const UINTN Needed = (Buffer->Length + Added) * 2 + 2;
  if (Buffer->Text != nullptr && Needed <= Buffer->Capacity) {
    return true;
  }
  const UINTN Capacity = (Buffer->Length + 2 * Added + 2) * 2;
  auto* Grown = static_cast<CHAR16*>(PoolResize(Buffer->Length * 2, Capacity, Buffer->Text));
  if (Grown == nullptr) {
    Release(Buffer);  // PoolResize left the old block with us
    return false;
  }
  Buffer->Text = Grown;
  Buffer->Capacity = Capacity;
  return true;
}

}  // namespace

CHAR16* Unchecked::AppendText(TextBuffer* Buffer, const CHAR16* Format, ...) {
  if (Buffer == nullptr) {
    return nullptr;
  }
  VA_LIST Arguments;
  VA_START(Arguments, Format);

  // One pass into a scratch area on the stack: the text is then known, the block grows
  // by the rule for exactly that many characters, and the text is copied in. Node texts
  // are nearly all far shorter than the scratch area; a longer one, or one that
  // FormatCore may have cut, is counted and written where it belongs.
  CHAR16 Scratch[AppendScratchCharacters];
  VA_LIST Pass;
  VA_COPY(Pass, Arguments);
  UINTN Added = FormatQuick(Scratch, AppendScratchCharacters, Format, Pass);
  VA_END(Pass);
  if (Added == FormatNotQuick) {
    VA_COPY(Pass, Arguments);
    Added = FormatCore(Scratch, AppendScratchCharacters, Ucs2Flags, Format, Pass);
    VA_END(Pass);
    if (Added + 1 >= AppendScratchCharacters) Added = FormatTooLong;  // perhaps cut
  }
  if (Added != FormatTooLong) {
    VA_END(Arguments);
    if (!Reserve(Buffer, Added)) {
      return nullptr;
    }
    CHAR16* const To = Buffer->Text + Buffer->Length;
    for (UINTN Index = 0; Index < Added; ++Index) {
      To[Index] = Scratch[Index];
    }
    To[Added] = 0;
    Buffer->Length += Added;
    return Buffer->Text;
  }

  // Count, grow when the text and its terminator do not fit, write.
  VA_LIST Counting;
  VA_COPY(Counting, Arguments);
  Added = FormatCore(nullptr, 0, Ucs2Flags | FMT_COUNT_ONLY, Format, Counting);
  VA_END(Counting);
  if (!Reserve(Buffer, Added)) {
    VA_END(Arguments);
    return nullptr;
  }
  // The room offered is exactly the counted text and its terminator, so the write can
  // never run past what was reserved.
  const UINTN Written = FormatCore(Buffer->Text + Buffer->Length, Added + 1, Ucs2Flags, Format, Arguments);
  VA_END(Arguments);
  Buffer->Length += Written;
  return Buffer->Text;
}
