// The format engine against the C library on typical node formats: FormatCore (one
// writing pass), AppendText (a counting and a writing pass into a block that is
// reused, so no allocation is timed) and swprintf with the equivalent format into a
// wchar_t buffer. After the runs, a table gives each format's times and the ratio
// swprintf / engine (above 1: the engine is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "platform/host/SimBootServices.h"
#include "print/Format.h"
#include "print/TextBuffer.h"
#include "support/Memory.h"

namespace {

constexpr UINTN Ucs2 = FMT_IN_UCS2 | FMT_OUT_UCS2;
// Counted in characters, not bytes. The functions in Cases receive a bare pointer and assume this
// size, so an array passed to them must have at least Room elements.
constexpr size_t Room = 256;
const EFI_GUID Guid = EFI_DEBUGPORT_PROTOCOL_GUID;
const UINT8 Bytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                         0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Each case formats the same text three ways.
struct Case {
  // Part of the registered benchmark name and of the key that main looks up afterwards, so it must
  // be unique among the cases.
  const char* Name;
  UINTN (*Engine)(CHAR16* Out);
  void (*Append)(TextBuffer* Buffer);
  // Returns the number of characters written, or a negative value on failure, as swprintf does.
  int (*Library)(wchar_t* Out);
};

// The two layouts take the same sixteen arguments from BYTE_ARGS and must change together; the
// library's one asks for capital digits with %02X where the engine's has %02x.
#define HEX_RUN16 u"%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x"
#define HEX_RUN16_W L"%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X"
// Takes the name of a macro and applies it to each byte, so the argument type is chosen where the
// list is used.
#define BYTE_ARGS(Cast)                                                                                           \
  Cast(Bytes[0]), Cast(Bytes[1]), Cast(Bytes[2]), Cast(Bytes[3]), Cast(Bytes[4]), Cast(Bytes[5]), Cast(Bytes[6]), \
      Cast(Bytes[7]), Cast(Bytes[8]), Cast(Bytes[9]), Cast(Bytes[10]), Cast(Bytes[11]), Cast(Bytes[12]),          \
      Cast(Bytes[13]), Cast(Bytes[14]), Cast(Bytes[15])
#define AS_UINT(Value) static_cast<unsigned>(Value)

// The lambdas capture nothing, which is what lets them convert to the plain function pointers in
// Case.
const Case Cases[] = {
    {"Pci", [](CHAR16* Out) { return FormatWithFlags(Out, Room, Ucs2, u"Pci(0x%x,0x%x)", UINT32{0x1F}, UINT32{0x2}); },
     [](TextBuffer* B) { AppendText(B, u"Pci(0x%x,0x%x)", UINT32{0x1F}, UINT32{0x2}); },
     [](wchar_t* Out) { return std::swprintf(Out, Room, L"Pci(0x%X,0x%X)", 0x1Fu, 0x2u); }},
    {"HD",
     [](CHAR16* Out) {
       // The engine takes the whole GUID through one pointer argument for %g.
       return FormatWithFlags(Out, Room, Ucs2, u"HD(%d,%s,%g,0x%lx,0x%lx)", UINT32{1}, u"GPT", &Guid, UINT64{0x800},
                              UINT64{0x3A38000});
     },
     [](TextBuffer* B) {
       AppendText(B, u"HD(%d,%s,%g,0x%lx,0x%lx)", UINT32{1}, u"GPT", &Guid, UINT64{0x800}, UINT64{0x3A38000});
     },
     [](wchar_t* Out) {
       // The C library has no GUID conversion, so the same text needs eleven numbers here: one of
       // eight digits, two of four, and eight single bytes.
       return std::swprintf(Out, Room, L"HD(%d,%ls,%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X,0x%lX,0x%lX)", 1,
                            L"GPT", Guid.Data1, unsigned{Guid.Data2}, unsigned{Guid.Data3}, unsigned{Guid.Data4[0]},
                            unsigned{Guid.Data4[1]}, unsigned{Guid.Data4[2]}, unsigned{Guid.Data4[3]},
                            unsigned{Guid.Data4[4]}, unsigned{Guid.Data4[5]}, unsigned{Guid.Data4[6]},
                            unsigned{Guid.Data4[7]}, 0x800ul, 0x3A38000ul);
     }},
    {"HexRun16", [](CHAR16* Out) { return FormatWithFlags(Out, Room, Ucs2, HEX_RUN16, BYTE_ARGS(AS_UINT)); },
     [](TextBuffer* B) { AppendText(B, HEX_RUN16, BYTE_ARGS(AS_UINT)); },
     [](wchar_t* Out) { return std::swprintf(Out, Room, HEX_RUN16_W, BYTE_ARGS(AS_UINT)); }},
    {"Acpi",
     [](CHAR16* Out) { return FormatWithFlags(Out, Room, Ucs2, u"Acpi(PNP%04x,0x%x)", UINT32{0x0A03}, UINT32{0}); },
     [](TextBuffer* B) { AppendText(B, u"Acpi(PNP%04x,0x%x)", UINT32{0x0A03}, UINT32{0}); },
     [](wchar_t* Out) { return std::swprintf(Out, Room, L"Acpi(PNP%04X,0x%X)", 0x0A03u, 0u); }},
    {"Ipv4",
     [](CHAR16* Out) {
       return FormatWithFlags(Out, Room, Ucs2, u"%d.%d.%d.%d", UINT32{192}, UINT32{168}, UINT32{100}, UINT32{254});
     },
     [](TextBuffer* B) { AppendText(B, u"%d.%d.%d.%d", UINT32{192}, UINT32{168}, UINT32{100}, UINT32{254}); },
     [](wchar_t* Out) { return std::swprintf(Out, Room, L"%d.%d.%d.%d", 192, 168, 100, 254); }},
};

void RunEngine(benchmark::State& State, const Case* C) {
  CHAR16 Out[Room];
  for (auto _ : State) {
    // Using the result and then clobbering memory keeps the compiler from dropping the call or the
    // writes into Out, which nothing reads.
    benchmark::DoNotOptimize(C->Engine(Out));
    benchmark::ClobberMemory();
  }
}

void RunAppend(benchmark::State& State, const Case* C) {
  SimBootServicesInstall();
  // Zero-initialised, so the first Append starts without a block; later ones write over the block
  // it got.
  TextBuffer Buffer{};
  C->Append(&Buffer);  // the one growth, outside the timing
  for (auto _ : State) {
    Buffer.Length = 0;  // reuse the block: measure the two passes, not the pool
    C->Append(&Buffer);
    benchmark::DoNotOptimize(Buffer.Text);
    benchmark::ClobberMemory();
  }
  // The buffer does not release its block by itself, so it goes back to the pool once the loop has
  // ended.
  PoolFree(Buffer.Text);
}

void RunLibrary(benchmark::State& State, const Case* C) {
  wchar_t Out[Room];
  for (auto _ : State) {
    benchmark::DoNotOptimize(C->Library(Out));
    benchmark::ClobberMemory();
  }
}

// Collects the time per iteration of every run for the closing table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    // The base class still prints its usual lines; this override just records the times as well.
    ConsoleReporter::ReportRuns(Runs);
    // With --benchmark_repetitions the median stands for the runs.
    for (const Run& R : Runs) {
      // The run name leaves out the aggregate's suffix, so a median and the runs behind it share
      // one key.
      const std::string Name = R.run_name.str();
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median") {
        // Time per iteration in the benchmark's unit, which is nanoseconds by default; the
        // registrations in main set no other.
        Nanoseconds[Name] = R.GetAdjustedRealTime();
        FromMedian[Name] = true;
      } else if (R.run_type == Run::RT_Iteration && R.iterations > 0 && !FromMedian[Name]) {
        Nanoseconds[Name] = R.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> Nanoseconds;
  std::map<std::string, bool> FromMedian;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Case& C : Cases) {
    // The pointer to the case stays valid while the benchmarks run because Cases has static
    // storage. The name, for example Format/Pci/FormatCore, is rebuilt below to find the time.
    benchmark::RegisterBenchmark((std::string("Format/") + C.Name + "/FormatCore").c_str(), RunEngine, &C);
    benchmark::RegisterBenchmark((std::string("Format/") + C.Name + "/AppendText").c_str(), RunAppend, &C);
    benchmark::RegisterBenchmark((std::string("Format/") + C.Name + "/swprintf").c_str(), RunLibrary, &C);
  }
  // Takes the benchmark library's own options, such as a filter, out of the arguments before the
  // run.
  benchmark::Initialize(&argc, argv);
  RatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);

  std::printf("\n%-10s %14s %14s %14s %12s %12s\n", "format", "FormatCore ns", "AppendText ns", "swprintf ns",
              "lib/Core", "lib/Append");
  for (const Case& C : Cases) {
    const std::string Base = std::string("Format/") + C.Name + "/";
    const auto Find = [&](const char* Kind) {
      const auto Found = Reporter.Nanoseconds.find(Base + Kind);
      // Zero stands for a case that was not measured.
      return Found == Reporter.Nanoseconds.end() ? 0.0 : Found->second;
    };
    const double Core = Find("FormatCore"), Append = Find("AppendText"), Library = Find("swprintf");
    // A filter may leave a format with one or two of its three times; such a row is left out,
    // which also avoids dividing by zero.
    if (Core == 0 || Append == 0 || Library == 0) continue;
    // The library's time is the numerator: 200 ns against 50 ns prints 4.00.
    std::printf("%-10s %14.1f %14.1f %14.1f %12.2f %12.2f\n", C.Name, Core, Append, Library, Library / Core,
                Library / Append);
  }
  benchmark::Shutdown();
  return 0;
}
