// The library inside the firmware: an EFI application built from the library's
// sources with the image's flags. It runs the node corpus (built in) through the
// parsers and formatters on the firmware's own pool, and writes every line of the
// report through the debug port the driver installed, so the driver and the library
// are tested together. The host compares the lines with the host build's.
//
// The pool services call through DriverBootServices; it points at a copy of the
// firmware's table whose AllocatePool and FreePool count blocks and pass every call on
// to the firmware's. None may be left when the run ends.
#include "platform/BootServices.h"
#include "platform/Uefi.h"
#include "support/Memory.h"
#include "tests/firmware/AppConsole.h"
#include "tests/firmware/CorpusReport.h"

namespace {
constexpr UINT8 Corpus[] = {
#include "NodeCorpus.inc"
};

struct PoolCount {
  EFI_BOOT_SERVICES* Firmware;
  EFI_BOOT_SERVICES Counting;
  VOID* Live[64];  // the live blocks; the library holds only a few at a time
  UINTN LiveCount;
  UINTN Allocations;
  UINTN Untracked;  // more live blocks than Live holds
  UINTN UnknownFrees;
  UINTN WrongTypes;
};
PoolCount Pool;

EFI_STATUS EFIAPI CountingAllocatePool(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID** Buffer) {
  if (PoolType != EfiBootServicesData) ++Pool.WrongTypes;
  const EFI_STATUS Status = Pool.Firmware->AllocatePool(PoolType, Size, Buffer);
  if (!EfiError(Status)) {
    ++Pool.Allocations;
    if (Pool.LiveCount < sizeof(Pool.Live) / sizeof(Pool.Live[0])) {
      Pool.Live[Pool.LiveCount++] = *Buffer;
    } else {
      ++Pool.Untracked;
    }
  }
  return Status;
}

EFI_STATUS EFIAPI CountingFreePool(VOID* Buffer) {
  UINTN Index = 0;
  while (Index < Pool.LiveCount && Pool.Live[Index] != Buffer) ++Index;
  if (Index == Pool.LiveCount) {
    ++Pool.UnknownFrees;
  } else {
    Pool.Live[Index] = Pool.Live[--Pool.LiveCount];
  }
  return Pool.Firmware->FreePool(Buffer);
}

struct PortSink {
  EFI_DEBUGPORT_PROTOCOL* Port;
  UINTN Lines;
  UINTN Failures;  // Write calls that did not report every byte sent
};

void WriteLine(PortSink& Sink, const CHAR8* Text, UINTN Length) {
  UINTN Size = Length;
  EFI_STATUS Status = Sink.Port->Write(Sink.Port, 0, &Size, const_cast<CHAR8*>(Text));
  if (Status != EFI_SUCCESS || Size != Length) ++Sink.Failures;
  CHAR8 End[] = {'\r', '\n'};
  Size = sizeof(End);
  Status = Sink.Port->Write(Sink.Port, 0, &Size, End);
  if (Status != EFI_SUCCESS || Size != sizeof(End)) ++Sink.Failures;
}

void ReportLine(const CHAR8* Line, UINTN Length, VOID* Context) {
  auto& Sink = *static_cast<PortSink*>(Context);
  ++Sink.Lines;
  WriteLine(Sink, Line, Length);
}
}  // namespace

extern "C" EFI_STATUS EFIAPI LibraryRunEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  AppConsole Console{static_cast<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*>(SystemTable->ConOut)};
  ConsolePrint(Console, "\r\nlibrary: start\r\n");
  PortSink Sink{};
  EFI_STATUS Status = SystemTable->BootServices->LocateProtocol(&EFI_DEBUGPORT_PROTOCOL_GUID, nullptr,
                                                                reinterpret_cast<VOID**>(&Sink.Port));
  if (EfiError(Status) || Sink.Port == nullptr) {
    ConsolePrint(Console, "library: no debug port (status ");
    ConsolePrintHex(Console, Status);
    ConsolePrint(Console, "); was the driver loaded first?\r\n");
    return EFI_NOT_FOUND;
  }

  Pool.Firmware = SystemTable->BootServices;
  MemCopy(&Pool.Counting, Pool.Firmware, sizeof(Pool.Counting));
  Pool.Counting.AllocatePool = CountingAllocatePool;
  Pool.Counting.FreePool = CountingFreePool;
  DriverBootServices = &Pool.Counting;

  constexpr CHAR8 Begin[] = "[library begin]";
  WriteLine(Sink, Begin, sizeof(Begin) - 1);
  const UINTN Entries = RunCorpusReport(reinterpret_cast<const CHAR8*>(Corpus), sizeof(Corpus), ReportLine, &Sink);
  constexpr CHAR8 End[] = "[library end]";
  WriteLine(Sink, End, sizeof(End) - 1);
  DriverBootServices = Pool.Firmware;

  ConsolePrint(Console, "library: ");
  ConsolePrintDecimal(Console, Entries);
  ConsolePrint(Console, " entries, ");
  ConsolePrintDecimal(Console, Sink.Lines);
  ConsolePrint(Console, " lines, ");
  ConsolePrintDecimal(Console, Pool.Allocations);
  ConsolePrint(Console, " allocations, ");
  ConsolePrintDecimal(Console, Pool.LiveCount + Pool.Untracked);
  ConsolePrint(Console, " blocks left, ");
  ConsolePrintDecimal(Console, Pool.UnknownFrees);
  ConsolePrint(Console, " unknown frees, ");
  ConsolePrintDecimal(Console, Pool.WrongTypes);
  ConsolePrint(Console, " wrong pool types, ");
  ConsolePrintDecimal(Console, Sink.Failures);
  ConsolePrint(Console, " failed writes\r\n");
  const bool Clean = Entries != 0 && Pool.LiveCount == 0 && Pool.Untracked == 0 && Pool.UnknownFrees == 0 &&
                     Pool.WrongTypes == 0 && Sink.Failures == 0;
  ConsolePrint(Console, Clean ? "library: done\r\n" : "library: failed\r\n");
  return Clean ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}
