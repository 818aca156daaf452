// The tool's file access: what each kind of read accepts, the size cap, bounded lines,
// the replacement of a file with a file-system check given by the test, checked
// stream output, and cut messages. Also the conversions when the pool fails part way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "ToolTestSupport.h"
#include "platform/host/SimBootServices.h"
#include "tools/devpath/FileIo.h"
#include "tools/devpath/LoadOption.h"

namespace devpath_test {
namespace {

namespace fs = std::filesystem;
using devpath::InputKind;

using FileIoTest = FolderTest;

TEST_F(FileIoTest, EachKindOfReadAcceptsWhatItShould) {
  WriteFile(At("file"), "12345");
  WriteFile(At("empty"), "");
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  fs::create_symlink(At("file"), At("link"));
  fs::create_symlink(At("nowhere"), At("dangling"));
  struct Row {
    std::string Path;
    InputKind Kind;
    size_t Cap;
    std::string Result;  // the bytes, or "error: MESSAGE"
  };
  const Row Rows[] = {
      {At("file"), InputKind::RegularFile, 5, "12345"},
      {At("file"), InputKind::NotDirectory, 5, "12345"},
      {At("link"), InputKind::RegularFile, 5, "12345"},
      {At("empty"), InputKind::RegularFile, 0, ""},
      {At("file"), InputKind::RegularFile, 4, "error: " + At("file") + ": more than 4 bytes, the limit for this input"},
      {At("fifo"), InputKind::RegularFile, 10, "error: " + At("fifo") + ": a FIFO, not a regular file"},
      {Directory.string(), InputKind::RegularFile, 10, "error: " + Directory.string() + ": a directory, not a regular file"},
      {Directory.string(), InputKind::NotDirectory, 10, "error: " + Directory.string() + ": is a directory"},
      {"/dev/zero", InputKind::RegularFile, 10, "error: /dev/zero: a character device, not a regular file"},
      {"/dev/zero", InputKind::NotDirectory, 10, "error: /dev/zero: more than 10 bytes, the limit for this input"},
      {"/dev/null", InputKind::NotDirectory, 10, ""},
      {At("dangling"), InputKind::RegularFile, 10, "error: " + At("dangling") + ": a symbolic link to a missing file"},
      {At("absent"), InputKind::NotDirectory, 10, "error: " + At("absent") + ": No such file or directory"},
  };
  for (const Row& Case : Rows) {
    std::string Out, Error;
    const bool Read = devpath::ReadFile(Case.Path, Case.Kind, Case.Cap, Out, Error);
    EXPECT_EQ(Read ? Out : "error: " + Error, Case.Result) << Case.Path;
  }
}

// A long line stops at the cap, its rest left for SkipLine; a line of exactly the cap
// is not long.
TEST_F(FileIoTest, LinesAreBoundedAndTheLastNeedsNoLineEnd) {
  std::stringbuf In(std::string("short\n") + std::string(100, 'x') + "\n" + std::string(10, 'y') + "\n\n" +
                    std::string(11, 'z') + "\nlast");
  const std::pair<std::string, bool> Expected[] = {{"short", false},
                                                   {std::string(10, 'x'), true},
                                                   {std::string(10, 'y'), false},
                                                   {"", false},
                                                   {std::string(10, 'z'), true},
                                                   {"last", false}};
  std::string Line;
  bool Long = false;
  for (const auto& [Text, WasLong] : Expected) {
    ASSERT_TRUE(devpath::ReadLine(In, 10, Line, Long));
    EXPECT_EQ(Line, Text);
    EXPECT_EQ(Long, WasLong) << Text;
    if (Long) devpath::SkipLine(In);
  }
  EXPECT_FALSE(devpath::ReadLine(In, 10, Line, Long));
}

// File-system checks the test gives: everything is efivarfs by path, or only the open
// file is.
bool EfivarfsPath(const char*, long& Type) {
  Type = devpath::EfivarfsType;
  return true;
}
bool OtherPath(const char*, long& Type) {
  Type = 0x01021994;  // tmpfs
  return true;
}
bool EfivarfsDescriptor(int, long& Type) {
  Type = devpath::EfivarfsType;
  return true;
}
bool OtherDescriptor(int, long& Type) {
  Type = 0x01021994;
  return true;
}

TEST_F(FileIoTest, ReplaceRefusesEfivarfsAndKeepsTheOldFile) {
  const devpath::FileSystemCheck Checks[] = {{EfivarfsPath, OtherDescriptor}, {OtherPath, EfivarfsDescriptor}};
  for (const devpath::FileSystemCheck& Check : Checks) {
    for (const bool Exists : {true, false}) {
      fs::remove_all(At("target"));
      if (Exists) WriteFile(At("target"), "old");
      std::string Error;
      EXPECT_FALSE(devpath::ReplaceFile(At("target"), "new", Error, Check));
      EXPECT_EQ(Error, "refusing to write " + At("target") +
                           ": it is on efivarfs, and devpath never writes boot variables");
      EXPECT_EQ(Names(Directory), Exists ? std::vector<std::string>{"target"} : std::vector<std::string>{});
      if (Exists) EXPECT_EQ(ReadFile(At("target")), "old");
    }
  }
}

TEST_F(FileIoTest, ReplaceWritesTheWholeFileInOneStep) {
  WriteFile(At("target"), "a much longer old content");
  ASSERT_EQ(chmod(At("target").c_str(), 0604), 0);
  std::string Error;
  ASSERT_TRUE(devpath::ReplaceFile(At("target"), std::string("n\0w", 3), Error)) << Error;
  EXPECT_EQ(ReadFile(At("target")), std::string("n\0w", 3));
  struct stat Info {};
  ASSERT_EQ(stat(At("target").c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0604u);
  EXPECT_EQ(Names(Directory), std::vector<std::string>{"target"});

  const std::pair<std::string, std::string> Refused[] = {
      {Directory.string(), "cannot write " + Directory.string() + ": Is a directory"},
      {At("missing/file"), "cannot write " + At("missing/file") + ": No such file or directory"},
  };
  for (const auto& [Path, Message] : Refused) {
    EXPECT_FALSE(devpath::ReplaceFile(Path, "x", Error));
    EXPECT_EQ(Error, Message);
  }
  // A device is written in place, and its failure reported.
  EXPECT_FALSE(devpath::ReplaceFile("/dev/full", "x", Error));
  EXPECT_EQ(Error, "cannot write /dev/full: No space left on device");
  EXPECT_TRUE(devpath::ReplaceFile("/dev/null", "x", Error)) << Error;
}

TEST_F(FileIoTest, StreamOutputKeepsTheFirstFailure) {
  const int Full = open("/dev/full", O_WRONLY);
  ASSERT_GE(Full, 0);
  {
    devpath::DescriptorOutput Buffer(Full, 16);
    std::ostream Out(&Buffer);
    Out << "short";
    EXPECT_FALSE(Buffer.Failed());  // still gathered
    EXPECT_FALSE(Out.flush());
    EXPECT_TRUE(Buffer.Failed());
    EXPECT_EQ(Buffer.Errno(), ENOSPC);
  }
  close(Full);
  const int Null = open("/dev/null", O_WRONLY);
  devpath::DescriptorOutput Buffer(Null, 16);
  std::ostream Out(&Buffer);
  Out << std::string(100, 'x') << "tail";
  EXPECT_TRUE(Out.flush());
  EXPECT_FALSE(Buffer.Failed());
  close(Null);
}

TEST(CutMessageTest, LongMessagesAreCutAtACharacterAndSaySo) {
  EXPECT_EQ(devpath::CutMessage("short", 10), "short");
  EXPECT_EQ(devpath::CutMessage("0123456789", 10), "0123456789");
  EXPECT_EQ(devpath::CutMessage("0123456789A", 10), "0123456789... [cut: 11 bytes in all]");
  // "\xC3\xA9" is one character: the cut never splits it.
  EXPECT_EQ(devpath::CutMessage("012345678\xC3\xA9xyz", 10), "012345678... [cut: 14 bytes in all]");
}

// Every allocation of a conversion may fail in turn: the result is then an error (or,
// for a failure that the library absorbs, the same text), never a shorter text, and
// the pool is left empty.
class FailingPoolTest : public PoolTest {
 protected:
  // Runs Convert once whole, then again with each of its allocations (and two past
  // them) failing in turn, and gives Check the whole result, the result and the
  // allocation's number. Some allocation must make the result fail, and none may
  // leave a pool block; a fatal failure in Check ends the test.
  template <typename Conversion, typename Checks>
  void FailEachAllocation(const Conversion& Convert, const Checks& Check) {
    SimBootServicesInstall();
    const auto Reference = Convert();
    ASSERT_TRUE(Reference.Ok) << Reference.Error;
    const size_t Allocations = SimPoolAllocationCount();
    SimBootServicesInstall();
    size_t Failures = 0;
    for (size_t K = 1; K <= Allocations + 2; ++K) {
      SimPoolFailAllocation(K);
      const auto Result = Convert();
      SimPoolFailAllocation(0);
      if (!Result.Ok) ++Failures;
      Check(Reference, Result, K);
      if (HasFatalFailure()) return;
      EXPECT_EQ(SimPoolLiveBlocks(), 0u) << "allocation " << K;
    }
    EXPECT_GT(Failures, 0u);
  }
};

TEST_F(FailingPoolTest, DecodeNeverGivesACutText) {
  const devpath::EncodeResult Encoded =
      devpath::EncodePath(Ucs2("PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/\\EFI\\BOOT\\BOOTX64.EFI"));
  ASSERT_TRUE(Encoded.Ok) << Encoded.Error;
  const Bytes& Fixed = Encoded.Path;
  FailEachAllocation(
      [&] { return devpath::DecodePath(Fixed, false, true); },
      [](const devpath::DecodeResult& Reference, const devpath::DecodeResult& Result, size_t K) {
        if (Result.Ok) {
          EXPECT_EQ(Result.Text, Reference.Text) << "allocation " << K;
        } else {
          EXPECT_NE(Result.Error.find("the formatter ran out of pool memory"), std::string::npos) << Result.Error;
          // The nodes before the one that failed, as the whole text has them, then the marker.
          const std::u16string Marker(devpath::DamageMarker);
          ASSERT_GE(Result.Text.size(), Marker.size()) << "allocation " << K;
          EXPECT_EQ(Result.Text.substr(Result.Text.size() - Marker.size()), Marker) << "allocation " << K;
          const std::u16string Readable = Result.Text.substr(0, Result.Text.size() - Marker.size());
          EXPECT_EQ(Reference.Text.compare(0, Readable.size(), Readable), 0) << Utf8(Result.Text);
        }
      });
}

TEST_F(FailingPoolTest, EncodeNeverGivesOtherBytes) {
  const std::u16string Text =
      Ucs2("PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/HD(1,GPT,0B5D3C2A-1F4E-4D6C-9A8B-7E6F5D4C3B2A,0x800,"
           "0x100000)/\\EFI\\BOOT\\BOOTX64.EFI,Uri(http://a/b)/IPv6(::1)");
  FailEachAllocation([&] { return devpath::EncodePath(Text); },
                     [](const devpath::EncodeResult& Reference, const devpath::EncodeResult& Result, size_t K) {
                       if (Result.Ok) {
                         EXPECT_EQ(devpath::HexOf(Result.Path), devpath::HexOf(Reference.Path)) << "allocation " << K;
                       } else {
                         EXPECT_NE(Result.Error.find("ran out of pool memory"), std::string::npos)
                             << K << ": " << Result.Error;
                       }
                     });
}

// A load option (boot list, show, set and the change reports read it so) whose path
// formatter fails is a damaged option whose message names that path, never whole with
// a cut text; its other paths read as they do.
TEST_F(FailingPoolTest, LoadOptionNeverGivesACutText) {
  devpath::Bytes Option;
  std::string Error;
  ASSERT_TRUE(devpath::MakeLoadOption(u"Linux",
                                      {Ucs2("PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/\\EFI\\BOOT\\BOOTX64.EFI"),
                                       Ucs2("Uri(http://a/b)")},
                                      {}, true, Option, Error))
      << Error;
  FailEachAllocation(
      [&] { return devpath::DecodeLoadOption(Option, false, true); },
      [](const devpath::DecodedLoadOption& Reference, const devpath::DecodedLoadOption& Result, size_t K) {
        if (Result.Ok) {
          EXPECT_EQ(Result.PathTexts, Reference.PathTexts) << "allocation " << K;
        } else {
          EXPECT_TRUE(Result.Damaged) << "allocation " << K;
          EXPECT_NE(Result.Error.find("the formatter ran out of pool memory"), std::string::npos) << Result.Error;
          // The path the message names ends with the marker; the others read as they do.
          ASSERT_EQ(Result.PathTexts.size(), Reference.PathTexts.size()) << "allocation " << K;
          const size_t Named = Result.Error.rfind("device path 1: ", 0) == 0 ? 0 : 1;
          const std::u16string Marker(devpath::DamageMarker);
          for (size_t Index = 0; Index < Result.PathTexts.size(); ++Index) {
            const std::u16string& Text = Result.PathTexts[Index];
            if (Index == Named) {
              EXPECT_TRUE(Text.size() >= Marker.size() && Text.substr(Text.size() - Marker.size()) == Marker)
                  << "allocation " << K << ": " << Utf8(Text);
            } else {
              EXPECT_EQ(Text, Reference.PathTexts[Index]) << "allocation " << K;
            }
          }
        }
      });
}

TEST_F(FailingPoolTest, BatchFormatNeverGivesACutText) {
  const Bytes Node = Hex("0404 0c00 4100420043000000");
  const std::string Good = devpath::BatchResponse("format\t2\t" + devpath::HexOf(Node));
  ASSERT_EQ(Good, "text\tABC");
  for (size_t K = 1; K <= 8; ++K) {
    SimPoolFailAllocation(K);
    const std::string Response = devpath::BatchResponse("format\t2\t" + devpath::HexOf(Node));
    SimPoolFailAllocation(0);
    EXPECT_TRUE(Response == Good || Response == "error\tno text: the formatter ran out of pool memory")
        << K << ": " << Response;
  }
  SimPoolFailEvery(true);
  EXPECT_EQ(devpath::BatchResponse("format\t2\t" + devpath::HexOf(Node)),
            "error\tno text: the formatter ran out of pool memory");
  EXPECT_EQ(devpath::BatchResponse("parse\tPci\t0x1F,0x2"), "error\tno node: the parser ran out of pool memory");
  SimPoolFailEvery(false);
}

}  // namespace
}  // namespace devpath_test
