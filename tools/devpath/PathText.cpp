#include "tools/devpath/PathText.h"

#include <charconv>
#include <istream>
#include <ostream>

#include "devicepath/NodeSupport.h"
#include "support/Memory.h"

namespace devpath {
namespace {

constexpr size_t HeaderLength = sizeof(EFI_DEVICE_PATH_PROTOCOL);
constexpr size_t MaxNodeBytes = 0xFFFF;
constexpr uint8_t EndInstanceNode[] = {END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, 4, 0};
constexpr uint8_t EndNode[] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};

// A keyword or text quoted for a one-line message.
std::string Quoted(std::u16string_view Text) { return "\"" + Escape(Text) + "\""; }

void AppendBytes(Bytes& Out, const uint8_t* Data, size_t Size) { Out.insert(Out.end(), Data, Data + Size); }

// A file path node (4, 4): the text as UCS-2 with its NUL, little-endian.
bool AppendFilePathNode(Bytes& Out, std::u16string_view Text, size_t Position, std::string& Error) {
  const size_t Length = HeaderLength + 2 * (Text.size() + 1);
  if (Length > MaxNodeBytes) {
    Error = "file path at position " + std::to_string(Position) + " is too long for one node (" +
            std::to_string(Text.size()) + " characters, at most " +
            std::to_string((MaxNodeBytes - HeaderLength) / 2 - 1) + ")";
    return false;
  }
  const uint8_t Header[] = {MEDIA_DEVICE_PATH, 4, static_cast<uint8_t>(Length), static_cast<uint8_t>(Length >> 8)};
  AppendBytes(Out, Header, sizeof(Header));
  for (const char16_t Unit : Text) {
    Out.push_back(static_cast<uint8_t>(Unit));
    Out.push_back(static_cast<uint8_t>(Unit >> 8));
  }
  Out.push_back(0);
  Out.push_back(0);
  return true;
}

// KEYWORD(PARAMS) through the keyword's parser, which gets a writable copy of PARAMS.
bool AppendKeywordNode(Bytes& Out, std::u16string_view Keyword, std::u16string_view Params, size_t Position,
                       std::string& Error) {
  if (Keyword.empty()) {
    Error = "node without a keyword at position " + std::to_string(Position);
    return false;
  }
  const NodeParser Parser = FindNodeParser(Keyword);
  if (Parser == nullptr) {
    Error = "unknown keyword " + Quoted(Keyword) + " at position " + std::to_string(Position);
    return false;
  }
  std::u16string Writable(Params);
  EFI_DEVICE_PATH_PROTOCOL* Node = Parser(Writable.data());
  if (Node == nullptr) {
    Error =
        "the " + Quoted(Keyword) + " parser built no node from its parameters at position " + std::to_string(Position);
    return false;
  }
  AppendBytes(Out, NodeBytes(Node), NodeLength(Node));
  PoolFree(Node);
  return true;
}

}  // namespace

NodeParser FindNodeParser(std::u16string_view Keyword) {
  for (const NodeParserRow* Row = NodeParserTable; Row->Keyword != nullptr; ++Row) {
    if (Keyword == Row->Keyword) return Row->Parser;
  }
  return nullptr;
}

NodeFormatter FindNodeFormatter(UINT8 Type, UINT8 SubType) {
  for (const NodeFormatterRow* Row = NodeFormatterTable; Row->Formatter != nullptr; ++Row) {
    if (Row->Type == Type && Row->SubType == SubType) return Row->Formatter;
  }
  return nullptr;
}

std::u16string FormatOneNode(const EFI_DEVICE_PATH_PROTOCOL* Node, bool DisplayOnly, bool AllowShortcuts) {
  TextBuffer Buffer{};
  if (const NodeFormatter Formatter = FindNodeFormatter(Node->Type, Node->SubType); Formatter != nullptr) {
    Formatter(&Buffer, Node, DisplayOnly ? TRUE : FALSE, AllowShortcuts ? TRUE : FALSE);
  } else {
    AppendGenericNode(&Buffer, Node);
  }
  std::u16string Text;
  if (Buffer.Text != nullptr) {
    Text.assign(Buffer.Text, Buffer.Length);
    PoolFree(Buffer.Text);
  }
  return Text;
}

EncodeResult EncodePath(std::u16string_view Text) {
  EncodeResult Result;
  Bytes& Out = Result.Path;
  Out.reserve(Text.size() + sizeof(EndNode));
  const size_t Npos = std::u16string_view::npos;
  char16_t Before = 0;  // the separator before the current node text, 0 at the start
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
          Result.Error = "unbalanced parentheses: ')' at position " + std::to_string(At) + " closes nothing";
          return Result;
        }
        if (--Depth == 0 && Close == Npos) Close = At;
      }
    }
    if (Depth != 0) {
      Result.Error = "unbalanced parentheses: '(' at position " + std::to_string(Open) + " is never closed";
      return Result;
    }
    const size_t End = At;
    const char16_t After = At < Text.size() ? Text[At] : 0;
    const std::u16string_view Node = Text.substr(Start, End - Start);
    if (Open == Npos) {
      // An empty text is an empty file path only next to a '/': "A//B" holds one,
      // while "A," and "," end an instance and hold none.
      if ((!Node.empty() || Before == u'/' || After == u'/') && !AppendFilePathNode(Out, Node, Start, Result.Error)) {
        return Result;
      }
    } else {
      if (Close + 1 != End) {
        Result.Error = "unexpected text after ')' at position " + std::to_string(Close + 1);
        return Result;
      }
      if (!AppendKeywordNode(Out, Text.substr(Start, Open - Start), Text.substr(Open + 1, Close - Open - 1), Start,
                             Result.Error)) {
        return Result;
      }
    }
    if (After == u',') AppendBytes(Out, EndInstanceNode, sizeof(EndInstanceNode));
    if (After != 0) {
      Before = After;
      ++At;
      // A separator at the very end still closes a node text, possibly an empty one.
      if (At == Text.size() && After == u'/' && !AppendFilePathNode(Out, u"", At, Result.Error)) return Result;
    }
  }
  AppendBytes(Out, EndNode, sizeof(EndNode));
  Result.Ok = true;
  return Result;
}

DecodeResult DecodePath(const uint8_t* Data, size_t Size, bool DisplayOnly, bool AllowShortcuts) {
  DecodeResult Result;
  std::u16string& Out = Result.Text;
  bool AfterNode = false;  // a '/' goes before the next node
  size_t Offset = 0;
  for (;;) {
    const std::string Where = "node at offset " + std::to_string(Offset);
    const size_t Left = Size - Offset;
    if (Left == 0) {
      Result.Error = Size == 0 ? "no data: a path needs at least its end node 7f ff 04 00"
                               : "no end node: the data ends after " + std::to_string(Size) + " bytes";
      return Result;
    }
    if (Left < HeaderLength) {
      Result.Error = Where + ": only " + std::to_string(Left) + " bytes left, a node header needs 4";
      return Result;
    }
    const auto* Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Data + Offset);
    const size_t Length = NodeLength(Node);
    if (Length < HeaderLength) {
      Result.Error = Where + ": Length " + std::to_string(Length) + " is below 4";
      return Result;
    }
    if (Length > Left) {
      Result.Error = Where + ": Length " + std::to_string(Length) + " runs past the end of the data (" +
                     std::to_string(Left) + " bytes left)";
      return Result;
    }
    if (Node->Type == END_DEVICE_PATH_TYPE && Node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE) {
      if (Length != HeaderLength) {
        Result.Error = Where + ": the end node has Length " + std::to_string(Length) + ", not 4";
        return Result;
      }
      if (Length != Left) {
        const size_t Extra = Left - Length;
        Result.Error = "data after the end node: " + std::to_string(Extra) + (Extra == 1 ? " byte" : " bytes") +
                       " from offset " + std::to_string(Offset + Length);
        return Result;
      }
      Result.Ok = true;
      return Result;
    }
    const bool EndOfInstance = Node->Type == END_DEVICE_PATH_TYPE && Node->SubType == END_INSTANCE_DEVICE_PATH_SUBTYPE;
    if (AfterNode && !EndOfInstance) Out.push_back(u'/');
    Out += FormatOneNode(Node, DisplayOnly, AllowShortcuts);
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
  const NodeParser Parser = FindNodeParser(Keyword);
  if (Parser == nullptr) return ErrorLine("unknown keyword " + Quoted(Keyword));
  EFI_DEVICE_PATH_PROTOCOL* Node = Parser(Params.data());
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
    return ErrorLine("node of " + std::to_string(Node.size()) + " bytes: a header needs 4");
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
  std::string Response = "text\t";
  AppendEscaped(Response, FormatOneNode(Header, (Flags & 1) != 0, (Flags & 2) != 0));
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

void RunBatch(std::istream& In, std::ostream& Out) {
  std::string Line;
  while (std::getline(In, Line)) {
    Out << BatchResponse(Line) << '\n';
    Out.flush();
  }
}

}  // namespace devpath
