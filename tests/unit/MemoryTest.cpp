#include <algorithm>
#include <cstdint>
#include <numeric>

#include "TestSupport.h"
#include "platform/BootServices.h"
#include "support/Memory.h"

namespace {
using Bytes = std::vector<UINT8>;

constexpr UINT8 Guard = 0xEE;

Bytes Counting(std::size_t Size, UINT8 First = 1) {
  Bytes Data(Size);
  std::iota(Data.begin(), Data.end(), First);
  return Data;
}

Bytes BlockBytes(const VOID* Block, std::size_t Size) {
  const auto* Start = static_cast<const UINT8*>(Block);
  return Bytes(Start, Start + Size);
}

// Copies within one arena, destination at DestinationOffset and source at
// SourceOffset, and checks that the destination then holds what the source held
// before the call and that no byte outside the destination changed.
TEST(MemCopy, OverlapInBothDirectionsAndEveryWordSplit) {
  const struct {
    std::size_t DestinationOffset;
    std::size_t SourceOffset;
    std::size_t Length;
  } Rows[] = {
      {9, 8, 10},   // destination inside the source from above: backward copy
      {5, 8, 20},   // destination below an overlapping source: forward word copy
      {8, 8, 16},   // the same range
      {40, 8, 7},   // disjoint, 0 words + 7 bytes
      {40, 8, 8},   // 1 word + 0 bytes
      {40, 8, 9},   // 1 word + 1 byte
      {8, 40, 9},   // disjoint, destination below
      {12, 8, 17},  // overlap from above by 4, longer than a word
      {3, 8, 17},   // overlap from below by 5, unaligned both sides
      {16, 8, 9},   // source's last byte is the destination's first
      {17, 8, 9},   // source ends just below the destination: forward
      {20, 8, 0},   // nothing
  };
  for (const auto& Row : Rows) {
    Bytes Arena = Counting(64);
    const Bytes Before = Arena;
    VOID* Destination = Arena.data() + Row.DestinationOffset;
    EXPECT_EQ(MemCopy(Destination, Arena.data() + Row.SourceOffset, Row.Length), Destination);
    Bytes Expected = Before;
    std::copy_n(Before.begin() + Row.SourceOffset, Row.Length, Expected.begin() + Row.DestinationOffset);
    EXPECT_EQ(Arena, Expected) << "to " << Row.DestinationOffset << " from " << Row.SourceOffset << " length "
                               << Row.Length;
  }
}

TEST(MemCopy, LengthZeroTouchesNoMemory) {
  // Neither pointer is valid memory; a zero length must not read or write through them.
  auto* Nowhere = reinterpret_cast<VOID*>(std::uintptr_t{0x10});
  EXPECT_EQ(MemCopy(Nowhere, Nowhere, 0), Nowhere);
  EXPECT_EQ(MemZero(Nowhere, 0), Nowhere);
}

TEST(MemZero, ClearsExactlyTheLength) {
  for (std::size_t Length : {1u, 7u, 8u, 9u, 16u, 23u}) {
    for (std::size_t Offset : {0u, 1u, 3u}) {
      Bytes Arena(40, Guard);
      VOID* Start = Arena.data() + Offset;
      EXPECT_EQ(MemZero(Start, Length), Start);
      Bytes Expected(40, Guard);
      std::fill_n(Expected.begin() + Offset, Length, 0);
      EXPECT_EQ(Arena, Expected) << "offset " << Offset << " length " << Length;
    }
  }
}

using PoolServicesTest = PoolTest;

TEST_F(PoolServicesTest, AllocationsComeFromBootServicesData) {
  // PoolTest's teardown reports any block of another pool type.
  VOID* Plain = PoolAlloc(10);
  ASSERT_NE(Plain, nullptr);
  EXPECT_EQ(SimPoolBlockSize(Plain), 10u);
  VOID* Zeroed = PoolAllocZeroed(33);
  ASSERT_NE(Zeroed, nullptr);
  EXPECT_EQ(BlockBytes(Zeroed, 33), Bytes(33, 0));
  const Bytes Source = Counting(21);
  VOID* Copy = PoolDuplicate(Source.size(), Source.data());
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(BlockBytes(Copy, Source.size()), Source);
  EXPECT_EQ(SimPoolBlockSize(Copy), 21u);
  for (VOID* Block : {Plain, Zeroed, Copy}) {
    PoolFree(Block);
  }
  EXPECT_EQ(SimPoolAllocationCount(), 3u);
}

TEST_F(PoolServicesTest, ExhaustedPoolGivesNull) {
  SimPoolFailEvery(true);
  const Bytes Source = Counting(4);
  EXPECT_EQ(PoolAlloc(8), nullptr);
  EXPECT_EQ(PoolAllocZeroed(8), nullptr);
  EXPECT_EQ(PoolDuplicate(Source.size(), Source.data()), nullptr);
  EXPECT_EQ(PoolResize(0, 8, nullptr), nullptr);
}

// The simulated AllocatePool, kept while a test stands another status in front of it.
EFI_ALLOCATE_POOL& SimAllocatePool() {
  static EFI_ALLOCATE_POOL Saved = nullptr;
  return Saved;
}
// A warning status (high bit clear, not 0) that still delivers the block.
constexpr EFI_STATUS WarnBufferTooSmall = 4;
EFI_STATUS EFIAPI AllocateWithWarning(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID** Buffer) {
  const EFI_STATUS Status = SimAllocatePool()(PoolType, Size, Buffer);
  return Status == EFI_SUCCESS ? WarnBufferTooSmall : Status;
}
// An error other than exhaustion, after writing a pointer that must not be handed out.
EFI_STATUS EFIAPI AllocateFailingWithPointer(EFI_MEMORY_TYPE, UINTN, VOID** Buffer) {
  *Buffer = reinterpret_cast<VOID*>(std::uintptr_t{0x10});
  return EFI_INVALID_PARAMETER;
}

TEST_F(PoolServicesTest, OnlyAnErrorStatusMeansNoBlock) {
  SimAllocatePool() = DriverBootServices->AllocatePool;
  DriverBootServices->AllocatePool = AllocateWithWarning;
  VOID* Plain = PoolAlloc(6);
  VOID* Zeroed = PoolAllocZeroed(6);
  const Bytes Source = Counting(6);
  VOID* Copy = PoolDuplicate(Source.size(), Source.data());
  VOID* Grown = PoolResize(0, 6, nullptr);
  DriverBootServices->AllocatePool = AllocateFailingWithPointer;
  EXPECT_EQ(PoolAlloc(6), nullptr);
  EXPECT_EQ(PoolAllocZeroed(6), nullptr);
  EXPECT_EQ(PoolDuplicate(Source.size(), Source.data()), nullptr);
  EXPECT_EQ(PoolResize(0, 6, nullptr), nullptr);
  DriverBootServices->AllocatePool = SimAllocatePool();
  ASSERT_NE(Plain, nullptr);
  ASSERT_NE(Zeroed, nullptr);
  ASSERT_NE(Copy, nullptr);
  ASSERT_NE(Grown, nullptr);
  EXPECT_EQ(BlockBytes(Zeroed, 6), Bytes(6, 0));
  EXPECT_EQ(BlockBytes(Copy, 6), Source);
  EXPECT_EQ(BlockBytes(Grown, 6), Bytes(6, 0));
  for (VOID* Block : {Plain, Zeroed, Copy, Grown}) {
    PoolFree(Block);
  }
}

TEST_F(PoolServicesTest, ResizeKeepsThePrefixAndZeroesTheRest) {
  const struct {
    std::size_t OldSize;
    std::size_t NewSize;
  } Rows[] = {{10, 30}, {30, 10}, {16, 16}, {8, 0}, {0, 5}};
  for (const auto& Row : Rows) {
    const Bytes Old = Counting(Row.OldSize);
    VOID* OldBlock = PoolDuplicate(Old.size(), Old.data());
    ASSERT_NE(OldBlock, nullptr);
    VOID* NewBlock = PoolResize(Row.OldSize, Row.NewSize, OldBlock);
    ASSERT_NE(NewBlock, nullptr);
    EXPECT_NE(NewBlock, OldBlock);
    EXPECT_EQ(SimPoolBlockSize(OldBlock), 0u) << "the old block is released";
    EXPECT_EQ(SimPoolBlockSize(NewBlock), Row.NewSize);
    Bytes Expected = Old;
    Expected.resize(Row.NewSize, 0);
    EXPECT_EQ(BlockBytes(NewBlock, Row.NewSize), Expected) << Row.OldSize << " to " << Row.NewSize;
    PoolFree(NewBlock);
  }
}

TEST_F(PoolServicesTest, ResizeOfNothingIsAZeroedBlock) {
  // OldSize is ignored without an old block.
  VOID* Block = PoolResize(1000, 12, nullptr);
  ASSERT_NE(Block, nullptr);
  EXPECT_EQ(SimPoolBlockSize(Block), 12u);
  EXPECT_EQ(BlockBytes(Block, 12), Bytes(12, 0));
  PoolFree(Block);
}

TEST_F(PoolServicesTest, FailedResizeLeavesTheOldBlockWithTheCaller) {
  const Bytes Old = Counting(24);
  VOID* OldBlock = PoolDuplicate(Old.size(), Old.data());
  ASSERT_NE(OldBlock, nullptr);
  SimPoolFailAllocation(1);
  EXPECT_EQ(PoolResize(Old.size(), 100, OldBlock), nullptr);
  EXPECT_EQ(SimPoolBlockSize(OldBlock), Old.size()) << "still live";
  EXPECT_EQ(BlockBytes(OldBlock, Old.size()), Old) << "unchanged";
  PoolFree(OldBlock);
}
}  // namespace
