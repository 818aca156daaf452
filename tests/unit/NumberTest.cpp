/*
 * Table-driven checks of the number parsers, the hexadecimal digit lookup and the bounded text
 * length. The decimal and hexadecimal parsers share one signature, so a common row checker and the
 * loops over both run the same assertions on either. Results are preset to a marker before a
 * parser call, which lets a test tell a stored value from one that was left alone. The looser
 * hexadecimal parser returns its value directly, so its cases can check only the number, not a
 * status or an end position.
 */
#include <cctype>
#include <string>

#include "TestSupport.h"
#include "support/Number.h"

namespace {
// Both the largest value that fits and the value stored on overflow, so only the status tells the
// two apart.
constexpr UINTN AllOnes = ~UINTN{0};
constexpr UINTN Untouched = 0x5A5A5A5A5A5A5A5AULL;

using ParseFn = EFI_STATUS (*)(const CHAR16*, const CHAR16**, UINTN*);

// Value and EndOffset are checked for failing rows too: an overflow still stores a result and an
// end position.
struct ParseRow {
  const char* Text;
  EFI_STATUS Status;
  UINTN Value;
  std::size_t EndOffset;  // where End points, from the start of the text
};

// Text must outlive the checks, because End points into its buffer and the offset is taken by
// subtracting its start.
void CheckRows(ParseFn Parse, const char* Name, const std::vector<ParseRow>& Rows) {
  for (const ParseRow& Row : Rows) {
    const std::u16string Text = U16(Row.Text);
    const CHAR16* End = nullptr;
    UINTN Value = Untouched;
    EXPECT_EQ(Parse(Text.c_str(), &End, &Value), Row.Status) << Name << " '" << Row.Text << "'";
    EXPECT_EQ(Value, Row.Value) << Name << " '" << Row.Text << "'";
    EXPECT_EQ(End - Text.c_str(), static_cast<std::ptrdiff_t>(Row.EndOffset)) << Name << " '" << Row.Text << "'";
    // End is optional and does not change the outcome.
    Value = Untouched;
    EXPECT_EQ(Parse(Text.c_str(), nullptr, &Value), Row.Status) << Name << " '" << Row.Text << "' without End";
    EXPECT_EQ(Value, Row.Value) << Name << " '" << Row.Text << "' without End";
  }
}

TEST(ParseDecimal, ConvertsSkipsAndStops) {
  // On overflow End stays on the digit that did not fit. For 18446744073709551616 the first 19
  // digits give 1844674407370955161; appending the 6 would exceed the maximum, so End is 19.
  // Blanks alone are consumed, giving offset 3 for three of them.
  CheckRows(ParseDecimal, "ParseDecimal",
            {
                {"", EFI_SUCCESS, 0, 0},
                {"   ", EFI_SUCCESS, 0, 3},
                {"\t42", EFI_SUCCESS, 42, 3},
                {" \t 9x", EFI_SUCCESS, 9, 4},
                {"007", EFI_SUCCESS, 7, 3},
                {"000", EFI_SUCCESS, 0, 3},
                {"12ab", EFI_SUCCESS, 12, 2},
                {"abc", EFI_SUCCESS, 0, 0},
                {"0x10", EFI_SUCCESS, 0, 1},  // no prefix in decimal
                {"1 2", EFI_SUCCESS, 1, 1},
                {"-5", EFI_SUCCESS, 0, 0},
                {"18446744073709551615", EFI_SUCCESS, AllOnes, 20},
                {"0018446744073709551615,", EFI_SUCCESS, AllOnes, 22},
                {"18446744073709551616", EFI_UNSUPPORTED, AllOnes, 19},
                {"18446744073709551620", EFI_UNSUPPORTED, AllOnes, 19},
                {"184467440737095516150", EFI_UNSUPPORTED, AllOnes, 20},
                {"99999999999999999999", EFI_UNSUPPORTED, AllOnes, 19},
                {"1844674407370955161", EFI_SUCCESS, 1844674407370955161ULL, 19},
            });
}

TEST(ParseHex, ConvertsPrefixesAndStops) {
  // The prefix may follow several zeros, so 000x7 gives 7, but it counts once: 0x0x7 stops at the
  // second x with End 3. Leading zeros do not count towards overflow, which begins at the
  // seventeenth significant digit.
  CheckRows(ParseHex, "ParseHex",
            {
                {"", EFI_SUCCESS, 0, 0},
                {"0x1F", EFI_SUCCESS, 31, 4},
                {"0X1f", EFI_SUCCESS, 31, 4},
                {" 0x1f", EFI_SUCCESS, 31, 5},
                {"1f", EFI_SUCCESS, 31, 2},
                {"aBcDeF", EFI_SUCCESS, 0xABCDEF, 6},
                {"0x", EFI_SUCCESS, 0, 2},
                {"0x1G", EFI_SUCCESS, 1, 3},
                {"x10", EFI_SUCCESS, 0, 0},
                {"  X10", EFI_SUCCESS, 0, 0},  // End stays at the very start, before the blanks
                {"0 x10", EFI_SUCCESS, 0, 1},
                {"000x7", EFI_SUCCESS, 7, 5},
                {"0x0x7", EFI_SUCCESS, 0, 3},
                {"g", EFI_SUCCESS, 0, 0},
                {"FFFFFFFFFFFFFFFF", EFI_SUCCESS, AllOnes, 16},
                {"0000FFFFFFFFFFFFFFFF", EFI_SUCCESS, AllOnes, 20},
                {"0x0000FFFFFFFFFFFFFFFF", EFI_SUCCESS, AllOnes, 22},
                {"FFFFFFFFFFFFFFFE", EFI_SUCCESS, AllOnes - 1, 16},
                {"10000000000000000", EFI_UNSUPPORTED, AllOnes, 16},
                {"FFFFFFFFFFFFFFFFF", EFI_UNSUPPORTED, AllOnes, 16},
                {"0x1FFFFFFFFFFFFFFFF", EFI_UNSUPPORTED, AllOnes, 18},
            });
}

TEST(ParseDecimalAndHex, RefuseNullOperandsWithoutWriting) {
  for (ParseFn Parse : {ParseDecimal, ParseHex}) {
    const CHAR16* End = u"sentinel";
    const CHAR16* const Before = End;
    UINTN Value = Untouched;
    EXPECT_EQ(Parse(nullptr, &End, &Value), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Parse(u"12", &End, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ(End, Before);
    EXPECT_EQ(Value, Untouched);
  }
}

// The limit counts characters before the NUL: 1,000,000 is accepted, one more is not,
// and the refusal comes before any character is interpreted.
TEST(ParseDecimalAndHex, LengthLimitIsOneMillionCharacters) {
  for (ParseFn Parse : {ParseDecimal, ParseHex}) {
    // Padding with blanks rather than digits reaches the limit without overflowing, and End must
    // still stop right after the two digits.
    std::u16string Text = u"12" + std::u16string(MaxTextLength - 2, u' ');
    ASSERT_EQ(Text.size(), 1000000u);
    const CHAR16* End = nullptr;
    UINTN Value = Untouched;
    EXPECT_EQ(Parse(Text.c_str(), &End, &Value), EFI_SUCCESS);
    // The same two characters are 18 in hexadecimal and 12 in decimal.
    EXPECT_EQ(Value, Parse == ParseHex ? 0x12u : 12u);
    EXPECT_EQ(End, Text.c_str() + 2);

    Text.push_back(u' ');
    // Appending may have moved the string's buffer, so End is given a fresh pointer instead of
    // keeping one into the old buffer.
    End = u"sentinel";
    const CHAR16* const Before = End;
    Value = Untouched;
    EXPECT_EQ(Parse(Text.c_str(), &End, &Value), EFI_INVALID_PARAMETER);
    EXPECT_EQ(End, Before);
    EXPECT_EQ(Value, Untouched);
  }
}

TEST(ParseHexLoose, ReturnsWhatParseHexStores) {
  const struct {
    const char* Text;
    UINTN Value;
  } Rows[] = {
      {"0x1F", 31}, {"1f", 31}, {"", 0}, {"x5", 0}, {"0x", 0}, {" 0X10zz", 16}, {"FFFFFFFFFFFFFFFFF", AllOnes},
  };
  for (const auto& Row : Rows) {
    EXPECT_EQ(ParseHexLoose(U16(Row.Text).c_str()), Row.Value) << Row.Text;
  }
  EXPECT_EQ(ParseHexLoose(nullptr), 0u);
  // One digit plus 999,999 blanks is exactly at the limit and still parses; one more blank makes
  // the result 0, the same as for null.
  EXPECT_EQ(ParseHexLoose((u"5" + std::u16string(MaxTextLength - 1, u' ')).c_str()), 5u);
  EXPECT_EQ(ParseHexLoose((u"5" + std::u16string(MaxTextLength, u' ')).c_str()), 0u);
}

TEST(HexDigitValue, EveryDigitInBothCases) {
  const std::u16string Digits = u"0123456789abcdef";
  // Index is both the position in the digit string and the expected value; upper-casing leaves 0
  // to 9 unchanged.
  for (UINTN Index = 0; Index < Digits.size(); ++Index) {
    EXPECT_EQ(HexDigitValue(Digits[Index]), Index);
    EXPECT_EQ(HexDigitValue(static_cast<CHAR16>(std::toupper(Digits[Index]))), Index);
  }
}

// The characters next to the digit ranges, and characters whose low byte is a digit.
TEST(HexDigitValue, EveryOtherCharacterIsNoDigit) {
  // 0x131 and 0xFF41 have the low bytes of '1' and 'A', so a lookup that narrowed the character to
  // eight bits would wrongly return 1 and 10.
  for (const CHAR16 Char : {u'\0', u'/', u':', u'@', u'G', u'`', u'g', u'x', CHAR16{0x131}, CHAR16{0xFF41}}) {
    EXPECT_EQ(HexDigitValue(Char), 0xFFu) << static_cast<unsigned>(Char);
  }
  // A hexadecimal text stops at the first character that is no digit.
  EXPECT_EQ(ParseHexLoose(u"0x1G"), 1u);
  // Narrowing 0x141 to its low byte would read it as 'A' and give 0x2A instead of 2.
  EXPECT_EQ(ParseHexLoose((std::u16string(u"0x2") + char16_t{0x141}).c_str()), 2u);
}

TEST(TextLength, StopsAtNulOrMaxCount) {
  const std::u16string Forty(40, u'a');
  const std::u16string ThirtyTwo(32, u'a');
  // With a limit of 33, a result of 33 means the text has more than 32 characters, while exactly
  // 32 is reported as such.
  EXPECT_EQ(TextLength(Forty.c_str(), 33), 33u);
  EXPECT_EQ(TextLength(ThirtyTwo.c_str(), 33), 32u);
  EXPECT_EQ(TextLength(u"", 33), 0u);
  EXPECT_EQ(TextLength(nullptr, 33), 0u);
  // Nothing past MaxCount is read: the text below has no NUL within its 3 characters.
  const CHAR16 Unterminated[3] = {u'a', u'b', u'c'};
  EXPECT_EQ(TextLength(Unterminated, 3), 3u);
}
}  // namespace
