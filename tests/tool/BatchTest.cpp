// The batch protocol: escaped texts both ways, each request and each error, one
// response line per request line, and no pool block left after a run.
#include <sstream>
#include <vector>

#include "ToolTestSupport.h"

namespace devpath_test {
namespace {

class BatchTest : public PoolTest {};

TEST(BatchEscapeTest, UnescapeReadsEachEscapeAndUtf8) {
  const std::pair<std::string, std::u16string> Rows[] = {
      {"", u""},
      {"Pci", u"Pci"},
      {"a\\\\b", u"a\\b"},
      {"\\t\\n\\r", u"\t\n\r"},
      {"\\u0000\\u001f\\uD800\\udc00\\uFFFF", std::u16string(u"\0\x1f\xd800\xdc00\xffff", 5)},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00e9\u20ac"},
      {"x\\u0041y", u"xAy"},
  };
  for (const auto& [Escaped, Text] : Rows) {
    std::u16string Out;
    std::string Error;
    EXPECT_TRUE(devpath::Unescape(Escaped, Out, Error)) << Escaped << ": " << Error;
    EXPECT_EQ(Out, Text) << Escaped;
  }
}

TEST(BatchEscapeTest, UnescapeRefusesBadEscapesAndCharactersAboveFfff) {
  const std::pair<std::string, std::string> Rows[] = {
      {"\\", "bad escape at byte 0"},
      {"ab\\x", "bad escape at byte 2"},
      {"\\0", "bad escape at byte 0"},
      {"\\u12", "bad \\u escape at byte 0 (four hexadecimal digits needed)"},
      {"\\u12g4", "bad \\u escape at byte 0 (four hexadecimal digits needed)"},
      {"\\U0041", "bad escape at byte 0"},
      {"a\xF0\x9F\x98\x80", "character above U+FFFF at byte 1"},
      {"\xFF", "malformed UTF-8 at byte 0"},
      {"\xC3", "malformed UTF-8 at byte 0"},
      {"\xC0\x80", "malformed UTF-8 at byte 0"},      // overlong NUL
      {"\xED\xA0\x80", "malformed UTF-8 at byte 0"},  // an encoded surrogate: \uD800 is the way
  };
  for (const auto& [Escaped, Message] : Rows) {
    std::u16string Out;
    std::string Error;
    EXPECT_FALSE(devpath::Unescape(Escaped, Out, Error)) << Escaped;
    EXPECT_EQ(Error, Message) << Escaped;
  }
}

TEST(BatchEscapeTest, EscapeWritesControlsDeleteAndSurrogatesAsCodeUnits) {
  const std::pair<std::u16string, std::string> Rows[] = {
      {u"Pci(0x1F,0x2)", "Pci(0x1F,0x2)"},
      {u"\\EFI\tA\nB\rC", "\\\\EFI\\tA\\nB\\rC"},
      {std::u16string(u"\0\x01\x1f\x7f ~", 6), "\\u0000\\u0001\\u001f\\u007f ~"},
      {u"\xd83d\xde00", "\\ud83d\\ude00"},  // a pair is two code units, each escaped
      {u"\u00e9\u20ac\uffff", "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF"},
  };
  for (const auto& [Text, Escaped] : Rows) {
    EXPECT_EQ(devpath::Escape(Text), Escaped);
    std::u16string Back;
    std::string Error;
    ASSERT_TRUE(devpath::Unescape(Escaped, Back, Error)) << Error;
    EXPECT_EQ(Back, Text) << Escaped;
  }
}

TEST_F(BatchTest, RequestsGetTheirResponses) {
  const std::pair<std::string, std::string> Rows[] = {
      {"parse\tHardwarePath\t0x9,00FF", "node\t0109060000ff"},
      {"parse\tPath\t1,1,0100", "node\t010106000100"},
      {"parse\tMsg\t0x1", "node\t03010400"},
      {"parse\tMsg\t", "node\t03000400"},
      {"parse\tPath\t6,1,\\u0041\\u0062", "node\t06010500ab"},
      {"parse\tPath\t1,1," + std::string(2 * 65532, '0'), "null"},
      {"format\t0\t7f010400", "text\t,"},
      {"format\t3\t7f010400", "text\t,"},
  };
  for (const auto& [Request, Response] : Rows) EXPECT_EQ(devpath::BatchResponse(Request), Response) << Request;
}

TEST_F(BatchTest, BadRequestsGetOneErrorLine) {
  const std::pair<std::string, std::string> Rows[] = {
      {"", "unknown request (expected parse or format)"},
      {"hello", "unknown request (expected parse or format)"},
      {"PARSE\tPci\t0,0", "unknown request (expected parse or format)"},
      {"parse", "parse takes exactly two tab-separated fields"},
      {"parse\tPci", "parse takes exactly two tab-separated fields"},
      {"parse\tPci\t0\t0", "parse takes exactly two tab-separated fields"},
      {"parse\tNope\t1", "unknown keyword \"Nope\""},
      {"parse\tpci\t1", "unknown keyword \"pci\""},
      {"parse\tP\\nci\t1", "unknown keyword \"P\\nci\""},
      // A NUL would end the text a parser sees, which would build a node from the rest.
      {"parse\tPci\\u0000\t1", "keyword: NUL character at column 4"},
      {"parse\tPath\t6,1,AB\\u0000CD", "parameters: NUL character at column 7"},
      {std::string("parse\tPci\t0x1F\0,0x2", 18), "parameters: NUL character at column 5"},
      {"parse\tPci\\q\t1", "keyword: bad escape at byte 3"},
      {"parse\tPci\t\\u00", "parameters: bad \\u escape at byte 0 (four hexadecimal digits needed)"},
      {"parse\tPci\t\xF0\x9F\x98\x80", "parameters: character above U+FFFF at byte 0"},
      {"format\t0", "format takes exactly two tab-separated fields"},
      {"format\t\t7f010400", "flags must be a decimal number from 0 to 3"},
      {"format\t4\t7f010400", "flags must be a decimal number from 0 to 3"},
      {"format\t0x1\t7f010400", "flags must be a decimal number from 0 to 3"},
      {"format\t-1\t7f010400", "flags must be a decimal number from 0 to 3"},
      {"format\t0\t7f01040", "bad hex: odd number of hexadecimal digits (a byte is cut short at column 7)"},
      {"format\t0\t7f01040g", "bad hex: not a hexadecimal digit at column 8"},
      {"format\t0\t7f01 0400", "bad hex: not a hexadecimal digit at column 5"},
      {"format\t0\t", "node of 0 bytes: a header needs 4"},
      {"format\t0\t7f01", "node of 2 bytes: a header needs 4"},
      {"format\t0\t7f010300", "Length 3 is below 4"},
      {"format\t0\t7f010500", "Length 5 is not the byte count 4"},
      {"format\t0\t7f01040000", "Length 4 is not the byte count 5"},
      {"format\t0\t7fff0400", "no formatter for type 0x7f sub-type 0xff"},
      {"format\t0\t01090400", "no formatter for type 0x01 sub-type 0x09"},
  };
  for (const auto& [Request, Message] : Rows) {
    EXPECT_EQ(devpath::BatchResponse(Request), "error\t" + Message) << Request;
  }
}

// A run answers every line in order, the last one without its LF included, and
// leaves no pool block behind.
TEST_F(BatchTest, RunAnswersEveryLineAndReleasesEveryBlock) {
  std::string Requests;
  std::string Expected;
  for (int Round = 0; Round < 200; ++Round) {
    Requests += "parse\tHardwarePath\t0x9,00FF\nformat\t2\t7f010400\n\nparse\tPath\t1,1," + std::string(131064, '0') +
                "\nformat\t0\t0109060000ff\nparse\tNope\t\n";
    Expected +=
        "node\t0109060000ff\ntext\t,\nerror\tunknown request (expected parse or format)\nnull\n"
        "error\tno formatter for type 0x01 sub-type 0x09\nerror\tunknown keyword \"Nope\"\n";
  }
  Requests += "format\t1\t7f010400";
  Expected += "text\t,\n";
  std::istringstream In(Requests);
  std::ostringstream Out;
  devpath::RunBatch(In, Out);
  EXPECT_EQ(Out.str(), Expected);
  EXPECT_EQ(SimPoolLiveBlocks(), 0u);
}

// Output that records what each flush delivered.
class FlushLog : public std::stringbuf {
 public:
  std::vector<std::string> Flushed;  // the whole output at each flush

 protected:
  int sync() override {
    Flushed.push_back(str());
    return 0;
  }
};

// Input that, like a driver writing one request and waiting for its answer, hands out
// the next request only once the answer to the previous one has been flushed.
class OneRequestAtATime : public std::streambuf {
 public:
  OneRequestAtATime(std::vector<std::string> Requests, const FlushLog& Log) : Requests(std::move(Requests)), Log(Log) {}
  size_t Waited = 0;  // requests handed out only after the answer before them was flushed

 protected:
  int_type underflow() override {
    if (Next == Requests.size()) return traits_type::eof();
    if (Next == 0 || Log.Flushed.size() >= Next) ++Waited;
    Current = Requests[Next++] + "\n";
    setg(Current.data(), Current.data(), Current.data() + Current.size());
    return traits_type::to_int_type(Current[0]);
  }

 private:
  std::vector<std::string> Requests;
  const FlushLog& Log;
  size_t Next = 0;
  std::string Current;
};

// Each answer is flushed as soon as no further request is waiting, so a driver that
// sends one request at a time is answered at once.
TEST_F(BatchTest, RequestSentAloneIsAnsweredAtOnce) {
  FlushLog Log;
  std::ostream Out(&Log);
  OneRequestAtATime In({"parse\tPci\t0x1F,0x2", "format\t0\t01010600021f", "parse\tNope\t"}, Log);
  std::istream Input(&In);
  EXPECT_TRUE(devpath::RunBatch(Input, Out));
  EXPECT_EQ(In.Waited, 3u);
  ASSERT_GE(Log.Flushed.size(), 3u);
  EXPECT_EQ(Log.Flushed[0], "node\t01010600021f\n");
  EXPECT_EQ(Log.Flushed[1], "node\t01010600021f\ntext\tPci(0x1F,0x2)\n");
}

// Requests already at hand are answered together: the answers wait for the input to
// run dry, and are all delivered then.
TEST_F(BatchTest, RequestsAtHandAreAnsweredInOneWrite) {
  std::string Requests;
  for (int Index = 0; Index < 100; ++Index) Requests += "parse\tPci\t0x1F,0x2\n";
  std::istringstream In(Requests);
  FlushLog Log;
  std::ostream Out(&Log);
  EXPECT_TRUE(devpath::RunBatch(In, Out));
  ASSERT_FALSE(Log.Flushed.empty());
  EXPECT_EQ(Log.Flushed.front().size(), 100 * std::string("node\t01010600021f\n").size());
}

}  // namespace
}  // namespace devpath_test
