// The growing text buffer: the growth rule, the invariants after each append, and
// what a failed growth leaves (an empty buffer and no live block).
#include <string>

#include "print/Format.h"
#include "print/TextBuffer.h"
#include "support/Memory.h"
#include "tests/unit/TestSupport.h"

namespace {

class TextBufferTest : public PoolTest {
 protected:
  void TearDown() override {
    PoolFree(Buffer.Text);
    PoolTest::TearDown();
  }

  // Text, terminator at Length, room for it, and only zeros after it to the block's end.
  void ExpectHolds(const std::u16string& Expected) {
    ASSERT_NE(Buffer.Text, nullptr);
    EXPECT_EQ(std::u16string(Buffer.Text, Buffer.Length), Expected);
    EXPECT_LE((Buffer.Length + 1) * 2, Buffer.Capacity);
    EXPECT_EQ(SimPoolBlockSize(Buffer.Text), Buffer.Capacity);
    const auto* Bytes = reinterpret_cast<const UINT8*>(Buffer.Text);
    for (UINTN Index = Buffer.Length * 2; Index < Buffer.Capacity; ++Index) {
      ASSERT_EQ(Bytes[Index], 0) << "byte " << Index << " beyond the text";
    }
  }

  TextBuffer Buffer{};
};

TEST_F(TextBufferTest, FirstAppendToZeroedBufferGrowsToTwiceTheTextPlusTwoCharacters) {
  EXPECT_EQ(AppendText(&Buffer, u"Pci(0x%x,0x%x)", UINT64{0}, UINT64{0x1F}), Buffer.Text);
  ExpectHolds(u"Pci(0x0,0x1F)");
  EXPECT_EQ(Buffer.Length, 13u);
  EXPECT_EQ(Buffer.Capacity, 56u);
}

TEST_F(TextBufferTest, EmptyAppendAllocatesTheTerminatorOnly) {
  EXPECT_NE(AppendText(&Buffer, u""), nullptr);
  ExpectHolds(u"");
  EXPECT_EQ(Buffer.Capacity, 4u);
}

// 13 characters give 56 bytes; 5 more need 38 and fit; 10 more need 58 and grow to 80.
TEST_F(TextBufferTest, AppendsGrowOnlyWhenTheNeedExceedsCapacity) {
  AppendText(&Buffer, u"%a", "0123456789abc");
  EXPECT_EQ(Buffer.Capacity, 56u);
  CHAR16* const First = Buffer.Text;
  const size_t Allocations = SimPoolAllocationCount();

  AppendText(&Buffer, u"%d", UINT64{12345});
  EXPECT_EQ(Buffer.Text, First);
  EXPECT_EQ(Buffer.Capacity, 56u);
  EXPECT_EQ(SimPoolAllocationCount(), Allocations);
  ExpectHolds(u"0123456789abc12345");

  AppendText(&Buffer, u"%10s", u"x");
  EXPECT_EQ(Buffer.Capacity, 80u);
  ExpectHolds(u"0123456789abc12345         x");
}

TEST_F(TextBufferTest, NeedEqualToCapacityDoesNotGrow) {
  AppendText(&Buffer, u"%13a", "");  // 13 characters: Capacity 56
  CHAR16* const First = Buffer.Text;
  AppendText(&Buffer, u"%14a", "");  // (13 + 14) * 2 + 2 = 56
  EXPECT_EQ(Buffer.Text, First);
  EXPECT_EQ(Buffer.Capacity, 56u);
  ExpectHolds(std::u16string(27, u' '));
  AppendText(&Buffer, u"!");  // 58 > 56
  EXPECT_EQ(Buffer.Capacity, (27u + 2 + 2) * 2);
  ExpectHolds(std::u16string(27, u' ') + u"!");
}

}  // namespace
