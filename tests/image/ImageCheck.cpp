// Checks the built driver image: x86-64 PE32+, subsystem 11 (EFI boot service
// driver), an entry point inside an executable section, base relocations present, no
// import directory, no section both writable and executable, constant data outside the
// code, and, with a limit given, a file of at most that many bytes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "image/PeFile.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: image_check IMAGE.efi [MAX_BYTES]\n");
    return 2;
  }
  PeFile File;
  std::string Error;
  if (!ReadPeFile(argv[1], File, Error)) {
    std::fprintf(stderr, "image_check: %s: %s\n", argv[1], Error.c_str());
    return 1;
  }
  int Failures = 0;
  auto Check = [&](bool Ok, const char* What) {
    std::printf("%s: %s\n", Ok ? "ok" : "FAILED", What);
    Failures += Ok ? 0 : 1;
  };
  Check(File.Machine == 0x8664, "machine is x86-64 (0x8664)");
  Check(File.Magic == 0x20B, "optional header is PE32+ (0x20B)");
  Check(File.Subsystem == 11, "subsystem is EFI boot service driver (11)");
  const PeSection* EntrySection = File.SectionAt(File.EntryPoint);
  Check(EntrySection != nullptr && EntrySection->Executable(), "entry point lies in an executable section");
  Check(File.Directories.size() > PeBaseRelocationDirectory &&
            File.Directories[PeBaseRelocationDirectory].Size != 0,
        "base relocations are present");
  Check(File.Directories.size() <= PeImportDirectory || File.Directories[PeImportDirectory].Size == 0,
        "no import directory");
  bool WritableCode = false;
  for (const PeSection& Section : File.Sections) {
    WritableCode |= Section.Executable() && Section.Writable();
  }
  Check(!WritableCode, "no section is both writable and executable");
  // Tables and strings stay apart from the code, so that no data is executable.
  bool SeparateData = false;
  for (const PeSection& Section : File.Sections) {
    SeparateData |= Section.Name == ".rdata" && !Section.Executable();
  }
  Check(SeparateData, "constant data has a section of its own (.rdata), not executable");
  int Checks = 8;
  if (argc == 3) {
    const unsigned long long Limit = std::strtoull(argv[2], nullptr, 10);
    std::error_code Ignored;
    const auto Size = std::filesystem::file_size(argv[1], Ignored);
    std::printf("image is %llu bytes\n", static_cast<unsigned long long>(Size));
    Check(!Ignored && Size <= Limit, "image is within the size limit");
    ++Checks;
  }
  std::printf("%d passed, %d failed\n", Checks - Failures, Failures);
  return Failures == 0 ? 0 : 1;
}
