// A growing UCS-2 text in one pool block. Start it all zero; release Text with
// FreePool when done. Callers keep no pointer into Text across an append.
#pragma once

#include "platform/Uefi.h"
#include "print/FormatCheck.h"

struct TextBuffer {
  CHAR16* Text;    // the block, or NULL before the first append
  UINTN Length;    // characters held, the terminator not counted
  UINTN Capacity;  // size of the block in bytes
};
static_assert(sizeof(TextBuffer) == 24);

// The entry point as outside callers link it (C linkage, unchecked).
namespace Unchecked {
extern "C" {
// Formats (UCS-2 format, arguments as for FormatCore) and appends the text, growing
// the block first when it is too small. Returns Text, or NULL when the block could not
// grow: the earlier text is then released and the buffer is empty again (Text NULL,
// Length 0, Capacity 0), so a later append starts afresh.
CHAR16* AppendText(TextBuffer* Buffer, const CHAR16* Format, ...);
}
}  // namespace Unchecked

// AppendText with the literal format matched against the arguments at compile time
// (print/FormatCheck.h). Every append inside the project goes through it.
template <typename... Arguments>
[[gnu::always_inline]] inline CHAR16* AppendText(TextBuffer* Buffer,
                                                 CheckedFormat<CHAR16, FormatCheck::NoDeduce<Arguments>...> Format,
                                                 Arguments... Values) {
  return Unchecked::AppendText(Buffer, Format.Text, Values...);
}
