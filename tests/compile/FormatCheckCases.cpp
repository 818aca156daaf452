// Format calls that must not compile, one kind of mistake per CASE (tests/CMakeLists.txt
// names the diagnostic each one must give). CASE 0 holds only correct calls, including
// every directive and the borderline forms, and must compile: it shows that the file
// itself is sound, so every other case fails for its own mistake alone.
#include "print/Format.h"
#include "print/TextBuffer.h"

namespace {

struct Row {
  UINT32 Key;
  CheckedFormat<CHAR16, UINT32> Format;
};

[[maybe_unused]] void Calls(TextBuffer* Buffer, CHAR16* Out, CHAR8* Out8, UINT8 Byte, UINT16 Word, UINT32 Value,
                            UINT64 Wide, const EFI_GUID* Guid, const EFI_TIME* Time, const CHAR16* Text,
                            const CHAR8* Narrow, const VOID* Bytes) {
#if CASE == 0
  // Narrow integers for the 32-bit directives, 64-bit ones for l, L, p, r and '*'.
  AppendText(Buffer, u"%d %u %x %X %02x %-4d %+d % d %,d", Byte, Word, Value, INT32{-1}, CHAR8{'a'}, INT16{-2}, INT8{3},
             UINT32{4}, Value);
  AppendText(Buffer, u"%ld %lu %lx %LX %016lx %p %p %r", INT64{-1}, Wide, UINTN{5}, Wide, Wide, Wide, Bytes, Wide);
  AppendText(Buffer, u"%*d %.*s %-*.*a", UINTN{4}, Value, UINTN{2}, Text, UINTN{6}, UINTN{3}, Narrow);
  AppendText(Buffer, u"%c %s %S %a %g %t", CHAR16{u'x'}, Text, u"literal", "literal", Guid, Time);
  AppendText(Buffer, u"%s %a %g %t", nullptr, nullptr, nullptr, nullptr);
  // Directives that read nothing, and a format that ends inside a directive.
  AppendText(Buffer, u"%% %i \n\r %5");
  AppendText(Buffer, u"");
  // Formats in a table are checked where the table is written.
  static constexpr Row Rows[] = {{1, u"PciRoot(0x%x)"}, {2, u"Serial(0x%x)"}};
  AppendText(Buffer, Rows[0].Format, Value);
  static constexpr CHAR16 Stored[] = u"Pci(0x%x,0x%x)";
  AppendText(Buffer, Stored, Value, Value);
  PrintToBuffer(Out, 16, u"%c%c%c%04X", CHAR16{u'P'}, CHAR16{u'N'}, CHAR16{u'P'}, Value);
  FormatWithFlags(Out8, 16, 0, "%08X", Value);
  FormatWithFlags(Out, 16, FMT_IN_UCS2 | FMT_OUT_UCS2, u"%lx", Wide);
#elif CASE == 1
  // The fault the image tests once showed: a UINT16 where %lx reads a whole slot.
  AppendText(Buffer, u"Infiniband(0x%x,%g,0x%lx,0x%lx,0x%lx)", Value, Guid, Wide, Wide, Word);
#elif CASE == 2
  AppendText(Buffer, u"Pci(0x%x,0x%x)", Value, Wide);  // a 64-bit value cut to 32 bits
#elif CASE == 3
  AppendText(Buffer, u"%p", Value);
#elif CASE == 4
  AppendText(Buffer, u"Uri(%.*a)", Value, Narrow);  // '*' reads a UINTN
#elif CASE == 5
  AppendText(Buffer, u"%r", Value);
#elif CASE == 6
  AppendText(Buffer, u"%c", Value);
#elif CASE == 7
  AppendText(Buffer, u"Wi-Fi(%s)", Narrow);
#elif CASE == 8
  AppendText(Buffer, u"%s(%a)", Text, Text);
#elif CASE == 9
  AppendText(Buffer, u"Ven%s(%g", Text, Bytes);
#elif CASE == 10
  AppendText(Buffer, u"%t", Guid);
#elif CASE == 11
  AppendText(Buffer, u"Pci(0x%x,0x%x)", Value);
#elif CASE == 12
  AppendText(Buffer, u"Ctrl(0x%x)", Value, Value);
#elif CASE == 13
  static constexpr Row Rows[] = {{1, u"PciRoot(0x%lx)"}};
  AppendText(Buffer, Rows[0].Format, Value);
#elif CASE == 14
  PrintToBuffer(Out, 16, u"PNP%04x", Wide);
#elif CASE == 15
  FormatWithFlags(Out8, 16, 0, "%02d/%02d", Value);
#elif CASE == 16
  // A table format is bound to its argument types: a call with others is refused.
  static constexpr Row Rows[] = {{1, u"PciRoot(0x%x)"}};
  AppendText(Buffer, Rows[0].Format, Word);
#elif CASE == 17
  // Text made at run time cannot be checked; such calls say Unchecked:: instead.
  AppendText(Buffer, Text);
#endif
}

}  // namespace
