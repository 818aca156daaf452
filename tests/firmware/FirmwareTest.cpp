// The driver and the library inside a real firmware: U-Boot's qemu-x86_64 ROM under
// qemu-system-x86_64 (TCG), COM1 being both U-Boot's console and the driver's port.
// Each test boots its own guest, loads the images from a FAT disk with U-Boot's
// commands and reads the verdict from the serial line, the images' exit codes and
// QEMU's trace of every UART register access. A failed test prints the serial log.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/SimBootServices.h"
#include "tests/firmware/CorpusReport.h"
#include "tests/firmware/ProbeText.h"
#include "tests/firmware/QemuSession.h"

namespace {
constexpr unsigned TransmitHolding = 0;  // base + 0, with the divisor latch off
constexpr unsigned LineControl = 3;
constexpr unsigned LineStatus = 5;
constexpr unsigned TransmitterEmpty = 0x20;
constexpr std::size_t BurstSize = 16;

std::string ProbeText(std::size_t Length) {
  std::string Text(Length, '\0');
  ProbeTextFill(Length, Text.data());
  return Text;
}

std::string WriteMarker(std::size_t Length) { return "[write " + std::to_string(Length) + "]"; }

std::size_t Count(const std::string& Haystack, const std::string& Needle) {
  std::size_t Found = 0;
  for (std::size_t At = Haystack.find(Needle); At != std::string::npos; At = Haystack.find(Needle, At + 1)) ++Found;
  return Found;
}

class FirmwareRun : public ::testing::Test {
 protected:
  FirmwareRun()
      : Session(FIRMWARE_WORK_DIR, std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}

  void TearDown() override {
    Session.Stop();
    if (HasFailure()) std::cout << Session.Describe() << std::endl;
  }

  // Boots the guest and starts the driver (when asked) and then Image, each with
  // bootefi; their exit codes come back in DriverExit and ImageExit.
  void Run(bool WithDriver, const std::string& ImagePath, const std::string& ImageName, bool TraceUart,
           double ImageSeconds) {
    std::vector<DiskFile> Files = {{ImagePath, ImageName}};
    if (WithDriver) Files.push_back({FIRMWARE_DRIVER_IMAGE, "DEBUGPATH.EFI"});
    ASSERT_TRUE(Session.Start(Files, TraceUart)) << Session.Failure();
    ASSERT_TRUE(Session.ReachPrompt()) << Session.Failure();
    if (WithDriver) {
      ASSERT_TRUE(Session.LoadFromDisk("DEBUGPATH.EFI")) << Session.Failure();
      ASSERT_TRUE(Session.BootLoadedImage(10, DriverExit)) << Session.Failure();
    }
    ASSERT_TRUE(Session.LoadFromDisk(ImageName)) << Session.Failure();
    ASSERT_TRUE(Session.BootLoadedImage(ImageSeconds, ImageExit)) << Session.Failure();
    Session.Stop();
  }

  void RunProbe(bool WithDriver, bool TraceUart) { Run(WithDriver, FIRMWARE_PROBE_IMAGE, "PROBE.EFI", TraceUart, 10); }

  QemuSession Session;
  int DriverExit = -1;
  int ImageExit = -1;
};

// The driver's debug port, driven by the probe.
class DebugPort : public FirmwareRun {};
// The library inside the firmware, reporting through the driver's debug port.
class Library : public FirmwareRun {};

TEST_F(DebugPort, DriverStaysResidentAndTheProbePasses) {
  ASSERT_NO_FATAL_FAILURE(RunProbe(true, false));
  EXPECT_EQ(DriverExit, 0) << "the driver's entry point did not return EFI_SUCCESS";
  EXPECT_EQ(ImageExit, 0) << "the probe failed";
  EXPECT_NE(Session.Serial().find("probe: all checks passed"), std::string::npos);
  EXPECT_EQ(Session.Serial().find("probe: FAIL"), std::string::npos);
}

TEST_F(DebugPort, ProbeFailsWhenTheDriverWasNotLoaded) {
  ASSERT_NO_FATAL_FAILURE(RunProbe(false, false));
  EXPECT_NE(ImageExit, 0) << "the probe passed without the driver";
  EXPECT_NE(Session.Serial().find("probe: failed, no debug port"), std::string::npos);
}

TEST_F(DebugPort, EachWrittenTextArrivesWholeAndOnce) {
  ASSERT_NO_FATAL_FAILURE(RunProbe(true, false));
  const std::string& Serial = Session.Serial();
  for (std::size_t Length : ProbeWriteLengths) {
    SCOPED_TRACE("a write of " + std::to_string(Length) + " bytes");
    const std::string Text = ProbeText(Length);
    const std::size_t Open = Serial.find(WriteMarker(Length));
    ASSERT_NE(Open, std::string::npos) << "the probe never wrote its marker";
    const std::size_t Start = Open + WriteMarker(Length).size();
    const std::size_t End = Serial.find("[end]", Start);
    ASSERT_NE(End, std::string::npos);
    const std::string Arrived = Serial.substr(Start, End - Start);
    EXPECT_EQ(Arrived.size(), Length) << "bytes on the line between the markers";
    EXPECT_TRUE(Arrived == Text) << "the text arrived changed: " << Arrived;
    if (Length >= BurstSize) EXPECT_EQ(Count(Serial, Text), 1u) << "the text is on the line more than once";
  }
}

// The accesses between two console texts in the trace: those after the last byte of
// Before was written and before the first byte of After.
struct Window {
  bool Found = false;
  std::vector<UartAccess> Accesses;
};

class UartTrace {
 public:
  explicit UartTrace(std::vector<UartAccess> All) : Accesses(std::move(All)) {
    bool Latch = false;
    for (std::size_t Index = 0; Index < Accesses.size(); ++Index) {
      const UartAccess& Access = Accesses[Index];
      if (Access.IsWrite && Access.Register == LineControl) Latch = (Access.Value & 0x80) != 0;
      if (Access.IsWrite && Access.Register == TransmitHolding && !Latch) {
        Sent.push_back(static_cast<char>(Access.Value));
        SentAt.push_back(Index);
      }
    }
  }

  // The accesses strictly between the last byte of Opening and the first of Closing,
  // where the line carried Opening, then Middle, then Closing.
  Window Between(const std::string& Opening, const std::string& Middle, const std::string& Closing) const {
    Window Out;
    const std::size_t At = Sent.find(Opening + Middle + Closing);
    if (At == std::string::npos) return Out;
    const std::size_t First = SentAt[At + Opening.size() - 1] + 1;
    const std::size_t Last = SentAt[At + Opening.size() + Middle.size()];
    Out.Found = true;
    Out.Accesses.assign(Accesses.begin() + static_cast<std::ptrdiff_t>(First),
                        Accesses.begin() + static_cast<std::ptrdiff_t>(Last));
    return Out;
  }

  const std::string& Line() const { return Sent; }

 private:
  std::vector<UartAccess> Accesses;
  std::string Sent;                 // every byte written to the transmit register
  std::vector<std::size_t> SentAt;  // the access that wrote it
};

std::string Describe(const UartAccess& Access) {
  char Text[48];
  std::snprintf(Text, sizeof(Text), "%s reg %u val 0x%02X", Access.IsWrite ? "write" : "read", Access.Register,
                Access.Value);
  return Text;
}

std::string Describe(const std::vector<UartAccess>& Accesses) {
  std::string Out;
  for (const UartAccess& Access : Accesses) Out += "\n  " + Describe(Access);
  return Out.empty() ? " (none)" : Out;
}

TEST_F(DebugPort, UartTraceShowsAStatusReadBeforeEveryBurstOfSixteenAndNothingElse) {
  ASSERT_NO_FATAL_FAILURE(RunProbe(true, true));
  EXPECT_EQ(ImageExit, 0) << "the probe failed";
  std::vector<UartAccess> All;
  ASSERT_TRUE(Session.ReadTrace(All)) << Session.Failure();
  const UartTrace Trace(std::move(All));

  // The console's own accesses between two of its texts, with nothing in between.
  const Window Control = Trace.Between("[control]", "", "[end]");
  ASSERT_TRUE(Control.Found) << "the control markers are not in the trace";

  for (std::size_t Length : ProbeWriteLengths) {
    SCOPED_TRACE("a write of " + std::to_string(Length) + " bytes");
    const Window Write = Trace.Between(WriteMarker(Length), ProbeText(Length), "[end]");
    ASSERT_TRUE(Write.Found) << "the text and its markers are not in the trace";
    const std::vector<UartAccess>& Seen = Write.Accesses;
    std::size_t At = 0, Left = Length;
    int Burst = 0;
    while (Left != 0) {
      // The wait: line status reads until bit 5 is set, and nothing else.
      std::size_t Reads = 0;
      while (At < Seen.size() && !Seen[At].IsWrite && Seen[At].Register == LineStatus &&
             (Seen[At].Value & TransmitterEmpty) == 0) {
        ++At, ++Reads;
      }
      ASSERT_TRUE(At < Seen.size() && !Seen[At].IsWrite && Seen[At].Register == LineStatus)
          << "burst " << Burst << ": no line status read with bit 5 set before it; the window:" << Describe(Seen);
      ++At;
      // The burst: min(16, left) data bytes, no access between them.
      const std::size_t Expected = Left < BurstSize ? Left : BurstSize;
      std::size_t Written = 0;
      while (At < Seen.size() && Seen[At].IsWrite && Seen[At].Register == TransmitHolding) ++At, ++Written;
      ASSERT_EQ(Written, Expected) << "burst " << Burst << " after " << Length - Left << " bytes";
      Left -= Expected;
      ++Burst;
    }
    // What follows the last burst is the console's own, as in the control window.
    const std::vector<UartAccess> Rest(Seen.begin() + static_cast<std::ptrdiff_t>(At), Seen.end());
    EXPECT_TRUE(Rest == Control.Accesses)
        << "after the last burst:" << Describe(Rest) << "\nbetween two console texts:" << Describe(Control.Accesses);
    EXPECT_EQ(Burst, static_cast<int>((Length + BurstSize - 1) / BurstSize));
  }

  // Members and calls that must not touch the UART at all.
  for (const std::string Marker : {"[null size]", "[quiet]"}) {
    SCOPED_TRACE(Marker);
    const Window Quiet = Trace.Between(Marker, "", "[end]");
    ASSERT_TRUE(Quiet.Found) << "the markers are not in the trace";
    EXPECT_TRUE(Quiet.Accesses == Control.Accesses) << "inside the window:" << Describe(Quiet.Accesses)
                                                    << "\nbetween two console texts:" << Describe(Control.Accesses);
  }
}

std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(Line);
    Start = End + 1;
  }
  return Lines;
}

void Collect(const CHAR8* Line, UINTN Length, VOID* Context) {
  static_cast<std::vector<std::string>*>(Context)->emplace_back(Line, Length);
}

TEST_F(Library, AnswersAsTheHostBuildOnTheFirmwaresPool) {
  std::ifstream In(FIRMWARE_CORPUS, std::ios::binary);
  ASSERT_TRUE(In) << FIRMWARE_CORPUS;
  std::stringstream Whole;
  Whole << In.rdbuf();
  const std::string Corpus = Whole.str();

  // The host build's answers, on the simulated pool.
  SimBootServicesInstall();
  std::vector<std::string> Expected;
  const UINTN Entries = RunCorpusReport(Corpus.data(), Corpus.size(), Collect, &Expected);
  ASSERT_GT(Entries, 80u);
  ASSERT_EQ(SimPoolLiveBlocks(), 0u) << "the host build left pool blocks";

  ASSERT_NO_FATAL_FAILURE(Run(true, FIRMWARE_LIBRARY_IMAGE, "LIBRARY.EFI", false, 30));
  EXPECT_EQ(DriverExit, 0);
  EXPECT_EQ(ImageExit, 0) << "the library run reported a failure";
  const std::string& Serial = Session.Serial();
  EXPECT_NE(Serial.find(" 0 blocks left, 0 unknown frees, 0 wrong pool types, 0 failed writes"), std::string::npos)
      << "the library left pool blocks or misused the pool";

  const std::string Begin = "[library begin]\r\n", End = "[library end]";
  const std::size_t First = Serial.find(Begin);
  ASSERT_NE(First, std::string::npos) << "the report's first line never arrived";
  const std::size_t Last = Serial.find(End, First);
  ASSERT_NE(Last, std::string::npos) << "the report's last line never arrived";
  const std::vector<std::string> Arrived = SplitLines(Serial.substr(First + Begin.size(), Last - First - Begin.size()));

  std::size_t Differences = 0;
  for (std::size_t Index = 0; Index < Expected.size() || Index < Arrived.size(); ++Index) {
    const std::string Want = Index < Expected.size() ? Expected[Index] : "(no line)";
    const std::string Got = Index < Arrived.size() ? Arrived[Index] : "(no line)";
    if (Want == Got) continue;
    if (++Differences <= 20)
      ADD_FAILURE() << "report line " << Index + 1 << "\n  host:     " << Want << "\n  firmware: " << Got;
  }
  EXPECT_EQ(Differences, 0u) << "of " << Expected.size() << " host lines and " << Arrived.size() << " firmware lines";

  // An anchor that does not rest on the firmware agreeing with the host: every text the
  // firmware wrote (DisplayOnly off, AllowShortcuts on) parses on the host to the node
  // the firmware built from the corpus line.
  std::map<std::string, std::string> Nodes;  // entry -> node bytes, from the P lines
  std::string Texts;                         // the F lines' texts as a corpus of their own
  std::vector<std::string> TextEntries;
  for (const std::string& Line : Arrived) {
    std::istringstream Fields(Line);
    std::string Kind, Entry, Value;
    Fields >> Kind >> Entry >> Value;
    if (Kind == "P") Nodes[Entry] = Value;
    if (Kind == "F" && Value == "01") {
      const std::string Text = Line.substr(Kind.size() + Entry.size() + Value.size() + 3);
      if (Text.find("\\u") != std::string::npos) continue;  // not plain ASCII
      Texts += Text + "\n";
      TextEntries.push_back(Entry);
    }
  }
  ASSERT_EQ(TextEntries.size(), Entries) << "not every corpus line was formatted";
  std::vector<std::string> Reparsed;
  RunCorpusReport(Texts.data(), Texts.size(), Collect, &Reparsed);
  ASSERT_EQ(SimPoolLiveBlocks(), 0u);
  std::size_t Index = 0;
  for (const std::string& Line : Reparsed) {
    if (Line.rfind("P ", 0) != 0) continue;
    const std::string& Entry = TextEntries[Index++];
    std::istringstream Fields(Line);
    std::string Kind, Number, Node;
    Fields >> Kind >> Number >> Node;
    EXPECT_EQ(Node, Nodes[Entry]) << "corpus entry " << Entry << ": the firmware's text parses to another node";
  }
  EXPECT_EQ(Index, TextEntries.size());
}
}  // namespace
