#include <cstring>
#include <numeric>

#include "TestSupport.h"
#include "driver/DebugPort.h"

namespace {
constexpr UINT16 DataPort = 0x3F8;
constexpr UINT16 LineStatusPort = 0x3FD;
constexpr UINT8 Ready = 0x60;  // what the simulated UART reports once its FIFO is empty
constexpr UINT8 Busy = 0x00;

using Trace = std::vector<PortAccess>;

PortAccess StatusRead(UINT8 Value = Ready) { return {LineStatusPort, false, Value}; }
PortAccess DataWrite(UINT8 Value) { return {DataPort, true, Value}; }

// What Write must do with Data: one status read before each burst of at most 16 bytes
// (preceded by BusyReads reads that find the transmitter full), then the bytes in order.
Trace ExpectedTrace(const std::vector<UINT8>& Data, unsigned BusyReads = 0, UINT8 ReadyValue = Ready,
                    UINT8 BusyValue = Busy) {
  Trace Out;
  for (std::size_t Index = 0; Index < Data.size(); ++Index) {
    if (Index % 16 == 0) {
      for (; BusyReads != 0; --BusyReads) {
        Out.push_back(StatusRead(BusyValue));
      }
      Out.push_back(StatusRead(ReadyValue));
    }
    Out.push_back(DataWrite(Data[Index]));
  }
  return Out;
}

std::vector<UINT8> Counting(std::size_t Size) {
  std::vector<UINT8> Data(Size);
  std::iota(Data.begin(), Data.end(), UINT8{0x41});
  return Data;
}

EFI_DEBUGPORT_PROTOCOL* This() { return const_cast<EFI_DEBUGPORT_PROTOCOL*>(&DebugPortInterface); }

class DebugPortTest : public ::testing::Test {
 protected:
  void SetUp() override { SimUartReset(); }
};

TEST_F(DebugPortTest, WriteWaitsOncePerBurstOfSixteen) {
  for (std::size_t Size : {0u, 1u, 16u, 17u, 32u, 33u}) {
    SimUartReset();
    std::vector<UINT8> Data = Counting(Size);
    UINTN Count = Size;
    EXPECT_EQ(DebugPortInterface.Write(This(), 0, &Count, Data.data()), EFI_SUCCESS) << Size;
    EXPECT_EQ(Count, Size) << "the count is never written";
    EXPECT_EQ(SimUartTrace(), ExpectedTrace(Data)) << Size << " bytes";
  }
}

TEST_F(DebugPortTest, WriteKeepsPollingUntilTheTransmitterEmpties) {
  SimUartReset(LineStatusScript::ReadyAfter, 3);
  std::vector<UINT8> Data = Counting(20);
  UINTN Count = Data.size();
  // Timeout does not bound the wait.
  EXPECT_EQ(DebugPortInterface.Write(This(), 1, &Count, Data.data()), EFI_SUCCESS);
  EXPECT_EQ(SimUartTrace(), ExpectedTrace(Data, 3));
  EXPECT_EQ(Count, 20u);
}

// Only bit 5 (transmit holding register empty) decides: every other status bit set does
// not end the wait, and bit 5 alone does.
TEST_F(DebugPortTest, WriteWaitsForBitFiveAlone) {
  SimUartReset(LineStatusScript::BitFiveOnly, 2);
  std::vector<UINT8> Data = Counting(18);
  UINTN Count = Data.size();
  EXPECT_EQ(DebugPortInterface.Write(This(), 0, &Count, Data.data()), EFI_SUCCESS);
  EXPECT_EQ(SimUartTrace(), ExpectedTrace(Data, 2, 0x20, 0xDF));
}

TEST_F(DebugPortTest, WriteToAnAbsentUartReadsAllOnesAndCarriesOn) {
  SimUartReset(LineStatusScript::NoUart);
  std::vector<UINT8> Data = Counting(17);
  UINTN Count = Data.size();
  EXPECT_EQ(DebugPortInterface.Write(This(), 0, &Count, Data.data()), EFI_SUCCESS);
  EXPECT_EQ(SimUartTrace(), ExpectedTrace(Data, 0, 0xFF));
}

TEST_F(DebugPortTest, WriteWithoutBufferTouchesNoPort) {
  UINTN Count = 5;
  EXPECT_EQ(DebugPortInterface.Write(This(), 0, &Count, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Count, 5u);
  EXPECT_TRUE(SimUartTrace().empty());
}

// A NULL count is refused before any port access rather than read through.
TEST_F(DebugPortTest, WriteWithoutCountIsRefused) {
  UINT8 Byte = 0x41;
  EXPECT_EQ(DebugPortInterface.Write(This(), 0, nullptr, &Byte), EFI_INVALID_PARAMETER);
  EXPECT_EQ(DebugPortInterface.Write(This(), 0, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(SimUartTrace().empty());
}

TEST_F(DebugPortTest, ResetSucceedsAndPollFindsNothingReady) {
  EXPECT_EQ(DebugPortInterface.Reset(This()), EFI_SUCCESS);
  EXPECT_EQ(DebugPortInterface.Poll(This()), EFI_NOT_READY);
  EXPECT_EQ(DebugPortInterface.Poll(nullptr), EFI_NOT_READY);
  EXPECT_TRUE(SimUartTrace().empty());
}

// No byte ever arrives: a request for bytes times out with the count set to 0, a request
// for none succeeds, and the buffer is never written, whatever Timeout says.
TEST_F(DebugPortTest, ReadDeliversNoBytesAndSaysSo) {
  struct Case {
    UINTN Count;
    UINT32 Timeout;
    bool WithBuffer;
    EFI_STATUS Status;
  };
  const Case Cases[] = {
      {0, 0, true, EFI_SUCCESS},         {0, 1000, false, EFI_SUCCESS},    {1, 0, true, EFI_TIMEOUT},
      {4, 1000, true, EFI_TIMEOUT},      {4, 0xFFFFFFFF, true, EFI_TIMEOUT}, {4, 0, false, EFI_TIMEOUT},
      {~UINTN{0}, 0, true, EFI_TIMEOUT},
  };
  for (const Case& Each : Cases) {
    SimUartReset();
    UINT8 Buffer[4] = {1, 2, 3, 4};
    UINTN Count = Each.Count;
    EXPECT_EQ(DebugPortInterface.Read(This(), Each.Timeout, &Count, Each.WithBuffer ? Buffer : nullptr), Each.Status)
        << Each.Count;
    EXPECT_EQ(Count, 0u) << Each.Count;
    EXPECT_EQ(std::vector<UINT8>(Buffer, Buffer + 4), (std::vector<UINT8>{1, 2, 3, 4})) << Each.Count;
    EXPECT_TRUE(SimUartTrace().empty()) << Each.Count;
  }
}

// A NULL count is refused, as Write refuses it.
TEST_F(DebugPortTest, ReadWithoutCountIsRefused) {
  UINT8 Byte = 0x41;
  EXPECT_EQ(DebugPortInterface.Read(This(), 0, nullptr, &Byte), EFI_INVALID_PARAMETER);
  EXPECT_EQ(DebugPortInterface.Read(nullptr, 0, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Byte, 0x41);
  EXPECT_TRUE(SimUartTrace().empty());
}

TEST(DebugPortInterface, SlotsHoldTheirRoutines) {
  EXPECT_EQ(DebugPortInterface.Reset, &DebugPortReset);
  EXPECT_EQ(DebugPortInterface.Write, &DebugPortWrite);
  EXPECT_EQ(DebugPortInterface.Read, &DebugPortRead);
  EXPECT_EQ(DebugPortInterface.Poll, &DebugPortPoll);
}

class DriverEntryTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    SimUartReset();
    DriverBootServices = nullptr;
  }
};

TEST_F(DriverEntryTest, InstallsTheDebugPortOnTheImageHandle) {
  int ImageObject = 0;
  EFI_HANDLE const Image = &ImageObject;
  for (EFI_STATUS Result : {EFI_SUCCESS, EFI_OUT_OF_RESOURCES, EFI_INVALID_PARAMETER}) {
    SimBootServicesInstall();
    DriverBootServices = nullptr;
    SimInstallResult(Result);
    EXPECT_EQ(DebugPortDriverEntry(Image, SimSystemTable()), Result);
    EXPECT_EQ(DriverBootServices, SimBootServicesTable());
    ASSERT_EQ(SimInstallCalls().size(), 1u);
    const InstallRecord& Call = SimInstallCalls()[0];
    EXPECT_EQ(Call.Handle, Image);
    // EBA4E8D2-3858-41EC-A281-2647BA9660D0 in its in-memory form.
    const UINT8 DebugPortGuid[16] = {0xD2, 0xE8, 0xA4, 0xEB, 0x58, 0x38, 0xEC, 0x41,
                                     0xA2, 0x81, 0x26, 0x47, 0xBA, 0x96, 0x60, 0xD0};
    EXPECT_EQ(std::memcmp(&Call.Protocol, DebugPortGuid, sizeof(DebugPortGuid)), 0);
    EXPECT_EQ(Call.InterfaceType, EFI_NATIVE_INTERFACE);
    EXPECT_EQ(Call.Interface, &DebugPortInterface);
  }
  // Start-up allocates nothing and touches no port.
  EXPECT_EQ(SimPoolAllocationCount(), 0u);
  EXPECT_TRUE(SimUartTrace().empty());
}
}  // namespace
