// Helpers of the devpath tool's tests: hex and text conversions for readable tables,
// and a runner for the built binary.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tools/devpath/PathText.h"
#include "unit/TestSupport.h"

namespace devpath_test {

using devpath::Bytes;

// "01 01 06 00" (blanks anywhere between bytes) to bytes; the test fails on bad hex.
inline Bytes Hex(const std::string& Text) {
  Bytes Out;
  std::string Error;
  EXPECT_TRUE(devpath::ParseHexText(Text, true, Out, Error)) << Text << ": " << Error;
  return Out;
}

// UTF-8 to UCS-2 (surrogate pairs for characters above U+FFFF) and back.
inline std::u16string Ucs2(const std::string& Utf8) {
  std::u16string Out;
  std::string Error;
  EXPECT_TRUE(devpath::Utf8ToUcs2(Utf8, devpath::Supplementary::AsSurrogatePair, Out, Error)) << Error;
  return Out;
}
inline std::string Utf8(const std::u16string& Text) { return devpath::Ucs2ToUtf8(Text); }

// Encode to lower-case hex, or "error: MESSAGE".
inline std::string EncodeToHex(const std::string& Text) {
  const devpath::EncodeResult Result = devpath::EncodePath(Ucs2(Text));
  return Result.Ok ? devpath::HexOf(Result.Path) : "error: " + Result.Error;
}

// Decode (DisplayOnly off, AllowShortcuts on unless said) to UTF-8, or "error: MESSAGE".
inline std::string DecodeToText(const Bytes& Path, bool DisplayOnly = false, bool AllowShortcuts = true) {
  const devpath::DecodeResult Result = devpath::DecodePath(Path, DisplayOnly, AllowShortcuts);
  return Result.Ok ? Utf8(Result.Text) : "error: " + Result.Error;
}

// A whole file's bytes, and a file made of exactly Data.
inline std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream File(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}
inline void WriteFile(const std::filesystem::path& Path, const std::string& Data) {
  std::ofstream File(Path, std::ios::binary | std::ios::trunc);
  File << Data;
}

// The names in Folder, sorted, so that a test can tell no temporary file was left.
inline std::vector<std::string> Names(const std::filesystem::path& Folder) {
  std::vector<std::string> Out;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) Out.push_back(Entry.path().filename().string());
  std::sort(Out.begin(), Out.end());
  return Out;
}

// A new, empty folder for the running test, named after its suite, the process and the
// test, so that tests running at once never share one.
inline std::filesystem::path FreshTestFolder() {
  const ::testing::TestInfo* Test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path Folder =
      std::filesystem::temp_directory_path() /
      ("devpath-" + std::string(Test->test_suite_name()) + "-" + std::to_string(getpid()) + "-" + Test->name());
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  return Folder;
}

// A test with such a folder, removed after it.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override { Directory = FreshTestFolder(); }
  void TearDown() override { std::filesystem::remove_all(Directory); }
  std::string At(const std::string& Name) const { return (Directory / Name).string(); }
  std::filesystem::path Directory;
};

struct ToolRun {
  int Status = -1;  // exit status, or -1 when the process did not exit normally
  int Signal = 0;   // the signal that ended it, if one did
  std::string Out;
  std::string Err;
};

// Runs the built devpath binary with Args, feeding Input on its standard input.
ToolRun RunTool(const std::vector<std::string>& Args, const std::string& Input = "");

// A run's standard streams, limits and environment, for the hostile cases.
struct ToolSetup {
  std::string Input;                     // fed through a pipe, unless InputFile is set
  std::string InputFile;                 // opened as standard input (a directory, /dev/zero)
  std::string OutputFile;                // opened write-only as standard output (/dev/full)
  bool CloseOutput = false;              // standard output closed
  bool CloseOutputPipe = false;          // standard output a pipe whose reader has gone
  bool DefaultSigpipe = false;           // SIGPIPE as a shell leaves it, not ignored
  long FileSizeLimit = -1;               // RLIMIT_FSIZE in bytes
  bool IgnoreSigxfsz = false;            // SIGXFSZ ignored, as a parent may leave it
  std::vector<std::string> Environment;  // NAME=VALUE, added
  bool AsOtherUser = false;              // under root, run as nobody (65534)
};
ToolRun RunToolWith(const std::vector<std::string>& Args, const ToolSetup& Setup);

// Runs the binary with Args and writes each request only once the answer to the one
// before has come (standard error is not read); the tool must answer each line at once
// and exit with Status when its input ends.
void ExpectAnswerPerLine(const std::vector<std::string>& Args,
                         const std::vector<std::pair<std::string, std::string>>& Exchanges, int Status = 0);

}  // namespace devpath_test
