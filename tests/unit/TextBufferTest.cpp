// The growing text buffer: the growth rule, the invariants after each append, and
// what a failed growth leaves (an empty buffer and no live block).
#include <cstdio>
#include <string>

#include "print/Format.h"
#include "print/TextBuffer.h"
#include "support/Memory.h"
#include "tests/unit/TestSupport.h"

namespace {

std::string HexUpper(UINT64 Value) {
  char Text[24];
  std::snprintf(Text, sizeof(Text), "%llX", static_cast<unsigned long long>(Value));
  return Text;
}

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
  EXPECT_EQ(AppendText(&Buffer, u"Pci(0x%x,0x%x)", UINT32{0}, UINT32{0x1F}), Buffer.Text);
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

  AppendText(&Buffer, u"%d", UINT32{12345});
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

TEST_F(TextBufferTest, TextIsTheConcatenationOfEveryPiece) {
  std::u16string Expected;
  for (UINT32 Index = 0; Index < 200; ++Index) {
    ASSERT_NE(AppendText(&Buffer, u"/Pci(0x%x,0x%x)", Index, Index % 8), nullptr);
    Expected += U16("/Pci(0x" + HexUpper(Index) + ",0x" + HexUpper(Index % 8) + ")");
    ASSERT_EQ(Buffer.Text[Buffer.Length], 0);
  }
  ExpectHolds(Expected);
}

// Both passes read the arguments from the first, also those passed on the stack.
TEST_F(TextBufferTest, BothPassesReadEveryArgumentFromTheFirst) {
  const EFI_GUID Guid = EFI_DEBUGPORT_PROTOCOL_GUID;
  AppendText(&Buffer, u"%d,%d,%d,%d,%d,%d,%d,%d,%s,%g,%lx", UINT32{1}, UINT32{2}, UINT32{3}, UINT32{4}, UINT32{5},
             UINT32{6}, UINT32{7}, UINT32{8}, u"eight", &Guid, UINT64{0x123456789});
  ExpectHolds(u"1,2,3,4,5,6,7,8,eight,EBA4E8D2-3858-41EC-A281-2647BA9660D0,123456789");
}

// An append tried in the spare room and cut there is counted and written again: every
// pass reads the arguments from the first, also those passed on the stack.
TEST_F(TextBufferTest, AppendCutInTheSpareRoomIsWrittenWhole) {
  AppendText(&Buffer, u"ab");  // 2 characters: Capacity 12, room for 3 more
  ASSERT_EQ(Buffer.Capacity, 12u);
  AppendText(&Buffer, u"%d,%d,%d,%d,%d,%d,%*d,%s", UINT32{1}, UINT32{2}, UINT32{3}, UINT32{4}, UINT32{5}, UINT32{6},
             UINTN{3}, UINT32{7}, u"end");
  ExpectHolds(u"ab1,2,3,4,5,6,  7,end");
  EXPECT_EQ(Buffer.Capacity, (2u + 2 * 19 + 2) * 2);
}

// Appends are formatted into a scratch area of 256 characters first; texts around and
// beyond its size, by either engine path, follow the same growth rule and text.
TEST_F(TextBufferTest, AppendsAroundTheScratchSizeFollowTheGrowthRule) {
  for (const UINTN Size : {UINTN{254}, UINTN{255}, UINTN{256}, UINTN{257}, UINTN{600}}) {
    SCOPED_TRACE(Size);
    const std::u16string Long(Size, u'x');
    TextBuffer Quick{};
    AppendText(&Quick, u"ab");
    AppendText(&Quick, u"%.*s", Size, reinterpret_cast<const CHAR16*>(Long.c_str()));  // the one-pass form
    TextBuffer Core{};
    AppendText(&Core, u"ab");
    AppendText(&Core, u"%*a", Size, "");  // FormatCore: a width from '*'
    for (TextBuffer* Each : {&Quick, &Core}) {
      ASSERT_NE(Each->Text, nullptr);
      EXPECT_EQ(Each->Length, Size + 2);
      EXPECT_EQ(Each->Capacity, (2 + 2 * Size + 2) * 2);
      EXPECT_EQ(Each->Text[Each->Length], 0);
    }
    EXPECT_EQ(std::u16string(Quick.Text, Quick.Length), u"ab" + Long);
    EXPECT_EQ(std::u16string(Core.Text, Core.Length), u"ab" + std::u16string(Size, u' '));
    PoolFree(Quick.Text);
    PoolFree(Core.Text);
  }
}

// A failed growth releases the earlier text and leaves the buffer empty, so nothing
// leaks and a later append starts afresh.
TEST_F(TextBufferTest, FailedGrowthReleasesTheTextAndEmptiesTheBuffer) {
  ASSERT_NE(AppendText(&Buffer, u"Pci(0x%x,0x%x)", UINT32{0}, UINT32{0x1F}), nullptr);
  SimPoolFailAllocation(1);
  EXPECT_EQ(AppendText(&Buffer, u"%32a", "grows"), nullptr);
  EXPECT_EQ(Buffer.Text, nullptr);
  EXPECT_EQ(Buffer.Length, 0u);
  EXPECT_EQ(Buffer.Capacity, 0u);
  EXPECT_EQ(SimPoolLiveBlocks(), 0u);

  EXPECT_NE(AppendText(&Buffer, u"abc"), nullptr);
  ExpectHolds(u"abc");
  EXPECT_EQ(Buffer.Capacity, 16u);
}

TEST_F(TextBufferTest, FailedFirstAppendLeavesTheBufferZero) {
  SimPoolFailAllocation(1);
  EXPECT_EQ(AppendText(&Buffer, u""), nullptr);
  EXPECT_EQ(Buffer.Text, nullptr);
  EXPECT_EQ(Buffer.Length, 0u);
  EXPECT_EQ(Buffer.Capacity, 0u);
  EXPECT_EQ(SimPoolLiveBlocks(), 0u);
}

// Appends fitting the spare room allocate nothing, so they cannot fail.
TEST_F(TextBufferTest, AppendThatFitsDoesNotAllocate) {
  AppendText(&Buffer, u"%40a", "");
  SimPoolFailEvery(true);
  EXPECT_NE(AppendText(&Buffer, u"%d", UINT32{7}), nullptr);
  SimPoolFailEvery(false);
  ExpectHolds(std::u16string(40, u' ') + u"7");
}

// One append is written by one FormatCore call, whose buffer limit is 1,000,000
// characters: up to 999,999 new characters are appended, 1,000,000 or more fail like
// a failed growth (earlier text released, buffer empty, NULL).
TEST_F(TextBufferTest, AppendAtTheEngineLimitIsRefusedLikeAFailedGrowth) {
  ASSERT_NE(AppendText(&Buffer, u"%*d", UINTN{999999}, UINT32{1}), nullptr);
  EXPECT_EQ(Buffer.Length, 999999u);
  EXPECT_EQ(Buffer.Text[999998], u'1');
  EXPECT_EQ(Buffer.Capacity, (999999u * 2 + 2) * 2);
  EXPECT_EQ(AppendText(&Buffer, u"%*d", UINTN{1000000}, UINT32{1}), nullptr);
  EXPECT_EQ(Buffer.Text, nullptr);
  EXPECT_EQ(Buffer.Length, 0u);
  EXPECT_EQ(Buffer.Capacity, 0u);
  EXPECT_EQ(SimPoolLiveBlocks(), 0u);
}

TEST_F(TextBufferTest, NullBufferOrFormatWritesNothing) {
  EXPECT_EQ(AppendText(nullptr, u"abc"), nullptr);
  // A NULL format is a refused format: nothing is added.
  AppendText(&Buffer, u"abc");
  EXPECT_EQ(Unchecked::AppendText(&Buffer, nullptr), Buffer.Text);
  ExpectHolds(u"abc");
}

}  // namespace
