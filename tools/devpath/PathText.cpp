#include "tools/devpath/PathText.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <ostream>
#include <vector>

#include "devicepath/NodeSupport.h"
#include "platform/host/SimBootServices.h"
#include "support/Memory.h"
#include "tools/devpath/FileIo.h"
#include "tools/devpath/ParameterCheck.h"

namespace devpath {
namespace {

constexpr size_t HeaderLength = sizeof(EFI_DEVICE_PATH_PROTOCOL);
constexpr size_t MaxNodeBytes = 0xFFFF;
constexpr uint8_t EndInstanceNode[] = {END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, 4, 0};
constexpr uint8_t EndNode[] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};
constexpr uint8_t LegacyEndType = 0xFF;  // the end node's type before 0x7F took its place

// Whether decode takes Node for the end of the whole path, under either end type.
bool EndsThePath(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  return (Node->Type == END_DEVICE_PATH_TYPE || Node->Type == LegacyEndType) &&
         Node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

// Keywords the tool reads besides the library's table, as other tools write them.
struct KeywordAlias {
  std::u16string_view Alias;
  std::u16string_view Keyword;  // the table's keyword; empty for a file path node
};
constexpr KeywordAlias KeywordAliases[] = {
    {u"File", u""},
    {u"FvVol", u"Fv"},
};

// Where the node text at Index of Text starts, for a message.
std::string ColumnText(std::u16string_view Text, size_t Index) {
  return "column " + std::to_string(ColumnOf(Text, Index));
}

// Input quoted in a message is cut to this many characters, with a mark that it was.
constexpr size_t QuotedCharacters = 64;

// Text cut for a message: at most QuotedCharacters (never half a surrogate pair), and
// the mark to put after its closing quote, empty when nothing was cut.
std::u16string_view CutForMessage(std::u16string_view Text, std::string& Mark) {
  Mark.clear();
  if (Text.size() <= QuotedCharacters) return Text;
  size_t Cut = QuotedCharacters;
  if (Text[Cut - 1] >= 0xD800 && Text[Cut - 1] <= 0xDBFF) --Cut;
  Mark = "... (cut, " + std::to_string(Text.size()) + " characters in all)";
  return Text.substr(0, Cut);
}

void AppendBytes(Bytes& Out, const uint8_t* Data, size_t Size) { Out.insert(Out.end(), Data, Data + Size); }

// Warnings kept for one path: a path of a million nodes may warn of every one, and the
// messages would take far more memory and time than the path. Those past the limit
// are counted in one last line instead.
constexpr size_t MaxWarnings = 100;

void AddNotKept(std::vector<std::string>& Warnings, size_t NotKept) {
  if (NotKept != 0) Warnings.push_back(std::to_string(NotKept) + " more warnings of this path not shown");
}

// A keyword of the table or an alias that differs from Keyword only in case, or empty.
std::u16string_view KeywordInOtherCase(std::u16string_view Keyword) {
  for (const NodeParserRow* Row = NodeParserTable; Row->Keyword != nullptr; ++Row) {
    const std::u16string_view Known = reinterpret_cast<const char16_t*>(Row->Keyword);
    if (EqualsIgnoringCase(Keyword, Known)) return Known;
  }
  for (const KeywordAlias& Alias : KeywordAliases) {
    if (EqualsIgnoringCase(Keyword, Alias.Alias)) return Alias.Alias;
  }
  return {};
}

// Reads the ^{XXXX} escapes of a node text that starts at Index of Text.
bool Unescaped(std::u16string_view Text, size_t Index, std::u16string_view Part, std::u16string& Out,
               std::string& Error) {
  size_t Bad = 0;
  if (UnescapeControls(Part, Out, Bad)) {
    if (Out.find(u'\0') == std::u16string::npos) return true;
    // Every "^{" is a good escape here; the first whose digits are all 0 made the NUL.
    auto OfNul = [&](size_t At) {
      const size_t Digit = Part.find_first_not_of(u'0', At + 2);
      return Digit != std::u16string_view::npos && Part[Digit] == u'}';
    };
    size_t Escape = Part.find(u"^{");
    while (Escape != std::u16string_view::npos && !OfNul(Escape)) Escape = Part.find(u"^{", Escape + 2);
    Error = "the escape at " + ColumnText(Text, Index + (Escape == std::u16string_view::npos ? 0 : Escape)) +
            " stands for NUL, which would end the text a parser reads";
    return false;
  }
  if (Part.substr(Bad, DamageMarker.size()) == DamageMarker) {
    Error = "the marker " + Ucs2ToUtf8(DamageMarker) + " at " + ColumnText(Text, Index + Bad) +
            " stands for bytes decode could not read; it has no binary form";
  } else {
    Error = "\"^{\" at " + ColumnText(Text, Index + Bad) +
            " starts no escape (^{ and one to four hexadecimal digits and }; ^{005E}{ is the text ^{)";
  }
  return false;
}

// A file path node (4, 4): the text as UCS-2 with its NUL, little-endian.
bool AppendFilePathNode(Bytes& Out, std::u16string_view Path, std::u16string_view Text, size_t Index,
                        std::string& Error) {
  const size_t Length = HeaderLength + 2 * (Path.size() + 1);
  if (Length > MaxNodeBytes) {
    Error = "file path at " + ColumnText(Text, Index) + " is too long for one node (" + std::to_string(Path.size()) +
            " characters, at most " + std::to_string((MaxNodeBytes - HeaderLength) / 2 - 1) + ")";
    return false;
  }
  const uint8_t Header[] = {MEDIA_DEVICE_PATH, 4, static_cast<uint8_t>(Length), static_cast<uint8_t>(Length >> 8)};
  AppendBytes(Out, Header, sizeof(Header));
  for (const char16_t Unit : Path) {
    Out.push_back(static_cast<uint8_t>(Unit));
    Out.push_back(static_cast<uint8_t>(Unit >> 8));
  }
  Out.push_back(0);
  Out.push_back(0);
  return true;
}

// The keyword and parameter text of a formatter's text KEYWORD(PARAMS); false for a
// text without parentheses (a file path).
bool SplitNodeText(std::u16string_view Node, std::u16string_view& Keyword, std::u16string_view& Params) {
  const size_t Open = Node.find(u'(');
  if (Open == std::u16string_view::npos || Node.empty() || Node.back() != u')') return false;
  Keyword = Node.substr(0, Open);
  Params = Node.substr(Open + 1, Node.size() - Open - 2);
  return true;
}

// KEYWORD(PARAMS) through the keyword's parser (or an alias), which gets a writable
// copy of PARAMS; then the parameters are compared with those the node reads back as.
bool AppendKeywordNode(Bytes& Out, std::u16string_view Keyword, std::u16string_view Params, std::u16string_view Text,
                       size_t Index, size_t ParamsIndex, std::vector<std::string>& Notes, std::string& Error) {
  if (Keyword.empty()) {
    Error = "node without a keyword at " + ColumnText(Text, Index);
    return false;
  }
  std::u16string_view TableKeyword = Keyword;
  for (const KeywordAlias& Alias : KeywordAliases) {
    if (Keyword == Alias.Alias) TableKeyword = Alias.Keyword;
  }
  std::u16string Writable;
  if (!Unescaped(Text, ParamsIndex, Params, Writable, Error)) return false;
  if (TableKeyword.empty()) return AppendFilePathNode(Out, Writable, Text, Index, Error);
  const NodeParser Parser = FindNodeParser(TableKeyword);
  if (Parser == nullptr) {
    Error = "unknown keyword " + Quoted(Keyword) + " at " + ColumnText(Text, Index);
    if (const std::u16string_view Known = KeywordInOtherCase(Keyword); !Known.empty()) {
      Error += "; did you mean " + Quoted(Known) + "?";
    }
    return false;
  }
  const std::u16string Written = Writable;
  const size_t FailedBefore = SimPoolFailedAllocations();
  EFI_DEVICE_PATH_PROTOCOL* Node = Parser(Writable.data());
  if (SimPoolFailedAllocations() != FailedBefore) {
    // Whatever came back was built without some memory it asked for.
    PoolFree(Node);
    Error = "the " + Quoted(TableKeyword) + " parser ran out of pool memory at " + ColumnText(Text, Index);
    return false;
  }
  if (Node == nullptr) {
    Error = "the " + Quoted(TableKeyword) + " parser built no node from its parameters at " + ColumnText(Text, Index);
    return false;
  }
  // An end-of-path node (Path(0x7F,0xFF), or 0xFF, the early type) inside the bytes would
  // end the path there: the nodes after it, and the end node appended below, would be
  // data after the end, and such bytes do not decode.
  if (EndsThePath(Node)) {
    PoolFree(Node);
    Error = "the node at " + ColumnText(Text, Index) +
            " is an end-of-path node (sub-type 0xFF), which a path text does not write: encode ends the path itself";
    return false;
  }
  const auto SameNode = [&](std::u16string_view Params) {
    std::u16string Other(Params);
    EFI_DEVICE_PATH_PROTOCOL* Again = Parser(Other.data());
    if (Again == nullptr) return false;
    const bool Same = NodeLength(Again) == NodeLength(Node) &&
                      std::equal(NodeBytes(Again), NodeBytes(Again) + NodeLength(Again), NodeBytes(Node));
    PoolFree(Again);
    return Same;
  };
  // The read-back text in the keyword that was written: vendor nodes may come back under
  // a shortcut keyword, which the form without shortcuts avoids. A node that reads back
  // under another keyword only (Acpi(PNP0A03,0) as PciRoot(0x0)) has no parameters to
  // compare with, and only its numbers are checked.
  std::u16string Other;
  for (const bool Shortcuts : {true, false}) {
    std::u16string_view BackKeyword, BackParams;
    std::u16string Back;
    if (!FormatOneNode(Node, false, Shortcuts, Back)) break;  // no text to compare with
    if (SplitNodeText(Back, BackKeyword, BackParams) && BackKeyword == TableKeyword) {
      CompareParameters(Written, BackParams, SameNode, Notes);
      break;
    }
    if (Shortcuts) Other = std::move(Back);
    if (!Shortcuts && !Other.empty()) CheckNumbers(Written, Other, SameNode, Notes);
  }
  AppendBytes(Out, NodeBytes(Node), NodeLength(Node));
  PoolFree(Node);
  return true;
}

}  // namespace

std::string Quoted(std::u16string_view Text) {
  std::string Mark;
  const std::u16string_view Shown = CutForMessage(Text, Mark);
  return "\"" + Ucs2ToUtf8(EscapeControls(Shown)) + "\"" + Mark;
}

NodeParser FindNodeParser(std::u16string_view Keyword) {
  // The table's rows sorted by keyword once, then searched by halves.
  static const std::vector<std::pair<std::u16string_view, NodeParser>> Sorted = [] {
    std::vector<std::pair<std::u16string_view, NodeParser>> Rows;
    for (const NodeParserRow* Row = NodeParserTable; Row->Keyword != nullptr; ++Row) {
      Rows.emplace_back(Row->Keyword, Row->Parser);
    }
    std::sort(Rows.begin(), Rows.end());
    return Rows;
  }();
  const auto Found = std::lower_bound(Sorted.begin(), Sorted.end(), Keyword,
                                      [](const auto& Row, std::u16string_view Key) { return Row.first < Key; });
  return Found != Sorted.end() && Found->first == Keyword ? Found->second : nullptr;
}

NodeFormatter FindNodeFormatter(UINT8 Type, UINT8 SubType) {
  for (const NodeFormatterRow* Row = NodeFormatterTable; Row->Formatter != nullptr; ++Row) {
    if (Row->Type == Type && Row->SubType == SubType) return Row->Formatter;
  }
  return nullptr;
}

bool FormatOneNode(const EFI_DEVICE_PATH_PROTOCOL* Node, bool DisplayOnly, bool AllowShortcuts, std::u16string& Text) {
  // A buffer whose growth failed is released and a later append starts afresh, so the
  // text left at the end may be only a tail: any failed allocation during the call
  // makes the text unusable, as does a buffer that came back empty.
  const size_t FailedBefore = SimPoolFailedAllocations();
  TextBuffer Buffer{};
  if (const NodeFormatter Formatter = FindNodeFormatter(Node->Type, Node->SubType); Formatter != nullptr) {
    Formatter(&Buffer, Node, DisplayOnly ? TRUE : FALSE, AllowShortcuts ? TRUE : FALSE);
  } else {
    AppendGenericNode(&Buffer, Node);
  }
  Text.clear();
  const bool Whole = Buffer.Text != nullptr && SimPoolFailedAllocations() == FailedBefore;
  if (Buffer.Text != nullptr) {
    if (Whole) Text.assign(Buffer.Text, Buffer.Length);
    PoolFree(Buffer.Text);
  }
  return Whole;
}

EncodeResult EncodePath(std::u16string_view Text) {
  EncodeResult Result;
  // A NUL would end the text a parser sees, which would then build its node from the
  // part before it.
  if (const size_t Nul = Text.find(u'\0'); Nul != std::u16string_view::npos) {
    Result.Error = "NUL character at " + ColumnText(Text, Nul) + ": a path text holds none";
    return Result;
  }
  Bytes& Out = Result.Path;
  Out.reserve(Text.size() + sizeof(EndNode));
  const size_t Npos = std::u16string_view::npos;
  char16_t Before = 0;  // the separator before the current node text, 0 at the start
  size_t NodeNumber = 0;
  size_t FilePathRun = 0;  // file path nodes in a row, joined by '/'
  std::vector<std::string> Notes;
  size_t NotKept = 0;
  auto Warn = [&](size_t Number, std::u16string_view Keyword) {
    for (const std::string& Note : Notes) {
      if (Result.Warnings.size() == MaxWarnings) {
        ++NotKept;
        continue;
      }
      Result.Warnings.push_back("node " + std::to_string(Number) + " (" +
                                (Keyword.empty() ? std::string("file path") : Ucs2ToUtf8(Keyword)) + "): " + Note);
    }
    Notes.clear();
  };
  // An empty file path node, from a '/' with no node text on one side.
  auto AppendEmptyNode = [&](size_t Index, const char* Where) {
    ++NodeNumber;
    FilePathRun = 0;
    Notes.push_back(std::string("empty node from a ") + Where + " '/'");
    Warn(NodeNumber, u"");
    return AppendFilePathNode(Out, u"", Text, Index, Result.Error);
  };
  size_t At = 0;
  while (At < Text.size()) {
    // Cut one node text: up to the next '/' or ',' outside parentheses.
    const size_t Start = At;
    size_t Open = Npos;   // the node's '('
    size_t Close = Npos;  // its matching ')'
    size_t Depth = 0;
    for (; At < Text.size(); ++At) {
      const char16_t Char = Text[At];
      if (Depth == 0 && (Char == u'/' || Char == u',')) break;
      if (Char == u'(') {
        if (Depth++ == 0 && Open == Npos) Open = At;
      } else if (Char == u')') {
        if (Depth == 0) {
          Result.Error = "unbalanced parentheses: ')' at " + ColumnText(Text, At) + " closes nothing";
          return Result;
        }
        if (--Depth == 0 && Close == Npos) Close = At;
      }
    }
    if (Depth != 0) {
      Result.Error = "unbalanced parentheses: '(' at " + ColumnText(Text, Open) + " is never closed";
      return Result;
    }
    const size_t End = At;
    const char16_t After = At < Text.size() ? Text[At] : 0;
    const std::u16string_view Node = Text.substr(Start, End - Start);
    if (Open == Npos) {
      // An empty text is an empty file path only next to a '/': "A//B" holds one,
      // while "A," and "," end an instance and hold none.
      if (Node.empty()) {
        if ((Before == u'/' || After == u'/') && !AppendEmptyNode(Start, Before == u'/' ? "doubled" : "leading")) {
          return Result;
        }
      } else {
        ++NodeNumber;
        std::u16string Path;
        if (!Unescaped(Text, Start, Node, Path, Result.Error) ||
            !AppendFilePathNode(Out, Path, Text, Start, Result.Error)) {
          return Result;
        }
        if (++FilePathRun == 2) {
          Notes.push_back(
              "a file path written with '/' separators is one node per part; a file path node "
              "separates its directories with '\\' (\\EFI\\BOOT\\BOOTX64.EFI)");
          Warn(NodeNumber - 1, u"");
        }
      }
    } else {
      if (Close + 1 != End) {
        Result.Error = "unexpected text after ')' at " + ColumnText(Text, Close + 1);
        return Result;
      }
      ++NodeNumber;
      FilePathRun = 0;
      const std::u16string_view Keyword = Text.substr(Start, Open - Start);
      if (!AppendKeywordNode(Out, Keyword, Text.substr(Open + 1, Close - Open - 1), Text, Start, Open + 1, Notes,
                             Result.Error)) {
        return Result;
      }
      Warn(NodeNumber, Keyword);
    }
    if (After == u',') {
      AppendBytes(Out, EndInstanceNode, sizeof(EndInstanceNode));
      FilePathRun = 0;
    }
    if (After != 0) {
      Before = After;
      ++At;
      // A separator at the very end still closes a node text, possibly an empty one.
      if (At == Text.size() && After == u'/' && !AppendEmptyNode(At, "trailing")) return Result;
    }
  }
  AppendBytes(Out, EndNode, sizeof(EndNode));
  AddNotKept(Result.Warnings, NotKept);
  Result.Ok = true;
  return Result;
}

DecodeResult DecodePath(const uint8_t* Data, size_t Size, bool DisplayOnly, bool AllowShortcuts, size_t Base) {
  DecodeResult Result;
  std::u16string& Out = Result.Text;
  bool AfterNode = false;  // a '/' goes before the next node
  size_t Offset = 0;
  size_t NotKept = 0;  // warnings past MaxWarnings
  auto Damaged = [&](std::string Message) {
    Result.Error = std::move(Message);
    AddNotKept(Result.Warnings, NotKept);
    if (AfterNode) Out.push_back(u'/');
    Out += DamageMarker;
    return Result;
  };
  for (;;) {
    const std::string Where = "node at offset " + std::to_string(Base + Offset);
    const size_t Left = Size - Offset;
    if (Left == 0) {
      return Damaged(Size == 0 ? "no data: a path needs at least its end node 7f ff 04 00"
                               : "no end node: the data ends after " + Counted(Size, "byte", "bytes"));
    }
    if (Left < HeaderLength) {
      return Damaged(Where + ": only " + Counted(Left, "byte is", "bytes are") + " left, a node header needs 4");
    }
    const auto* Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Data + Offset);
    const size_t Length = NodeLength(Node);
    if (Length < HeaderLength) return Damaged(Where + ": Length " + std::to_string(Length) + " is below 4");
    if (Length > Left) {
      return Damaged(Where + ": Length " + std::to_string(Length) + " runs past the end of the data (" +
                     Counted(Left, "byte", "bytes") + " left)");
    }
    const bool Legacy = Node->Type == LegacyEndType && (Node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE ||
                                                        Node->SubType == END_INSTANCE_DEVICE_PATH_SUBTYPE);
    const bool EndType = Node->Type == END_DEVICE_PATH_TYPE || Legacy;
    if (Legacy && Result.Warnings.size() == MaxWarnings) {
      ++NotKept;
    } else if (Legacy) {
      Result.Warnings.push_back(
          Where + ": type 0xFF is the end node of early EFI, read as type 0x7F (" +
          (Node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE ? "end of the path" : "end of an instance") + ")");
    }
    if (EndsThePath(Node)) {
      if (Length != HeaderLength) {
        return Damaged(Where + ": the end node has Length " + std::to_string(Length) + ", not 4");
      }
      if (Length != Left) {
        const size_t Extra = Left - Length;
        return Damaged("data after the end node: " + Counted(Extra, "byte", "bytes") + " from offset " +
                       std::to_string(Base + Offset + Length));
      }
      AddNotKept(Result.Warnings, NotKept);
      Result.Ok = true;
      return Result;
    }
    const bool EndOfInstance = EndType && Node->SubType == END_INSTANCE_DEVICE_PATH_SUBTYPE;
    if (EndOfInstance) {
      Out.push_back(u',');
    } else {
      std::u16string NodeText;
      if (!FormatOneNode(Node, DisplayOnly, AllowShortcuts, NodeText)) {
        return Damaged(Where + ": no text, the formatter ran out of pool memory");
      }
      if (AfterNode) Out.push_back(u'/');
      Out += EscapeControls(NodeText);
    }
    AfterNode = !EndOfInstance;
    Offset += Length;
  }
}

namespace {

std::string ErrorLine(std::string_view Message) { return "error\t" + std::string(Message); }

// Splits Request at its tabs into exactly Count fields.
bool SplitFields(std::string_view Request, std::string_view* Fields, size_t Count) {
  for (size_t Index = 0; Index + 1 < Count; ++Index) {
    const size_t Tab = Request.find('\t');
    if (Tab == std::string_view::npos) return false;
    Fields[Index] = Request.substr(0, Tab);
    Request.remove_prefix(Tab + 1);
  }
  if (Request.find('\t') != std::string_view::npos) return false;
  Fields[Count - 1] = Request;
  return true;
}

std::string ParseRequest(std::string_view KeywordText, std::string_view ParamsText) {
  std::u16string Keyword, Params;
  std::string Error;
  if (!Unescape(KeywordText, Keyword, Error)) return ErrorLine("keyword: " + Error);
  if (!Unescape(ParamsText, Params, Error)) return ErrorLine("parameters: " + Error);
  if (const size_t Nul = Keyword.find(u'\0'); Nul != std::u16string::npos) {
    return ErrorLine("keyword: NUL character at column " + std::to_string(Nul + 1));
  }
  if (const size_t Nul = Params.find(u'\0'); Nul != std::u16string::npos) {
    return ErrorLine("parameters: NUL character at column " + std::to_string(Nul + 1));
  }
  const NodeParser Parser = FindNodeParser(Keyword);
  if (Parser == nullptr) {
    std::string Mark;
    const std::u16string_view Shown = CutForMessage(Keyword, Mark);
    return ErrorLine("unknown keyword \"" + Escape(Shown) + "\"" + Mark);
  }
  const size_t FailedBefore = SimPoolFailedAllocations();
  EFI_DEVICE_PATH_PROTOCOL* Node = Parser(Params.data());
  if (SimPoolFailedAllocations() != FailedBefore) {
    PoolFree(Node);
    return ErrorLine("no node: the parser ran out of pool memory");
  }
  if (Node == nullptr) return "null";
  std::string Response = "node\t";
  Response += HexOf(NodeBytes(Node), NodeLength(Node));
  PoolFree(Node);
  return Response;
}

std::string FormatRequest(std::string_view FlagsText, std::string_view HexText) {
  unsigned Flags = 0;
  const auto [End, Status] = std::from_chars(FlagsText.data(), FlagsText.data() + FlagsText.size(), Flags);
  if (FlagsText.empty() || Status != std::errc() || End != FlagsText.data() + FlagsText.size() || Flags > 3) {
    return ErrorLine("flags must be a decimal number from 0 to 3");
  }
  Bytes Node;
  std::string Error;
  if (!ParseHexText(HexText, false, Node, Error)) return ErrorLine("bad hex: " + Error);
  if (Node.size() < HeaderLength)
    return ErrorLine("node of " + Counted(Node.size(), "byte", "bytes") + ": a header needs 4");
  const auto* Header = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Node.data());
  const size_t Length = NodeLength(Header);
  if (Length < HeaderLength) return ErrorLine("Length " + std::to_string(Length) + " is below 4");
  if (Length != Node.size()) {
    return ErrorLine("Length " + std::to_string(Length) + " is not the byte count " + std::to_string(Node.size()));
  }
  if (FindNodeFormatter(Header->Type, Header->SubType) == nullptr) {
    return ErrorLine("no formatter for type 0x" + HexOf(&Header->Type, 1) + " sub-type 0x" +
                     HexOf(&Header->SubType, 1));
  }
  std::u16string Text;
  if (!FormatOneNode(Header, (Flags & 1) != 0, (Flags & 2) != 0, Text)) {
    return ErrorLine("no text: the formatter ran out of pool memory");
  }
  std::string Response = "text\t";
  AppendEscaped(Response, Text);
  return Response;
}

}  // namespace

std::string BatchResponse(std::string_view Request) {
  std::string_view Fields[3];
  const size_t Tab = Request.find('\t');
  const std::string_view Verb = Request.substr(0, Tab);
  if (Verb != "parse" && Verb != "format") return ErrorLine("unknown request (expected parse or format)");
  if (!SplitFields(Request, Fields, 3)) return ErrorLine(std::string(Verb) + " takes exactly two tab-separated fields");
  return Verb == "parse" ? ParseRequest(Fields[1], Fields[2]) : FormatRequest(Fields[1], Fields[2]);
}

bool RunBatch(std::istream& In, std::ostream& Out) {
  std::streambuf* Input = In.rdbuf();
  if (Input == nullptr) return true;
  std::string Line;
  bool Long = false;
  while (ReadLine(*Input, MaxBatchLineBytes, Line, Long)) {
    if (Long) {
      // Answered before the rest of the line is read, which may never end.
      Out << ErrorLine("request longer than " + std::to_string(MaxBatchLineBytes) + " bytes") << '\n';
      if (!Out.flush()) return false;
      SkipLine(*Input);
      continue;
    }
    Out << BatchResponse(Line) << '\n';
    // Answers wait only while more requests are at hand (in the stream's buffer or
    // readable without waiting): a driver that sends one request and waits gets its
    // answer at once, and a piped file is answered in large writes.
    if (!Out || (Input->in_avail() <= 0 && !Out.flush())) return false;
  }
  return static_cast<bool>(Out.flush());
}

}  // namespace devpath
