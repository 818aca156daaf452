// Every example of README.md (an indented line "$ COMMAND" followed by the lines it
// prints) run through /bin/sh with the built devpath first on PATH, in order, in one
// scratch folder, standard error joined to standard output: each must print exactly
// what README shows. Only the listing of this machine's own boot entries is skipped.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ToolTestSupport.h"

namespace devpath_test {
namespace {

namespace fs = std::filesystem;

struct Example {
  size_t Line = 0;  // of the command in README.md, from 1
  std::string Command;
  std::string Output;
};

std::vector<Example> ReadmeExamples() {
  std::ifstream File(README_PATH);
  EXPECT_TRUE(File.good()) << README_PATH;
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(File, Line);) Lines.push_back(Line);
  const std::string Prompt = "    $ ";
  std::vector<Example> Examples;
  for (size_t Index = 0; Index < Lines.size(); ++Index) {
    if (Lines[Index].rfind(Prompt, 0) != 0) continue;
    Example Found;
    Found.Line = Index + 1;
    Found.Command = Lines[Index].substr(Prompt.size());
    while (!Found.Command.empty() && Found.Command.back() == '\\' && Index + 1 < Lines.size()) {
      Found.Command.pop_back();
      Found.Command += Lines[++Index].substr(Lines[Index].find_first_not_of(' '));
    }
    // The output: indented or empty lines up to the next command or the block's end.
    std::vector<std::string> Output;
    for (; Index + 1 < Lines.size(); ++Index) {
      const std::string& Next = Lines[Index + 1];
      if (Next.rfind(Prompt, 0) == 0 || (!Next.empty() && Next.rfind("    ", 0) != 0)) break;
      Output.push_back(Next.size() >= 4 ? Next.substr(4) : "");
    }
    while (!Output.empty() && Output.back().empty()) Output.pop_back();
    for (const std::string& Line : Output) Found.Output += Line + "\n";
    Examples.push_back(Found);
  }
  return Examples;
}

std::string RunShell(const fs::path& Directory, const std::string& Command) {
  const std::string BinDirectory = fs::path(DEVPATH_BINARY).parent_path().string();
  const std::string Script =
      "cd '" + Directory.string() + "' && PATH='" + BinDirectory + "':\"$PATH\" && { " + Command + "\n} 2>&1";
  FILE* Pipe = popen(Script.c_str(), "r");
  EXPECT_NE(Pipe, nullptr);
  if (Pipe == nullptr) return "";
  std::string Out;
  char Chunk[4096];
  for (size_t Got; (Got = fread(Chunk, 1, sizeof(Chunk), Pipe)) > 0;) Out.append(Chunk, Got);
  pclose(Pipe);
  return Out;
}

TEST(ReadmeExampleTest, EveryExamplePrintsWhatItShows) {
  const fs::path Directory = FreshTestFolder();
  const std::vector<Example> Examples = ReadmeExamples();
  size_t Run = 0;
  bool SawStreams = false, SawDamage = false, SawStrict = false;
  for (const Example& Each : Examples) {
    // The boot entries of the machine running the tests are its own.
    if (Each.Command == "devpath boot list") continue;
    ++Run;
    SawStreams = SawStreams || Each.Command.find("| devpath encode -") != std::string::npos;
    SawDamage = SawDamage || Each.Output.find("^{damaged}") != std::string::npos;
    SawStrict = SawStrict || Each.Command.find("--strict") != std::string::npos;
    EXPECT_EQ(RunShell(Directory, Each.Command), Each.Output) << "README.md line " << Each.Line << ": " << Each.Command;
  }
  fs::remove_all(Directory);
  EXPECT_GE(Run, 20u);
  EXPECT_TRUE(SawStreams && SawDamage && SawStrict);
}

}  // namespace
}  // namespace devpath_test
