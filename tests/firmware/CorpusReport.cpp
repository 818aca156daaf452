#include "tests/firmware/CorpusReport.h"

#include "devicepath/DevicePath.h"
#include "platform/BootServices.h"
#include "support/Memory.h"

namespace {
constexpr UINTN LineCapacity = 2048;

// A line being written; what does not fit is dropped and the line ends in "...", the
// same way in both builds.
struct Line {
  CHAR8 Text[LineCapacity];
  UINTN Length;
  bool Cut;
};

void Put(Line& Out, CHAR8 C) {
  if (Out.Length + 3 >= LineCapacity) {
    Out.Cut = true;
    return;
  }
  Out.Text[Out.Length++] = C;
}

void PutText(Line& Out, const CHAR8* Text) {
  while (*Text != '\0') Put(Out, *Text++);
}

void PutHexDigits(Line& Out, UINT64 Value, int Digits) {
  constexpr CHAR8 Hex[] = "0123456789ABCDEF";
  for (int Shift = (Digits - 1) * 4; Shift >= 0; Shift -= 4) Put(Out, Hex[(Value >> Shift) & 0xF]);
}

void PutDecimal(Line& Out, UINTN Value) {
  CHAR8 Digits[24];
  int Count = 0;
  do {
    Digits[Count++] = static_cast<CHAR8>('0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  while (Count != 0) Put(Out, Digits[--Count]);
}

void PutWide(Line& Out, const CHAR16* Text, UINTN Count) {
  for (UINTN Index = 0; Index < Count; ++Index) {
    const CHAR16 C = Text[Index];
    if (C >= 0x20 && C < 0x7F && C != u'\\') {
      Put(Out, static_cast<CHAR8>(C));
    } else {
      PutText(Out, "\\u");
      PutHexDigits(Out, C, 4);
    }
  }
}

void Emit(Line& Out, ReportSink Sink, VOID* Context) {
  if (Out.Cut) {
    Out.Text[Out.Length++] = '.';
    Out.Text[Out.Length++] = '.';
    Out.Text[Out.Length++] = '.';
  }
  Out.Text[Out.Length] = '\0';
  Sink(Out.Text, Out.Length, Context);
  Out.Length = 0;
  Out.Cut = false;
}

// Garbage where the next calls' frames will be, so that a value read from a stack slot
// the caller never fully wrote shows as a difference instead of a lucky zero.
__attribute__((noinline)) void DirtyStack() {
  volatile UINT8 Area[4096];
  for (UINTN Index = 0; Index < sizeof(Area); ++Index) Area[Index] = 0xA5;
}

NodeParser FindParser(const CHAR16* Keyword, UINTN KeywordLength) {
  for (const NodeParserRow* Row = NodeParserTable; Row->Keyword != nullptr; ++Row) {
    UINTN Index = 0;
    while (Index < KeywordLength && Row->Keyword[Index] == Keyword[Index]) ++Index;
    if (Index == KeywordLength && Row->Keyword[Index] == u'\0') return Row->Parser;
  }
  return nullptr;
}

NodeFormatter FindFormatter(UINT8 Type, UINT8 SubType) {
  for (const NodeFormatterRow* Row = NodeFormatterTable; Row->Formatter != nullptr; ++Row) {
    if (Row->Type == Type && Row->SubType == SubType) return Row->Formatter;
  }
  return nullptr;
}

UINTN NodeLengthOf(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  return static_cast<UINTN>(Node->Length[0]) | static_cast<UINTN>(Node->Length[1]) << 8;
}

// One corpus line, KEYWORD(PARAMS) with PARAMS up to the last ')', widened to UCS-2 in
// a pool block.
void RunEntry(UINTN Entry, const CHAR8* Text, UINTN Length, ReportSink Sink, VOID* Context, Line& Out) {
  UINTN Open = 0;
  while (Open < Length && Text[Open] != '(') ++Open;
  UINTN Close = Length;
  while (Close > Open && Text[Close - 1] != ')') --Close;
  Put(Out, 'P');
  Put(Out, ' ');
  PutDecimal(Out, Entry);
  Put(Out, ' ');
  if (Open == Length || Close <= Open + 1) {
    PutText(Out, "(not a node text)");
    Emit(Out, Sink, Context);
    return;
  }
  auto* Wide = static_cast<CHAR16*>(PoolAlloc((Length + 1) * sizeof(CHAR16)));
  if (Wide == nullptr) {
    PutText(Out, "(no memory)");
    Emit(Out, Sink, Context);
    return;
  }
  for (UINTN Index = 0; Index < Length; ++Index) Wide[Index] = static_cast<UINT8>(Text[Index]);
  Wide[Close - 1] = u'\0';  // the parameter text ends at the last ')'
  CHAR16* Params = Wide + Open + 1;
  const UINTN ParamsLength = Close - 1 - (Open + 1);
  NodeParser Parser = FindParser(Wide, Open);
  if (Parser == nullptr) {
    PutText(Out, "(no parser)");
    Emit(Out, Sink, Context);
    PoolFree(Wide);
    return;
  }
  DirtyStack();
  EFI_DEVICE_PATH_PROTOCOL* Node = Parser(Params);
  if (Node == nullptr) {
    PutText(Out, "NULL");
  } else {
    const auto* Bytes = reinterpret_cast<const UINT8*>(Node);
    for (UINTN Index = 0; Index < NodeLengthOf(Node); ++Index) PutHexDigits(Out, Bytes[Index], 2);
  }
  PutText(Out, " | ");
  PutWide(Out, Params, ParamsLength);  // the parser's cuts show as \u0000
  Emit(Out, Sink, Context);
  PoolFree(Wide);
  if (Node == nullptr) return;

  NodeFormatter Formatter = FindFormatter(Node->Type, Node->SubType);
  for (int Flags = 0; Flags < 4; ++Flags) {
    const BOOLEAN DisplayOnly = (Flags & 1) != 0 ? TRUE : FALSE;
    const BOOLEAN AllowShortcuts = (Flags & 2) != 0 ? TRUE : FALSE;
    Put(Out, 'F');
    Put(Out, ' ');
    PutDecimal(Out, Entry);
    Put(Out, ' ');
    Put(Out, DisplayOnly ? '1' : '0');
    Put(Out, AllowShortcuts ? '1' : '0');
    Put(Out, ' ');
    TextBuffer Buffer{};
    if (Formatter != nullptr) {
      DirtyStack();
      Formatter(&Buffer, Node, DisplayOnly, AllowShortcuts);
    }
    if (Buffer.Text == nullptr) {
      PutText(Out, Formatter == nullptr ? "(no formatter)" : "(no text)");
    } else {
      PutWide(Out, Buffer.Text, Buffer.Length);
      PoolFree(Buffer.Text);
    }
    Emit(Out, Sink, Context);
  }
  PoolFree(Node);
}
}  // namespace

UINTN RunCorpusReport(const CHAR8* Corpus, UINTN Length, ReportSink Sink, VOID* Context) {
  // The line being built is too large for a comfortable stack frame in firmware, so it
  // is a pool block like everything else.
  auto* Out = static_cast<Line*>(PoolAllocZeroed(sizeof(Line)));
  if (Out == nullptr) return 0;
  UINTN Entries = 0;
  UINTN Start = 0;
  while (Start < Length) {
    UINTN End = Start;
    while (End < Length && Corpus[End] != '\n') ++End;
    UINTN Stop = End;
    if (Stop > Start && Corpus[Stop - 1] == '\r') --Stop;
    if (Stop > Start && Corpus[Start] != '#') {
      RunEntry(++Entries, Corpus + Start, Stop - Start, Sink, Context, *Out);
    }
    Start = End + 1;
  }
  PoolFree(Out);
  return Entries;
}
