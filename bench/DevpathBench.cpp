// The devpath tool's speed: batch requests per second on one core, and whole-path
// encode and decode over thousands of nodes (linear in the path's size).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/host/SimBootServices.h"
#include "tools/devpath/PathText.h"

namespace {

// Typical nodes of boot entries, as keyword and parameter text.
const std::pair<const char*, const char*> TypicalNodes[] = {
    {"PciRoot", "0x0"},
    {"Pci", "0x1F,0x2"},
    {"Sata", "0x0,0xFFFF,0x0"},
    {"HD", "1,GPT,12345678-9ABC-DEF0-1122-334455667788,0x800,0x100000"},
    {"USB", "0x1,0x0"},
    {"MAC", "525400123456,0x1"},
    {"IPv4", "192.168.0.1,TCP,DHCP,0.0.0.0,0.0.0.0,0.0.0.0"},
    {"Uri", "http://example.com/boot.efi"},
    {"NVMe", "0x1,01-02-03-04-05-06-07-08"},
    {"VenHw", "12345678-9ABC-DEF0-1122-334455667788,0123"},
};

// Joins keyword and parameters with tabs, so the first entry becomes parse, tab, PciRoot, tab,
// 0x0. The order of TypicalNodes is kept.
std::vector<std::string> ParseRequests() {
  std::vector<std::string> Requests;
  for (const auto& [Keyword, Params] : TypicalNodes)
    Requests.push_back(std::string("parse\t") + Keyword + "\t" + Params);
  return Requests;
}

std::vector<std::string> FormatRequests() {
  std::vector<std::string> Requests;
  for (const std::string& Parse : ParseRequests()) {
    // Running the parse request supplies the node to format, so both request lists match entry for
    // entry.
    const std::string Node = devpath::BatchResponse(Parse);
    // The node is what follows the response's first tab. With no tab, npos + 1 wraps to 0 and the
    // whole response is taken.
    Requests.push_back("format\t2\t" + Node.substr(Node.find('\t') + 1));
  }
  return Requests;
}

void RunRequests(benchmark::State& State, const std::vector<std::string>& Requests) {
  SimBootServicesInstall();
  size_t Index = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(devpath::BatchResponse(Requests[Index]));
    // Wraps by comparison, which keeps a division out of the timed loop: with ten requests, index
    // 9 is followed by 0.
    Index = Index + 1 == Requests.size() ? 0 : Index + 1;
  }
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()));
}

void BM_BatchParse(benchmark::State& State) { RunRequests(State, ParseRequests()); }
void BM_BatchFormat(benchmark::State& State) { RunRequests(State, FormatRequests()); }

// The whole loop over a stream of parse and format requests, one flush per response.
void BM_BatchLoop(benchmark::State& State) {
  SimBootServicesInstall();
  std::string Input;
  const std::vector<std::string> Parses = ParseRequests(), Formats = FormatRequests();
  constexpr int Requests = 10000;
  for (int Index = 0; Index < Requests; ++Index) {
    // Even positions parse and odd ones format the same node: 0 and 1 use node 0, 2 and 3 use node
    // 1, and 20 starts again at node 0. Both lists have the same length, so one modulus bounds
    // both.
    Input += (Index % 2 == 0 ? Parses : Formats)[(Index / 2) % Parses.size()] + "\n";
  }
  for (auto _ : State) {
    // A stream that has been read stands at its end, so each iteration builds new ones; that setup
    // is part of the time.
    std::istringstream In(Input);
    std::ostringstream Out;
    devpath::RunBatch(In, Out);
    benchmark::DoNotOptimize(Out.str());
  }
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * Requests);
}

// A path of N nodes, cycling through the typical nodes and a file path.
std::u16string LongPathText(int64_t Nodes) {
  std::string Text;
  for (int64_t Index = 0; Index < Nodes; ++Index) {
    if (Index != 0) Text += "/";
    const auto& [Keyword, Params] = TypicalNodes[Index % std::size(TypicalNodes)];
    // The file path replaces a typical node: index 10 would be PciRoot and index 21 Pci, so the
    // replaced node moves on each time.
    Text += Index % 11 == 10 ? std::string("\\EFI\\BOOT\\BOOTX64.EFI") : std::string(Keyword) + "(" + Params + ")";
  }
  // Copies one char to one UTF-16 unit, which is right for ASCII text alone.
  return std::u16string(Text.begin(), Text.end());
}

void BM_EncodeLongPath(benchmark::State& State) {
  SimBootServicesInstall();
  const std::u16string Text = LongPathText(State.range(0));
  for (auto _ : State) benchmark::DoNotOptimize(devpath::EncodePath(Text));
  State.SetComplexityN(State.range(0));
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * State.range(0));
}

void BM_DecodeLongPath(benchmark::State& State) {
  SimBootServicesInstall();
  const devpath::EncodeResult Path = devpath::EncodePath(LongPathText(State.range(0)));
  // Encoding happens once, outside the timing; a failed encode is reported with its own message
  // instead of timing the decoding of a bad path.
  if (!Path.Ok) {
    State.SkipWithError(Path.Error.c_str());
    return;
  }
  for (auto _ : State) benchmark::DoNotOptimize(devpath::DecodePath(Path.Path, false, true));
  State.SetComplexityN(State.range(0));
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * State.range(0));
}

}  // namespace

BENCHMARK(BM_BatchParse);
BENCHMARK(BM_BatchFormat);
BENCHMARK(BM_BatchLoop)->Unit(benchmark::kMillisecond);
// Each size is four times the last, so linear time should also grow about fourfold; the fit uses
// the value given to SetComplexityN.
BENCHMARK(BM_EncodeLongPath)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_DecodeLongPath)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
