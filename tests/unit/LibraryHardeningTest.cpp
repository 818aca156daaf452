// The whole library under failure and hostile lengths, driven by the shared corpus of
// node texts (tests/corpus/nodes.txt): every parser made to fail at each of its
// allocations, every formatter made to fail at each of its allocations, and every
// formatter given its node at every Length up to eight bytes past its size.
#include <fstream>
#include <set>

#include "NodeTestSupport.h"

namespace {
struct CorpusNode {
  std::string Text;
  std::string Keyword;
  std::string Params;
};

std::vector<CorpusNode> LoadCorpus() {
  std::vector<CorpusNode> Nodes;
  std::ifstream File(NODE_CORPUS_PATH);
  std::string Line;
  while (std::getline(File, Line)) {
    if (Line.empty() || Line[0] == '#') continue;
    CorpusNode Node{Line, {}, {}};
    if (SplitNodeText(Line, Node.Keyword, Node.Params)) Nodes.push_back(Node);
  }
  return Nodes;
}

const std::vector<CorpusNode>& Corpus() {
  static const std::vector<CorpusNode> Nodes = LoadCorpus();
  return Nodes;
}

// Nodes no keyword builds: a file path (there is no parser row) and the end of an
// instance.
const Bytes HandMadeNodes[] = {
    HexBytes("04 04 0E 00 5C 00 41 00 2E 00 65 00 66 00"),  // \A.ef without its NUL: generic form
    HexBytes("04 04 0C 00 5C 00 41 00 42 00 00 00"),        // \AB
    HexBytes("7F 01 04 00"),
};

std::vector<Bytes> AllNodes() {
  std::vector<Bytes> Nodes(std::begin(HandMadeNodes), std::end(HandMadeNodes));
  for (const CorpusNode& Node : Corpus()) {
    std::optional<Bytes> Parsed = Parse(Node.Keyword, Node.Params);
    if (Parsed) Nodes.push_back(*Parsed);
  }
  return Nodes;
}

class LibraryHardeningTest : public PoolTest {};

TEST_F(LibraryHardeningTest, CorpusCoversEveryKeywordAndEveryFormatterRow) {
  std::set<std::string> Keywords;
  for (const CorpusNode& Node : Corpus()) Keywords.insert(Node.Keyword);
  for (const NodeParserRow* Row = NodeParserTable; Row->Keyword != nullptr; ++Row) {
    EXPECT_EQ(Keywords.count(Narrow(Row->Keyword)), 1u) << "no corpus text for " << Narrow(Row->Keyword);
  }
  std::set<std::pair<int, int>> Pairs;
  for (const Bytes& Node : AllNodes()) Pairs.insert({Node[0], Node[1]});
  for (const NodeFormatterRow* Row = NodeFormatterTable; Row->Formatter != nullptr; ++Row) {
    EXPECT_EQ(Pairs.count({Row->Type, Row->SubType}), 1u)
        << "no corpus node for formatter row " << int(Row->Type) << "," << int(Row->SubType);
  }
}

TEST_F(LibraryHardeningTest, CorpusTextsParseAndReadBackToTheSameBytes) {
  for (const CorpusNode& Node : Corpus()) {
    std::optional<Bytes> Parsed = Parse(Node.Keyword, Node.Params);
    ASSERT_TRUE(Parsed.has_value()) << Node.Text;
    const std::string Text = FormatNode(*Parsed, false, true);
    std::optional<Bytes> Again = ParseNodeText(Text);
    ASSERT_TRUE(Again.has_value()) << Node.Text << " was written as " << Text;
    EXPECT_EQ(HexText(*Again), HexText(*Parsed)) << Node.Text << " was written as " << Text;
  }
}

TEST_F(LibraryHardeningTest, EveryParserFailsCleanlyAtEachOfItsAllocations) {
  for (const CorpusNode& Node : Corpus()) {
    const size_t Before = SimPoolAllocationCount();
    ASSERT_TRUE(Parse(Node.Keyword, Node.Params).has_value()) << Node.Text;
    const size_t Allocations = SimPoolAllocationCount() - Before;
    EXPECT_GE(Allocations, 1u) << Node.Text;
    for (size_t K = 1; K <= Allocations; ++K) {
      SimPoolFailAllocation(K);
      EXPECT_FALSE(Parse(Node.Keyword, Node.Params).has_value()) << Node.Text << " with allocation " << K << " failing";
      SimPoolFailAllocation(0);
      EXPECT_EQ(SimPoolLiveBlocks(), 0u) << Node.Text << " leaked with allocation " << K << " failing";
    }
  }
}

TEST_F(LibraryHardeningTest, EveryFormatterSurvivesEachOfItsAllocationsFailing) {
  for (const Bytes& Node : AllNodes()) {
    for (int Flags = 0; Flags < 4; ++Flags) {
      const size_t Before = SimPoolAllocationCount();
      const std::string Whole = FormatNode(Node, Flags & 1, Flags & 2);
      const size_t Allocations = SimPoolAllocationCount() - Before;
      for (size_t K = 1; K <= Allocations; ++K) {
        SimPoolFailAllocation(K);
        // A failed growth empties the buffer and later appends start afresh, so what
        // is left is a tail of the whole text; FormatNode frees it and PoolTest checks
        // that nothing stays live.
        const std::string Tail = FormatNode(Node, Flags & 1, Flags & 2);
        SimPoolFailAllocation(0);
        EXPECT_TRUE(Whole.size() >= Tail.size() && Whole.compare(Whole.size() - Tail.size(), Tail.size(), Tail) == 0)
            << HexText(Node) << ": " << Tail << " is not a tail of " << Whole;
        EXPECT_EQ(SimPoolLiveBlocks(), 0u) << HexText(Node) << " leaked with allocation " << K << " failing";
      }
    }
  }
}

TEST_F(LibraryHardeningTest, EveryFormatterReadsOnlyItsNodeAtEveryLength) {
  for (const Bytes& Node : AllNodes()) {
    Bytes Longer = Node;
    Longer.resize(Node.size() + 8, 0x5A);
    FormatAtEveryLength(Longer, 0, Longer.size());
  }
}
}  // namespace
