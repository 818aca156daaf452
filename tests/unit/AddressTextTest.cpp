/*
 * Checks the parsers that turn UCS-2 text into IPv4 addresses, IPv6 addresses, GUIDs and plain hex
 * bytes, on both the status they return and the bytes they leave behind. The address tables go
 * through CheckAddressRows, which presets the destination to a pattern, so a byte left out on
 * success or written on failure shows up in the comparison. Separate tests cover what a table of
 * texts cannot: the text length limit, unaligned destinations, reads past the terminator and null
 * operands. ParseHexBytes has its own table, because it also takes a digit count and a capacity.
 * The tests share constants and helpers but no changing state, so they can run in any order.
 */
#include <array>
#include <cstring>
#include <string>

#include "TestSupport.h"
#include "support/AddressText.h"
#include "support/Number.h"

namespace {
constexpr UINT8 Fill = 0xA5;  // destination pattern; a failed parse must leave it

using Bytes = std::vector<UINT8>;

// One table entry for CheckAddressRows. For a success, Expected must hold exactly as many bytes as
// the address type, in memory order.
struct AddressRow {
  const char* Text;
  EFI_STATUS Status;
  Bytes Expected;  // empty for a failure: the destination keeps its fill
};

// Runs a parser on each row with the destination pre-filled, and compares every byte.
template <typename Address, typename Parser>
void CheckAddressRows(Parser Parse, const std::vector<AddressRow>& Rows) {
  for (const AddressRow& Row : Rows) {
    Address Out;
    // No success row expects the byte 0xA5, so a byte the parser forgot to write differs from the
    // expected one. Presetting to zero would hide a parser that leaves out the zeros of a '::'.
    std::memset(&Out, Fill, sizeof(Out));
    // The UCS-2 string is a temporary that lives to the end of this statement, so the pointer is
    // good for the call but must not be kept by a parser.
    EXPECT_EQ(Parse(U16(Row.Text).c_str(), &Out), Row.Status) << "'" << Row.Text << "'";
    // A failing row is compared with a whole destination of fill bytes, so even a partial write
    // before the refusal is caught. Its own Expected is ignored.
    const Bytes Expected = Row.Status == EFI_SUCCESS ? Row.Expected : Bytes(sizeof(Out), Fill);
    // Catches a mistake in the table rather than in the parser, such as an IPv6 row with 15 bytes.
    // Being an ASSERT, it leaves this function at once, so the rows after a bad one are not run.
    ASSERT_EQ(Expected.size(), sizeof(Out)) << "bad row '" << Row.Text << "'";
    // Comparing raw bytes instead of fields also checks the byte order, and lets one helper serve
    // all three address types.
    EXPECT_EQ(Bytes(reinterpret_cast<UINT8*>(&Out), reinterpret_cast<UINT8*>(&Out) + sizeof(Out)), Expected)
        << "'" << Row.Text << "'";
  }
}

// Sixteen bytes: the given head, zeros, then the given tail.
Bytes Ipv6(Bytes Head, Bytes Tail = {}) {
  // Head and Tail together may have at most 16 bytes: a longer head would be cut by the resize,
  // and a tail over 16 would wrap the subtraction. For "fe80::1:2" the head FE 80 is widened to 12
  // bytes with ten zeros, then the tail 00 01 00 02 makes 16.
  Bytes Out = Head;
  Out.resize(16 - Tail.size(), 0);
  Out.insert(Out.end(), Tail.begin(), Tail.end());
  return Out;
}

// Numbers are decimal even with leading zeros, so "010" gives 0x0A and not 8. Once four numbers
// are read, other text such as ":80" or ".5" is ignored, but a '/' starts a prefix that is checked
// up to 32, and so is each one after it: "/24/33" is refused for its second prefix. An empty
// prefix passes here, unlike in IPv6. The row of twenty nines exceeds 64 bits and must be refused
// rather than wrap into range.
TEST(ParseIpv4Text, DottedAddressesAndPrefixes) {
  CheckAddressRows<EFI_IPv4_ADDRESS>(ParseIpv4Text, {
                                                        {"192.168.0.1", EFI_SUCCESS, {0xC0, 0xA8, 0x00, 0x01}},
                                                        {"010.001.000.255", EFI_SUCCESS, {0x0A, 0x01, 0x00, 0xFF}},
                                                        {"1.2.3.4/24", EFI_SUCCESS, {1, 2, 3, 4}},
                                                        {"1.2.3.4/", EFI_SUCCESS, {1, 2, 3, 4}},
                                                        {"1.2.3.4/24/8", EFI_SUCCESS, {1, 2, 3, 4}},
                                                        {"1.2.3.4/32", EFI_SUCCESS, {1, 2, 3, 4}},
                                                        {"1.2.3.4:80", EFI_SUCCESS, {1, 2, 3, 4}},
                                                        {"1.2.3.4.5", EFI_SUCCESS, {1, 2, 3, 4}},
                                                        {"0.0.0.0", EFI_SUCCESS, {0, 0, 0, 0}},
                                                        {"255.255.255.255", EFI_SUCCESS, {0xFF, 0xFF, 0xFF, 0xFF}},
                                                        {"1.2.3.4/33", EFI_UNSUPPORTED, {}},
                                                        {"1.2.3.4/24/33", EFI_UNSUPPORTED, {}},
                                                        {"256.1.1.1", EFI_UNSUPPORTED, {}},
                                                        {"1.2.3.256", EFI_UNSUPPORTED, {}},
                                                        {"1.2.3", EFI_UNSUPPORTED, {}},
                                                        {"1.2.3.", EFI_UNSUPPORTED, {}},
                                                        {"1..2.3", EFI_UNSUPPORTED, {}},
                                                        {" 1.2.3.4", EFI_UNSUPPORTED, {}},
                                                        {"1.2,3.4", EFI_UNSUPPORTED, {}},
                                                        {"", EFI_UNSUPPORTED, {}},
                                                        {"99999999999999999999.1.1.1", EFI_UNSUPPORTED, {}},
                                                    });
}

// Every number's conversion refuses a text over 1,000,000 characters, so the whole text
// is held to that limit; within it a long run of prefixes is read in one pass (it
// would take hours if each prefix measured the rest of the text again).
TEST(ParseIpv4Text, LongRunsOfPrefixesUpToTheTextLimit) {
  // The address takes 7 characters and each "/1" adds 2, so the loop stops at 999,999 characters
  // after 499,996 prefixes. One more "/1" makes 1,000,001, just over the limit.
  std::u16string Text = u"1.2.3.4";
  while (Text.size() + 2 <= 1000000) Text += u"/1";
  EFI_IPv4_ADDRESS Address{};
  EXPECT_EQ(ParseIpv4Text(Text.c_str(), &Address), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(Address.Addr, "\x01\x02\x03\x04", 4), 0);
  Text += u"/1";
  Address = {{9, 9, 9, 9}};
  EXPECT_EQ(ParseIpv4Text(Text.c_str(), &Address), EFI_UNSUPPORTED);
  EXPECT_EQ(Address.Addr[0], 9) << "a refused text wrote the address";
}

// Groups are stored high byte first and may have at most four digits, so "00001" is refused
// although its value is 1. A '::' must stand for at least one zero group: "1:2:3:4:5:6::8" fills
// in one, while eight written groups plus a '::' are refused. Without it, seven groups give only
// 14 bytes and fail. In "1:::2" the third colon ends the address, so the 2 is ignored and the
// result equals "1::".
TEST(ParseIpv6Text, GroupsCompressionAndPrefixes) {
  CheckAddressRows<EFI_IPv6_ADDRESS>(
      ParseIpv6Text, {
                         {"::", EFI_SUCCESS, Ipv6({})},
                         {"::1", EFI_SUCCESS, Ipv6({}, {0x00, 0x01})},
                         {"1::", EFI_SUCCESS, Ipv6({0x00, 0x01})},
                         {"fe80::1:2", EFI_SUCCESS, Ipv6({0xFE, 0x80}, {0x00, 0x01, 0x00, 0x02})},
                         {"1:2:3:4:5:6:7:8", EFI_SUCCESS, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
                         {"1:2:3:4:5:6:7:8:", EFI_SUCCESS, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
                         {"1:2:3:4:5:6:7:8/64", EFI_SUCCESS, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
                         {"1:2:3::6:7:8", EFI_SUCCESS, Ipv6({0, 1, 0, 2, 0, 3}, {0, 6, 0, 7, 0, 8})},
                         {"1:2:3:4:5:6::8", EFI_SUCCESS, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0, 0, 8}},
                         {"ABCD:ef01::", EFI_SUCCESS, Ipv6({0xAB, 0xCD, 0xEF, 0x01})},
                         {"::/64", EFI_SUCCESS, Ipv6({})},
                         {"1::/128", EFI_SUCCESS, Ipv6({0x00, 0x01})},
                         {"0x1::", EFI_SUCCESS, Ipv6({0x00, 0x01})},
                         {"1:::2", EFI_SUCCESS, Ipv6({0x00, 0x01})},
                         {"1:2:3:4:5:6:7", EFI_UNSUPPORTED, {}},
                         {"1::2::3", EFI_UNSUPPORTED, {}},
                         {"::1:2:3:4:5:6:7:8", EFI_UNSUPPORTED, {}},
                         {"1:2:3:4::5:6:7:8", EFI_UNSUPPORTED, {}},
                         {"12345::", EFI_UNSUPPORTED, {}},
                         {"00001::", EFI_UNSUPPORTED, {}},
                         {"1::/129", EFI_UNSUPPORTED, {}},
                         {"1::/", EFI_UNSUPPORTED, {}},
                         {"1::/a", EFI_UNSUPPORTED, {}},
                         {":1::", EFI_UNSUPPORTED, {}},
                         {"", EFI_UNSUPPORTED, {}},
                         {"g::", EFI_UNSUPPORTED, {}},
                     });
}

// The last 4 bytes may be written as a dotted quad after at most six groups; it ends
// the address, a prefix may follow, and the '::' and 16-byte rules hold as before.
TEST(ParseIpv6Text, DottedQuadTail) {
  // Ten zero bytes, then FF FF and the quad: the '::' in the first row stands for five groups.
  const Bytes Mapped = Ipv6({}, {0xFF, 0xFF, 1, 2, 3, 4});
  // Six groups give 12 bytes and the quad the last 4, so the address is complete without a '::'.
  const Bytes Full = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 1, 2, 3, 4};
  // The byte count decides most of the refusals: five groups and a quad give 14 bytes, seven and a
  // quad 18, and six and a quad already fill 16, leaving nothing for a '::' to stand for. Quad
  // numbers are decimal, so "1e" and "0x1" are refused there although both could begin a
  // hexadecimal group. After a complete quad, stray text is ignored, but a '/' must be followed by
  // a prefix of at most 128.
  CheckAddressRows<EFI_IPv6_ADDRESS>(ParseIpv6Text,
                                     {
                                         {"::ffff:1.2.3.4", EFI_SUCCESS, Mapped},
                                         {"::FFFF:001.002.003.004", EFI_SUCCESS, Mapped},
                                         {"0:0:0:0:0:ffff:1.2.3.4", EFI_SUCCESS, Mapped},
                                         {"::ffff:1.2.3.4/96", EFI_SUCCESS, Mapped},
                                         {"::ffff:1.2.3.4/", EFI_UNSUPPORTED, {}},
                                         {"::ffff:1.2.3.4/129", EFI_UNSUPPORTED, {}},
                                         {"::ffff:1.2.3.4:5", EFI_SUCCESS, Mapped},  // the address has ended
                                         {"::ffff:1.2.3.4.5", EFI_SUCCESS, Mapped},
                                         {"::1.2.3.4", EFI_SUCCESS, Ipv6({}, {1, 2, 3, 4})},
                                         {"::0.0.0.0", EFI_SUCCESS, Ipv6({})},
                                         {"1::255.255.255.255", EFI_SUCCESS, Ipv6({0, 1}, {0xFF, 0xFF, 0xFF, 0xFF})},
                                         {"1:2:3:4:5:6:1.2.3.4", EFI_SUCCESS, Full},
                                         {"1:2:3:4:5::1.2.3.4", EFI_SUCCESS, Ipv6({0, 1, 0, 2, 0, 3, 0, 4, 0, 5}, {1, 2, 3, 4})},
                                         // Not four decimal numbers 0 to 255 from the group's start.
                                         {"::1.2.3", EFI_UNSUPPORTED, {}},
                                         {"::1.2.3.", EFI_UNSUPPORTED, {}},
                                         {"::1.2..3", EFI_UNSUPPORTED, {}},
                                         {"::1.2.3.256", EFI_UNSUPPORTED, {}},
                                         {"::256.1.2.3", EFI_UNSUPPORTED, {}},
                                         {"::1.2.3.a", EFI_UNSUPPORTED, {}},
                                         {"::a1.2.3.4", EFI_UNSUPPORTED, {}},
                                         {"::1e.2.3.4", EFI_UNSUPPORTED, {}},
                                         {"::0x1.2.3.4", EFI_UNSUPPORTED, {}},
                                         {"::1.2.3.4x", EFI_SUCCESS, Ipv6({}, {1, 2, 3, 4})},
                                         {"1.2.3.4", EFI_UNSUPPORTED, {}},  // 4 bytes, no '::'
                                         // Too many groups before it, or 16 bytes and a '::'.
                                         {"1:2:3:4:5:6:7:1.2.3.4", EFI_UNSUPPORTED, {}},
                                         // Eight groups end the address at the colon, as ever.
                                         {"1:2:3:4:5:6:7:8:1.2.3.4", EFI_SUCCESS,
                                          {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
                                         {"::1:2:3:4:5:6:1.2.3.4", EFI_UNSUPPORTED, {}},
                                         {"1:2:3:4:5:1.2.3.4", EFI_UNSUPPORTED, {}},
                                         {"::1.2.3.4::", EFI_SUCCESS, Ipv6({}, {1, 2, 3, 4})},
                                     });
}

TEST(ParseGuidText, RegistryFormToLittleEndianFields) {
  // The first three fields are stored low byte first, so 12345678 becomes 78 56 34 12 and 9ABC
  // becomes BC 9A. The last two groups are plain bytes and keep the order of the text.
  const Bytes Expected = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                          0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  // The form is fixed at 36 characters: text after them is ignored, but one digit fewer is
  // refused. The rows with '_' spoil one separator at a time, so a parser that skips over any of
  // them without looking would fail.
  CheckAddressRows<EFI_GUID>(ParseGuidText, {
                                                {"12345678-9ABC-DEF0-1122-334455667788", EFI_SUCCESS, Expected},
                                                {"12345678-9abc-def0-1122-334455667788", EFI_SUCCESS, Expected},
                                                {"12345678-9ABC-DEF0-1122-334455667788zzzz", EFI_SUCCESS, Expected},
                                                {"12345678_9ABC-DEF0-1122-334455667788", EFI_UNSUPPORTED, {}},
                                                {"12345678-9ABC_DEF0-1122-334455667788", EFI_UNSUPPORTED, {}},
                                                {"12345678-9ABC-DEF0-1122_334455667788", EFI_UNSUPPORTED, {}},
                                                {"12345678-9ABC-DEF0-1122-33445566778", EFI_UNSUPPORTED, {}},
                                                {"12345678-9ABC-DEF0-112", EFI_UNSUPPORTED, {}},
                                                {"12345678-9ABC-DEF0-1", EFI_UNSUPPORTED, {}},  // cut after 20
                                                {"12345678-9ABC-DEF0-1G22-334455667788", EFI_UNSUPPORTED, {}},
                                                {"{12345678-9ABC-DEF0-1122-334455667788}", EFI_UNSUPPORTED, {}},
                                                {"", EFI_UNSUPPORTED, {}},
                                            });
  // The lambda lets the result be const while its status is still checked. This second GUID is
  // read back through its fields, which confirms on a little-endian machine that the stored bytes
  // mean the numbers in the text.
  const EFI_GUID Parsed = [] {
    EFI_GUID Guid{};
    EXPECT_EQ(ParseGuidText(u"EBA4E8D2-3858-41EC-A281-2647BA9660D0", &Guid), EFI_SUCCESS);
    return Guid;
  }();
  EXPECT_EQ(Parsed.Data1, 0xEBA4E8D2u);
  EXPECT_EQ(Parsed.Data2, 0x3858u);
  EXPECT_EQ(Parsed.Data3, 0x41ECu);
  EXPECT_EQ(Parsed.Data4[0], 0xA2u);
  EXPECT_EQ(Parsed.Data4[7], 0xD0u);
}

// A GUID field inside a packed node sits at an odd offset; the parser must write only
// its 16 bytes there (and UBSan checks it never stores through a misaligned EFI_GUID).
TEST(ParseGuidText, WritesAnUnalignedFieldAndNothingAround) {
  // One guard byte before the field, 16 for the GUID and two after it, which makes 19.
  std::array<UINT8, 19> Node;
  Node.fill(Fill);
  // The cast pointer is only handed on. Reading the GUID through it here would itself be a
  // misaligned access, so the checks below go through Node's bytes.
  auto* Field = reinterpret_cast<EFI_GUID*>(Node.data() + 1);
  ASSERT_EQ(ParseGuidText(u"12345678-9ABC-DEF0-1122-334455667788", Field), EFI_SUCCESS);
  EXPECT_EQ(Node[0], Fill);
  EXPECT_EQ(Bytes(Node.begin() + 1, Node.begin() + 17),
            Bytes({0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
  EXPECT_EQ(Node[17], Fill);
  EXPECT_EQ(Node[18], Fill);
}

// Nothing after a NUL is read: the text sits at the very end of its own allocation, so
// ASan catches any read beyond it.
TEST(AddressText, NeverReadsPastTheNul) {
  // The texts stop inside a group, after a separator or where a prefix would begin, which are the
  // places where a parser might look one character too far. Each goes to all three parsers, so
  // they also meet texts that are not of their own form.
  const char* Texts[] = {"12345678-9ABC-DEF0-1122-3344556677",
                         "12345678-9ABC-DEF0-1",
                         "12345678-",
                         "1234",
                         "1.2.3.4",
                         "1.2.3.4/",
                         "fe80::",
                         "1::/",
                         "::ffff:1.2.3",
                         "::ffff:1.2.3.",
                         "::1.2.3.4/"};
  for (const char* Text : Texts) {
    const std::u16string Wide = U16(Text);
    // The string cannot be passed directly: it may keep short texts inside the object or have
    // spare room behind the NUL, and a read too far would then go unnoticed.
    std::vector<CHAR16> Exact(Wide.begin(), Wide.end());
    Exact.push_back(0);
    // Adding the NUL may have grown the block beyond its contents. Giving up the spare capacity
    // puts the NUL at the end of the allocation.
    Exact.shrink_to_fit();
    EFI_GUID Guid;
    EFI_IPv4_ADDRESS Ipv4;
    EFI_IPv6_ADDRESS Ipv6Address;
    // The statuses are dropped on purpose, since some texts are good for one parser and bad for
    // another. What counts is which memory is read.
    ParseGuidText(Exact.data(), &Guid);
    ParseIpv4Text(Exact.data(), &Ipv4);
    ParseIpv6Text(Exact.data(), &Ipv6Address);
  }
}

// Each call has one null operand and is otherwise valid, so the null alone must cause the refusal.
// For ParseHexBytes that means an even count of 2 and a capacity of 1, exactly enough for the
// byte.
TEST(AddressText, NullOperands) {
  EFI_IPv4_ADDRESS Ipv4;
  EFI_IPv6_ADDRESS Ipv6Address;
  EFI_GUID Guid;
  UINT8 Byte;
  EXPECT_EQ(ParseIpv4Text(nullptr, &Ipv4), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseIpv4Text(u"1.2.3.4", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseIpv6Text(nullptr, &Ipv6Address), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseIpv6Text(u"::", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseGuidText(nullptr, &Guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseGuidText(u"12345678-9ABC-DEF0-1122-334455667788", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseHexBytes(nullptr, 2, &Byte, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseHexBytes(u"00", 2, nullptr, 1), EFI_INVALID_PARAMETER);
}

TEST(ParseHexBytes, StatusesInOrderAndBytesWritten) {
  // The rows fix the order of the checks: an odd count comes first, then the capacity, then the
  // digits. "0a g" with enough room leaves even the first byte alone although "0a" is good, so all
  // digits must be checked before anything is written. A NUL within the count is a bad digit, and
  // there is no "0x" prefix here, unlike in an IPv6 group.
  const struct {
    const char* Text;
    // Counts digits, while Capacity counts bytes: 4 digits fit a capacity of 2 but not of 1.
    UINTN DigitCount;
    UINTN Capacity;
    EFI_STATUS Status;
    Bytes After;  // the 4-byte destination afterwards
  } Rows[] = {
      {"0aFf", 4, 4, EFI_SUCCESS, {0x0A, 0xFF, Fill, Fill}},
      {"0aFf", 2, 4, EFI_SUCCESS, {0x0A, Fill, Fill, Fill}},
      {"0aFf", 4, 2, EFI_SUCCESS, {0x0A, 0xFF, Fill, Fill}},
      {"12345678", 8, 4, EFI_SUCCESS, {0x12, 0x34, 0x56, 0x78}},
      {"", 0, 0, EFI_SUCCESS, {Fill, Fill, Fill, Fill}},
      {"0aFf", 3, 4, EFI_INVALID_PARAMETER, {Fill, Fill, Fill, Fill}},
      {"0aFf", 3, 0, EFI_INVALID_PARAMETER, {Fill, Fill, Fill, Fill}},  // odd count before capacity
      {"0aFf", 4, 1, EFI_BUFFER_TOO_SMALL, {Fill, Fill, Fill, Fill}},
      {"0a g", 4, 1, EFI_BUFFER_TOO_SMALL, {Fill, Fill, Fill, Fill}},  // capacity before digits
      {"0a g", 4, 4, EFI_UNSUPPORTED, {Fill, Fill, Fill, Fill}},
      {"0a", 4, 4, EFI_UNSUPPORTED, {Fill, Fill, Fill, Fill}},
      {"0x12", 4, 4, EFI_UNSUPPORTED, {Fill, Fill, Fill, Fill}},
  };
  for (const auto& Row : Rows) {
    // The buffer has 4 bytes even when the row states a smaller capacity, so a write beyond that
    // capacity lands in fill bytes and is seen. No row may state more than 4.
    Bytes Out(4, Fill);
    EXPECT_EQ(ParseHexBytes(U16(Row.Text).c_str(), Row.DigitCount, Out.data(), Row.Capacity), Row.Status)
        << "'" << Row.Text << "' count " << Row.DigitCount;
    EXPECT_EQ(Out, Row.After) << "'" << Row.Text << "' count " << Row.DigitCount;
  }
}

TEST(ParseHexBytes, CountLimitIsOneMillionDigits) {
  // Two over the limit instead of one keeps the count even. An odd count returns the same status
  // and would hide whether the limit was checked.
  const std::u16string Digits(MaxTextLength + 2, u'f');
  // This is exactly enough room for the oversized count, so the first call cannot fail for lack of
  // capacity.
  Bytes Out(MaxTextLength / 2 + 1, Fill);
  EXPECT_EQ(ParseHexBytes(Digits.c_str(), MaxTextLength + 2, Out.data(), Out.size()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Out.front(), Fill);
  // The text is still longer than the limit; only the digit count is held to it.
  EXPECT_EQ(ParseHexBytes(Digits.c_str(), MaxTextLength, Out.data(), Out.size()), EFI_SUCCESS);
  EXPECT_EQ(Out[MaxTextLength / 2 - 1], 0xFF);
  // The text has two more digits and the buffer one more byte, so only the count stops the parser
  // before this last byte.
  EXPECT_EQ(Out.back(), Fill);
}
}  // namespace
