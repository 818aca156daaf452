// AppendText: count the new text, grow the block when it does not hold it, then write
// it over the present terminator. The block only ever grows, and only ever holds the
// text, its terminator and zeros.
#include "print/TextBuffer.h"

#include "print/Format.h"
#include "support/Memory.h"

namespace {

constexpr UINTN Ucs2Flags = FMT_IN_UCS2 | FMT_OUT_UCS2;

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

  // Most appends fit the spare room that growth left, so the text is written there
  // first. Writing stops one place before the end, so a result below Spare - 1 is the
  // whole text; Spare - 1 may also be a cut text, and only then is it counted. This
  // gives the same text, Length and Capacity as counting first, with one pass instead
  // of two for nearly every append.
  if (Buffer->Text != nullptr && Buffer->Capacity / 2 > Buffer->Length + 1) {
    UINTN Spare = Buffer->Capacity / 2 - Buffer->Length;
    if (Spare > MaxFormatCharacters) Spare = MaxFormatCharacters;
    VA_LIST Writing;
    VA_COPY(Writing, Arguments);
    const UINTN Written = FormatCore(Buffer->Text + Buffer->Length, Spare, Ucs2Flags, Format, Writing);
    VA_END(Writing);
    if (Written + 1 < Spare) {
      VA_END(Arguments);
      Buffer->Length += Written;
      return Buffer->Text;
    }
  }

  // Count, grow when the text and its terminator do not fit, write.
  VA_LIST Counting;
  VA_COPY(Counting, Arguments);
  const UINTN Added = FormatCore(nullptr, 0, Ucs2Flags | FMT_COUNT_ONLY, Format, Counting);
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
