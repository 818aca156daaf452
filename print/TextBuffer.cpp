// Not built yet.
#include "print/TextBuffer.h"
CHAR16* AppendText(TextBuffer* Buffer, const CHAR16*, ...) { return Buffer->Text; }
