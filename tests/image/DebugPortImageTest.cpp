// The shipped image's entry point and debug port, run as the firmware runs them: the
// entry point against the dispatcher's boot services, the protocol members through the
// interface it installed, and the UART accesses through the port trap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/ImageTestSupport.h"
#include "platform/host/SimUart.h"

namespace {
// The UART data register at the port base; the line status register sits five ports above it, at
// 0x3FD.
constexpr UINT16 DataPort = 0x3F8;
constexpr UINT16 LineStatusPort = 0x3FD;

// Compares the raw bytes of the two GUIDs, so every field has to match.
bool SameGuid(const EFI_GUID& A, const EFI_GUID& B) { return std::memcmp(&A, &B, sizeof(EFI_GUID)) == 0; }

// Gives each byte a value that depends on its position, so a lost, repeated or swapped byte shows
// up in the trace. The cast wraps at 256: index 13 gives 0xFB and index 14 gives 0x02. Because 7
// and 256 share no factor, no value repeats within 256 bytes, well above the longest case of 100.
std::vector<UINT8> Pattern(size_t Count) {
  std::vector<UINT8> Bytes(Count);
  for (size_t Index = 0; Index < Count; ++Index) Bytes[Index] = static_cast<UINT8>(0xA0 + Index * 7);
  return Bytes;
}

// The trace one Write of Data must leave with a UART that is busy for BusyReads reads
// of its line status at the first wait: for each burst of up to 16 bytes, line-status
// reads until bit 5 is set, then the bytes in order.
std::vector<PortAccess> ExpectedTrace(const std::vector<UINT8>& Data, unsigned BusyReads, UINT8 ReadyValue) {
  std::vector<PortAccess> Trace;
  for (size_t Start = 0; Start < Data.size(); Start += 16) {
    // BusyReads is a by-value copy that runs down to zero in the first burst, so later bursts
    // expect a single status read. With 20 bytes and 3 busy reads the trace is three reads of
    // 0x00, one ready read, 16 writes, one ready read and 4 writes, 25 entries in all.
    for (; BusyReads != 0; --BusyReads) Trace.push_back({LineStatusPort, false, 0x00});
    Trace.push_back({LineStatusPort, false, ReadyValue});
    for (size_t Index = Start; Index < Data.size() && Index < Start + 16; ++Index) {
      Trace.push_back({DataPort, true, Data[Index]});
    }
  }
  return Trace;
}

std::string Describe(const std::vector<PortAccess>& Trace) {
  std::string Out;
  char Item[32];
  for (const PortAccess& Access : Trace) {
    // One entry looks like "out 3F8 A0; ", which fits the 32-byte buffer.
    std::snprintf(Item, sizeof(Item), "%s %03X %02X; ", Access.IsWrite ? "out" : "in", Access.Port, Access.Value);
    Out += Item;
  }
  return Out.empty() ? "(none)" : Out;
}
}  // namespace

class DebugPortImage : public DriverImageTest {
 protected:
  // Runs the entry point successfully and returns the interface it installed.
  EFI_DEBUGPORT_PROTOCOL* Start() {
    // The checks here are EXPECT because the fatal ASSERT macros need a function returning void.
    // When nothing was installed the result is null, so callers assert on it before using it.
    EXPECT_EQ(RunEntry(), EFI_SUCCESS);
    const std::vector<FirmwareInstall>& Installs = Firmware().Installs;
    EXPECT_EQ(Installs.size(), 1u);
    return Installs.empty() ? nullptr : static_cast<EFI_DEBUGPORT_PROTOCOL*>(Installs[0].Interface);
  }
};

TEST_F(DebugPortImage, EntryInstallsTheDebugPortOnItsOwnHandleAndReturnsTheServiceStatus) {
  // The value 1 has the high bit clear and so is a warning rather than an error; it must come back
  // unchanged, just as the errors must.
  const EFI_STATUS Results[] = {EFI_SUCCESS, EFI_OUT_OF_RESOURCES, EFI_INVALID_PARAMETER, 1 /* a warning */};
  for (EFI_STATUS Result : Results) {
    SCOPED_TRACE(testing::Message() << "InstallProtocolInterface returns 0x" << std::hex << Result);
    // A fresh image for each run: the entry point runs once per load.
    UnloadImage(Image);
    RemovePortTrap();
    FirmwareReset();
    std::string Error;
    ASSERT_TRUE(LoadImage(File, Image, Error)) << Error;
    ASSERT_TRUE(InstallPortTrap(Image, Error)) << Error;
    // This has to follow FirmwareReset, which puts InstallResult back to EFI_SUCCESS.
    Firmware().InstallResult = Result;

    EXPECT_EQ(RunEntry(), Result);
    const FirmwareState& Fw = Firmware();
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(Fw.Installs.size(), 1u);
    const FirmwareInstall& Call = Fw.Installs[0];
    EXPECT_FALSE(Call.HandleWasNull);
    EXPECT_EQ(Call.Handle, ImageHandle) << "the protocol must land on the image handle itself";
    EXPECT_TRUE(SameGuid(Call.Protocol, EFI_DEBUGPORT_PROTOCOL_GUID));
    EXPECT_EQ(Call.InterfaceType, EFI_NATIVE_INTERFACE);
    EXPECT_EQ(Call.Interface, SymbolAddress("DebugPortInterface"));
    // Checked for the failing results too: the driver keeps its boot services pointer whatever the
    // installation returned.
    EXPECT_EQ(ImageDriverBootServices(), &Firmware().BootServices);
    // Start-up allocates nothing and touches no port.
    EXPECT_EQ(Fw.Allocations, 0u);
    EXPECT_TRUE(SimUartTrace().empty()) << Describe(SimUartTrace());
  }
}

// The function pointers must fall in the image's code, while the interface structure itself only
// has to lie somewhere inside the image.
TEST_F(DebugPortImage, InterfaceMembersLieInTheImage) {
  EFI_DEBUGPORT_PROTOCOL* Port = Start();
  ASSERT_NE(Port, nullptr);
  EXPECT_TRUE(Image.Contains(reinterpret_cast<uintptr_t>(Port)));
  EXPECT_TRUE(Image.InCode(reinterpret_cast<uintptr_t>(Port->Reset)));
  EXPECT_TRUE(Image.InCode(reinterpret_cast<uintptr_t>(Port->Write)));
  EXPECT_TRUE(Image.InCode(reinterpret_cast<uintptr_t>(Port->Read)));
  EXPECT_TRUE(Image.InCode(reinterpret_cast<uintptr_t>(Port->Poll)));
}

TEST_F(DebugPortImage, WriteSendsEveryByteInOrderWithOneLineStatusWaitPerBurst) {
  EFI_DEBUGPORT_PROTOCOL* Port = Start();
  ASSERT_NE(Port, nullptr);
  struct Case {
    size_t Count;
    LineStatusScript Script;
    unsigned BusyReads;
  };
  // The counts sit on both sides of the 16-byte burst edges: 16 bytes need one status wait, 17
  // need two, 33 need three. The ReadyAfter cases add busy reads ahead of the first burst only.
  const Case Cases[] = {
      {1, LineStatusScript::AlwaysReady, 0},   {15, LineStatusScript::AlwaysReady, 0},
      {16, LineStatusScript::AlwaysReady, 0},  {17, LineStatusScript::AlwaysReady, 0},
      {32, LineStatusScript::AlwaysReady, 0},  {33, LineStatusScript::AlwaysReady, 0},
      {100, LineStatusScript::AlwaysReady, 0}, {20, LineStatusScript::ReadyAfter, 3},
      {5, LineStatusScript::ReadyAfter, 1},    {40, LineStatusScript::NoUart, 0},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(testing::Message() << Each.Count << " bytes, " << Each.BusyReads << " busy reads");
    // Each expected trace covers one Write alone, so the simulated UART starts afresh for every
    // case.
    SimUartReset(Each.Script, Each.BusyReads);
    const std::vector<UINT8> Data = Pattern(Each.Count);
    UINTN Size = Each.Count;
    EXPECT_EQ(Port->Write(Port, 1000, &Size, const_cast<UINT8*>(Data.data())), EFI_SUCCESS);
    EXPECT_EQ(Size, Each.Count) << "Write must leave the count as it was";
    // 0x60 and 0xFF both have bit 5 set, which ends the wait. With no UART the 40 bytes therefore
    // still go out, as bursts of 16, 16 and 8 after one status read each.
    const UINT8 Ready = Each.Script == LineStatusScript::NoUart ? 0xFF : 0x60;
    EXPECT_EQ(SimUartTrace(), ExpectedTrace(Data, Each.BusyReads, Ready)) << Describe(SimUartTrace());
  }
  // Shows that the accesses reached the simulated UART through the port trap.
  EXPECT_GT(PortTrapCounts().Emulated, 0u);
}

TEST_F(DebugPortImage, WriteTouchesNoPortForAnEmptyCountOrANullBuffer) {
  EFI_DEBUGPORT_PROTOCOL* Port = Start();
  ASSERT_NE(Port, nullptr);
  UINT8 Byte = 0x41;
  UINTN Size = 0;
  EXPECT_EQ(Port->Write(Port, 0, &Size, &Byte), EFI_SUCCESS);
  EXPECT_EQ(Size, 0u);
  Size = 5;
  // A null buffer with a count of 5 is still a success, and the count stays at 5 although nothing
  // was sent.
  EXPECT_EQ(Port->Write(Port, 0, &Size, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Size, 5u);
  // Nothing resets the trace between the two calls, so this one check covers both.
  EXPECT_TRUE(SimUartTrace().empty()) << Describe(SimUartTrace());
  EXPECT_EQ(PortTrapCounts().Emulated, 0u);
}

TEST_F(DebugPortImage, ResetSucceedsAndPollFindsNothingReady) {
  EFI_DEBUGPORT_PROTOCOL* Port = Start();
  ASSERT_NE(Port, nullptr);
  EXPECT_EQ(Port->Reset(Port), EFI_SUCCESS);
  EXPECT_EQ(Port->Poll(Port), EFI_NOT_READY);
  EXPECT_TRUE(SimUartTrace().empty()) << Describe(SimUartTrace());
  EXPECT_EQ(PortTrapCounts().Emulated, 0u);
}

TEST_F(DebugPortImage, ReadDeliversNoBytesAndSaysSo) {
  EFI_DEBUGPORT_PROTOCOL* Port = Start();
  ASSERT_NE(Port, nullptr);
  const UINT8 Unchanged[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    UINTN Count;
    UINT32 Timeout;
    EFI_STATUS Status;
  };
  // Only a count of zero succeeds. Any other count times out, with a timeout of 0 as with the
  // largest one, and a Read that really waited that long would stall the test.
  const Case Cases[] = {{0, 10, EFI_SUCCESS}, {1, 0, EFI_TIMEOUT}, {8, 10, EFI_TIMEOUT}, {8, 0xFFFFFFFF, EFI_TIMEOUT}};
  for (const Case& Each : Cases) {
    SCOPED_TRACE(testing::Message() << "count " << Each.Count << ", timeout " << Each.Timeout);
    UINT8 Buffer[8];
    // Refilled for each case, so the comparison below catches a write to any of the eight bytes.
    std::memcpy(Buffer, Unchanged, sizeof(Buffer));
    UINTN Size = Each.Count;
    EXPECT_EQ(Port->Read(Port, Each.Timeout, &Size, Buffer), Each.Status);
    EXPECT_EQ(Size, 0u) << "Read delivers nothing and says so";
    EXPECT_EQ(std::memcmp(Buffer, Unchanged, sizeof(Buffer)), 0);
  }
  UINT8 Byte = 0x41;
  // Without a count there is nowhere to report zero bytes, so the call is rejected and the buffer
  // byte keeps its value.
  EXPECT_EQ(Port->Read(Port, 0, nullptr, &Byte), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Byte, 0x41);
  EXPECT_TRUE(SimUartTrace().empty()) << Describe(SimUartTrace());
  EXPECT_EQ(PortTrapCounts().Emulated, 0u);
}
