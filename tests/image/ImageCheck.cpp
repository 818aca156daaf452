// Checks the built driver image: x86-64 PE32+, subsystem 11 (EFI boot service
// driver), an entry point inside an executable section, base relocations present, no
// import directory, and no section both writable and executable.
#include <cstdio>

#include "image/PeFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: image_check IMAGE.efi\n");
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
  std::printf("%d passed, %d failed\n", 7 - Failures, Failures);
  return Failures == 0 ? 0 : 1;
}
