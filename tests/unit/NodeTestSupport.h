// Helpers for node parser and formatter tests: hex byte texts, parsing a parameter
// text through a keyword's table row, formatting a node from an exactly-sized block
// (so the sanitizers catch any read outside it), and the generic form as the tests
// expect it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "devicepath/DevicePath.h"

using Bytes = std::vector<uint8_t>;

// "01 01 06 00 02 1F" (blanks optional) to bytes.
inline Bytes HexBytes(const std::string& Text) {
  Bytes Out;
  std::string Digits;
  for (char C : Text) {
    if (C != ' ') Digits.push_back(C);
  }
  for (size_t Index = 0; Index + 1 < Digits.size(); Index += 2) {
    Out.push_back(static_cast<uint8_t>(std::stoul(Digits.substr(Index, 2), nullptr, 16)));
  }
  return Out;
}

inline std::string HexText(const Bytes& Data) {
  std::string Out;
  char Pair[4];
  for (size_t Index = 0; Index < Data.size(); ++Index) {
    std::snprintf(Pair, sizeof(Pair), Index == 0 ? "%02X" : " %02X", Data[Index]);
    Out += Pair;
  }
  return Out;
}

inline NodeParser FindParser(const std::string& Keyword) {
  const std::u16string Wanted = U16(Keyword);
  for (const NodeParserRow* Row = NodeParserTable; Row->Keyword != nullptr; ++Row) {
    if (Wanted == Row->Keyword) return Row->Parser;
  }
  return nullptr;
}

inline NodeFormatter FindFormatter(uint8_t Type, uint8_t SubType) {
  for (const NodeFormatterRow* Row = NodeFormatterTable; Row->Formatter != nullptr; ++Row) {
    if (Row->Type == Type && Row->SubType == SubType) return Row->Formatter;
  }
  return nullptr;
}

// Runs the keyword's parser on a writable copy of Params (UTF-8, ASCII in practice; a
// character above 0x7F is taken as one UCS-2 unit per byte). nullopt when the parser
// returns NULL. The node is released.
inline std::optional<Bytes> ParseWith(const std::string& Keyword, const std::u16string& Params) {
  NodeParser Parser = FindParser(Keyword);
  EXPECT_NE(Parser, nullptr) << "no parser row for " << Keyword;
  if (Parser == nullptr) return std::nullopt;
  std::u16string Writable = Params;
  EFI_DEVICE_PATH_PROTOCOL* Node = Parser(Writable.data());
  if (Node == nullptr) return std::nullopt;
  const auto* Raw = reinterpret_cast<const uint8_t*>(Node);
  Bytes Out(Raw, Raw + NodeLength(Node));
  DriverBootServices->FreePool(Node);
  return Out;
}
inline std::optional<Bytes> Parse(const std::string& Keyword, const std::string& Params) {
  return ParseWith(Keyword, U16(Params));
}

// "Pci(0x1F,0x2)" into keyword and parameter text (up to the last ')').
inline bool SplitNodeText(const std::string& Text, std::string& Keyword, std::string& Params) {
  const size_t Open = Text.find('(');
  if (Open == std::string::npos || Text.empty() || Text.back() != ')') return false;
  Keyword = Text.substr(0, Open);
  Params = Text.substr(Open + 1, Text.size() - Open - 2);
  return true;
}
inline std::optional<Bytes> ParseNodeText(const std::string& Text) {
  std::string Keyword, Params;
  if (!SplitNodeText(Text, Keyword, Params)) return std::nullopt;
  return Parse(Keyword, Params);
}

// Formats Node through its NodeFormatterTable row from a heap block of exactly
// Node.size() bytes. The caller sets the Length field. Returns the appended text.
inline std::u16string FormatNodeU16(const Bytes& Node, bool DisplayOnly = false, bool AllowShortcuts = false) {
  EXPECT_GE(Node.size(), 4u);
  if (Node.size() < 4) return {};
  NodeFormatter Formatter = FindFormatter(Node[0], Node[1]);
  EXPECT_NE(Formatter, nullptr) << "no formatter row for " << int(Node[0]) << "," << int(Node[1]);
  if (Formatter == nullptr) return {};
  std::unique_ptr<uint8_t[]> Exact(new uint8_t[Node.size()]);
  std::memcpy(Exact.get(), Node.data(), Node.size());
  TextBuffer Buffer{};
  Formatter(&Buffer, reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Exact.get()), DisplayOnly, AllowShortcuts);
  std::u16string Text = Buffer.Text != nullptr ? std::u16string(Buffer.Text, Buffer.Length) : std::u16string();
  if (Buffer.Text != nullptr) DriverBootServices->FreePool(Buffer.Text);
  return Text;
}
inline std::string FormatNode(const Bytes& Node, bool DisplayOnly = false, bool AllowShortcuts = false) {
  std::u16string Text = FormatNodeU16(Node, DisplayOnly, AllowShortcuts);
  return Narrow(Text.c_str());
}

// FormatNode with the node starting at an odd address, as a node inside a path may; the
// sanitize preset flags any misaligned read of its fields.
inline std::string FormatNodeAtOddAddress(const Bytes& Node, bool DisplayOnly = false, bool AllowShortcuts = false) {
  NodeFormatter Formatter = Node.size() >= 4 ? FindFormatter(Node[0], Node[1]) : nullptr;
  EXPECT_NE(Formatter, nullptr);
  if (Formatter == nullptr) return {};
  std::unique_ptr<uint8_t[]> Block(new uint8_t[Node.size() + 1]);
  std::memcpy(Block.get() + 1, Node.data(), Node.size());
  TextBuffer Buffer{};
  Formatter(&Buffer, reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Block.get() + 1), DisplayOnly, AllowShortcuts);
  std::string Text = Narrow(Buffer.Text);
  if (Buffer.Text != nullptr) DriverBootServices->FreePool(Buffer.Text);
  return Text;
}

// The generic form as written by AppendGenericNode, computed independently.
inline std::string GenericForm(const Bytes& Node) {
  static const char* const Names[] = {nullptr, "HardwarePath", "AcpiPath", "Msg", "MediaPath", "BbsPath"};
  char Head[64];
  if (Node[0] >= 1 && Node[0] <= 5) {
    std::snprintf(Head, sizeof(Head), "%s(0x%X,", Names[Node[0]], Node[1]);
  } else {
    std::snprintf(Head, sizeof(Head), "Path(0x%X,0x%X,", Node[0], Node[1]);
  }
  std::string Out = Head;
  const size_t Length = Node[2] | (Node[3] << 8);
  for (size_t Index = 4; Index < Length && Index < Node.size(); ++Index) {
    char Pair[3];
    std::snprintf(Pair, sizeof(Pair), "%02X", Node[Index]);
    Out += Pair;
  }
  return Out + ")";
}

// A copy of the first Length bytes of Node with its Length field set to Length.
inline Bytes Truncated(const Bytes& Node, size_t Length) {
  Bytes Out(Node.begin(), Node.begin() + static_cast<std::ptrdiff_t>(std::min(Length, Node.size())));
  Out.resize(Length, 0);
  Out[2] = static_cast<uint8_t>(Length);
  Out[3] = static_cast<uint8_t>(Length >> 8);
  return Out;
}

// Formats Node cut to every Length from 4 up to MaxLength, with all four flag
// combinations, each from an exactly-sized block; a node shorter than MinLength must
// come out in the generic form. Run under the sanitizers this catches any read outside
// the node.
inline void FormatAtEveryLength(const Bytes& Node, size_t MinLength, size_t MaxLength) {
  for (size_t Length = 4; Length <= MaxLength; ++Length) {
    const Bytes Cut = Truncated(Node, Length);
    for (int Flags = 0; Flags < 4; ++Flags) {
      const std::string Text = FormatNode(Cut, (Flags & 1) != 0, (Flags & 2) != 0);
      if (Length < MinLength) {
        EXPECT_EQ(Text, GenericForm(Cut)) << "Length " << Length << " flags " << Flags;
      }
    }
  }
}
