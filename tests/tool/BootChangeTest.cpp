// The commands that change boot variables (create, delete, set, order, next, timeout),
// run in this process on a plain folder and on a stand-in for efivarfs: the system-call
// table of the variable store is replaced by one that reports efivarfs' magic number,
// keeps an immutable flag per file, refuses to write or remove an immutable file, takes
// one write() per open file only, as the whole variable, and fails a chosen file's write
// or removal.
#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "ToolTestSupport.h"
#include "tools/devpath/BootCommands.h"
#include "tools/devpath/VariableStore.h"

namespace devpath_test {
namespace {

namespace fs = std::filesystem;

// The tail of a variable's file name, its leading hyphen included: 1 + 36 = 37 characters, the
// length that VariableOf cuts off.
constexpr char Guid[] = "-8be4df61-93ca-11d2-aa0d-00e098032b8c";
constexpr char EspPath[] = "HD(1,GPT,0F2C3A1E-5B6D-4E7F-8091-A2B3C4D5E6F7,0x800,0x100000)/\\EFI\\debian\\shimx64.efi";
constexpr char NetPath[] = "PciRoot(0x0)/Pci(0x3,0x0)/MAC(525400123456,0x1)";

// ---- the efivarfs stand-in ----

struct FakeEfivarfs {
  bool Efivarfs = true;
  // Kept by name and not by descriptor, so a flag outlasts the closing of the file.
  std::set<std::string> Immutable;        // variable names (file names without the GUID)
  std::map<int, std::string> Open;        // descriptor -> variable name
  std::map<int, int> WritesPerFile;       // descriptor -> write() calls
  // FailWriteOf matches any part of a name, so "BootOrder" also catches the temporary file
  // ".BootOrder.new-PID"; FailUnlinkOf must equal the whole name.
  std::string FailWriteOf, FailUnlinkOf;  // a variable whose write or removal fails
  std::vector<std::string> Log;           // the changing calls, in order
};
FakeEfivarfs* Fake = nullptr;

std::string VariableOf(const std::string& Path) {
  std::string Name = fs::path(Path).filename().string();
  // "BootOrder" and the GUID make 46 characters, of which the first 9 are returned. The comparison
  // is case-sensitive, so a file with an upper-case GUID keeps its full name here.
  if (Name.size() > 37 && Name.compare(Name.size() - 37, 37, Guid) == 0) return Name.substr(0, Name.size() - 37);
  return Name;  // a temporary file of a plain folder: ".BootOrder.new-PID"
}

int FakeOpen(const char* Path, int Flags, mode_t Mode) {
  const std::string Name = VariableOf(Path);
  const bool Writing = (Flags & O_ACCMODE) != O_RDONLY;
  // Only opening for writing is refused. A read-only open must still work on an immutable file,
  // since the flag is read and cleared through a descriptor.
  if (Writing && Fake->Immutable.count(Name) != 0) {
    Fake->Log.push_back("open " + Name + " refused: immutable");
    errno = EPERM;
    return -1;
  }
  const int File = ::open(Path, Flags, Mode);
  if (File >= 0) {
    Fake->Open[File] = Name;
    // The system reuses descriptor numbers, so the count starts again at each open; otherwise the
    // first write to a later file could be taken for a second one.
    Fake->WritesPerFile[File] = 0;
  }
  return File;
}
ssize_t FakeWrite(int File, const void* Data, size_t Size) {
  const std::string& Name = Fake->Open[File];
  // The count is raised before the test: the first write makes it 1 and passes, the next makes it
  // 2 and fails. A variable written in two pieces therefore shows up both as an error and in the
  // log.
  if (++Fake->WritesPerFile[File] > 1) {
    Fake->Log.push_back("second write " + Name);
    errno = EINVAL;
    return -1;
  }
  // The test for an empty string is needed because find("") succeeds on every name and would fail
  // every write. ENOSPC is what yields the "No space left on device" that the tests look for.
  if (!Fake->FailWriteOf.empty() && Name.find(Fake->FailWriteOf) != std::string::npos) {
    Fake->Log.push_back("write " + Name + " failed");
    errno = ENOSPC;
    return -1;
  }
  Fake->Log.push_back("write " + Name + " " + std::to_string(Size));
  // efivarfs takes the write as the whole variable: a shorter one leaves nothing behind.
  const ssize_t Written = ::write(File, Data, Size);
  // When an order shrinks from two entries to one, the write covers 6 bytes of a file of 8;
  // without the cut the old last number would remain.
  if (Written >= 0 && ::ftruncate(File, Written) != 0) return -1;
  return Written;
}
int FakeClose(int File) {
  Fake->Open.erase(File);
  return ::close(File);
}
int FakeType(const char* Path, long* Type) {
  // Anything but an existing directory is answered as a missing path.
  if (!fs::is_directory(Path)) {
    errno = ENOENT;
    return -1;
  }
  *Type = Fake->Efivarfs ? devpath::EfivarfsMagic : 0xEF53;
  return 0;
}
// Reading the flags is not logged, so the expected logs list only attempts to change something.
int FakeGetFlags(int File, int* Flags) {
  *Flags = Fake->Immutable.count(Fake->Open[File]) != 0 ? FS_IMMUTABLE_FL : 0;
  return 0;
}
int FakeSetFlags(int File, int Flags) {
  const std::string& Name = Fake->Open[File];
  // Only the immutable bit is looked at. A call without it counts as clearing and is logged as
  // such, even if the file had no flag.
  if ((Flags & FS_IMMUTABLE_FL) != 0) {
    Fake->Immutable.insert(Name);
    Fake->Log.push_back("set immutable " + Name);
  } else {
    Fake->Immutable.erase(Name);
    Fake->Log.push_back("clear immutable " + Name);
  }
  return 0;
}
int FakeRename(const char* From, const char* To) {
  Fake->Log.push_back("rename " + VariableOf(From) + " " + VariableOf(To));
  return ::rename(From, To);
}
int FakeUnlink(const char* Path) {
  const std::string Name = VariableOf(Path);
  // FailUnlinkOf refuses the removal even after the flag has been cleared, which lets a test fail
  // the last step of a delete whose earlier steps succeeded.
  if (Fake->Immutable.count(Name) != 0 || Name == Fake->FailUnlinkOf) {
    Fake->Log.push_back("unlink " + Name + " refused");
    errno = EPERM;
    return -1;
  }
  Fake->Log.push_back("unlink " + Name);
  return ::unlink(Path);
}

// The entries are matched to the members of StoreSystem by position, so their order must follow
// that struct. fsync is the real call and leaves no trace in the log.
constexpr devpath::StoreSystem FakeSystem = {FakeOpen,     FakeWrite,    ::fsync,    FakeClose, FakeType,
                                             FakeGetFlags, FakeSetFlags, FakeRename, FakeUnlink};

// Status is what the command returned: in these tests 0 for success or nothing to do, 1 for a
// refusal or a failed step, 2 for wrong usage.
struct Result {
  int Status;
  std::string Out, Err;
};

class BootChangeTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    Vars = FreshTestFolder();
    // Set for every test, including those that use the real system calls; State stays untouched
    // unless a command runs with Faked.
    Fake = &State;
  }
  void TearDown() override {
    Fake = nullptr;
    fs::remove_all(Vars);
    PoolTest::TearDown();
  }

  // `devpath boot ARGS --efivars VARS`, on the real system calls or the stand-in.
  Result Boot(std::vector<std::string> Args, bool Faked = false) {
    // Appended at the end so that Args[0] stays the command, which the failure messages print. It
    // also ties each run to the test's own folder.
    Args.insert(Args.end(), {"--efivars", Vars.string()});
    std::ostringstream Out, Err;
    const int Status =
        Faked ? devpath::RunBootCommand(Args, Out, Err, FakeSystem) : devpath::RunBootCommand(Args, Out, Err);
    return {Status, Out.str(), Err.str()};
  }
  Result Ok(const std::vector<std::string>& Args, bool Faked = false) {
    Result Run = Boot(Args, Faked);
    // EXPECT and not ASSERT, because the function returns a value; after a failure the caller
    // still gets the output and goes on.
    EXPECT_EQ(Run.Status, 0) << Args[0] << ": " << Run.Err;
    return Run;
  }

  // The result includes the 4-byte attributes word in front of the data.
  std::string Raw(const std::string& Name) { return ReadFile(Vars / (Name + Guid)); }
  void Put(const std::string& Name, const std::string& HexData) {
    // 07000000 is the little-endian attributes word 7: non-volatile, boot service and runtime
    // access. Numbers in HexData are little-endian as well, so "0200 0700" in an order means
    // 0002,0007.
    const Bytes Data = Hex("07000000" + HexData);
    WriteFile(Vars / (Name + Guid), std::string(Data.begin(), Data.end()));
  }
  bool Exists(const std::string& Name) { return fs::exists(Vars / (Name + Guid)); }

  // Every file of the folder with its bytes.
  std::map<std::string, std::string> Snapshot() {
    // The map is sorted by file name, so two snapshots compare equal whatever order the folder is
    // read in. It holds bytes only; immutable flags have to be compared through State.
    std::map<std::string, std::string> Files;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Vars)) {
      Files[Entry.path().filename().string()] = ReadFile(Entry.path());
    }
    return Files;
  }

  // The `boot list` line of Name and `boot show` of its file: the same fields.
  void ExpectListMatchesShow(const std::string& Name) {
    const Result List = Boot({"list", "--kind", "all"});
    // The line feed in front and the tab behind make this match a whole name at the start of a
    // line, not a mention in BootOrder. It works because the list opens with other lines, never
    // with an entry.
    const size_t At = List.Out.find("\n" + Name + "\t");
    ASSERT_NE(At, std::string::npos) << List.Out;
    // The text lies between two line feeds: with At at 10 and the next one at 30, it starts at 11
    // and has 30 - 10 - 1 = 19 characters.
    const std::string Line = List.Out.substr(At + 1, List.Out.find('\n', At + 1) - At - 1);
    std::vector<std::string> Fields;
    std::stringstream Split(Line);
    // getline yields no field after a final tab, so an entry without optional data gives four
    // fields and one with data gives five. That is why the fifth is tested for before use.
    for (std::string Field; std::getline(Split, Field, '\t');) Fields.push_back(Field);
    ASSERT_GE(Fields.size(), 4u) << Line;
    std::ostringstream Out, Err;
    ASSERT_EQ(devpath::RunBootCommand({"show", (Vars / (Name + Guid)).string()}, Out, Err), 0) << Err.str();
    const std::string Shown = Out.str();
    // The match has to be at the start, since "inactive" contains "active" too.
    const bool Active = Fields[1].rfind("active", 0) == 0;
    EXPECT_NE(Shown.find(Active ? "(active" : "(inactive"), std::string::npos) << Shown;
    // Comparing the two results catches a flag missing from either output, not just from one of
    // them.
    EXPECT_EQ(Fields[1].find(",hidden") != std::string::npos, Shown.find(", hidden") != std::string::npos) << Shown;
    EXPECT_NE(Shown.find("\nDescription: " + Fields[2] + "\n"), std::string::npos) << Shown;
    EXPECT_NE(Shown.find("\nPath: " + Fields[3] + "\n"), std::string::npos) << Shown;
    // Only data listed as text stands in quotes, which are stripped for the comparison; data
    // listed as hexadecimal digits is not compared here.
    if (Fields.size() > 4 && !Fields[4].empty() && Fields[4][0] == '"') {
      EXPECT_NE(Shown.find("\nOptionalDataText: " + Fields[4].substr(1, Fields[4].size() - 2) + "\n"),
                std::string::npos)
          << Shown;
    }
  }

  // Each test gets a new fixture object, so flags, log and chosen failures start out empty.
  FakeEfivarfs State;
  fs::path Vars;
};

// ---- a plain folder ----

TEST_F(BootChangeTest, EveryCommandOnAPlainFolder) {
  // A load option in little-endian fields: Attributes 1 (active), a path list of 4 bytes, "A" with
  // its NUL in UCS-2, then the end node. Hex followed by HexOf drops the spaces before Put joins
  // the text to the attributes word.
  Put("Boot0000", devpath::HexOf(Hex("01000000 0400 4100 0000 7fff0400")));  // "A", the end node alone
  Put("BootOrder", "0000");

  // create: the first free number, first in the order by default, last when asked;
  // --number, --inactive, --hidden, the three kinds of optional data.
  Result Run = Ok({"create", "--description", "debian", "--path", EspPath, "--optional-text", "quiet splash"});
  EXPECT_EQ(Run.Out, std::string("Boot0001: created\n  new: active\tdebian\t") + EspPath +
                         "\t\"quiet splash\"\nBootOrder: changed\n  old: 0000\n  new: 0001,0000\n");
  // Attributes 7, then 0001 and 0000. The length is given because the text contains NULs and would
  // otherwise end after its first byte.
  EXPECT_EQ(Raw("BootOrder"), std::string("\x07\0\0\0\x01\0\0\0", 8));
  ExpectListMatchesShow("Boot0001");
  Run = Ok({"create", "--description", "net", "--path", NetPath, "--order", "last", "--inactive", "--optional-data",
            "de ad"});
  EXPECT_EQ(Run.Out, std::string("Boot0002: created\n  new: inactive\tnet\t") + NetPath +
                         "\tdead\nBootOrder: changed\n  old: 0001,0000\n  new: 0001,0000,0002\n");
  ExpectListMatchesShow("Boot0002");
  WriteFile(Vars / "args.bin", "\x01\x02");
  // The number is read as hexadecimal and shown in upper case, so 1a becomes Boot001A. With
  // --order none the output has no BootOrder part.
  Run = Ok({"create", "--description", "hidden", "--path", NetPath, "--number", "1a", "--hidden", "--order", "none",
            "--optional-file", (Vars / "args.bin").string()});
  EXPECT_EQ(Run.Out, std::string("Boot001A: created\n  new: active,hidden\thidden\t") + NetPath + "\t0102\n");
  fs::remove(Vars / "args.bin");
  ExpectListMatchesShow("Boot001A");
  EXPECT_EQ(Boot({"create", "--description", "x", "--path", NetPath, "--number", "1A"}).Status, 1);  // exists
  // Each kind has its own numbers and its own order: Driver0000 is free although Boot0000 exists,
  // and DriverOrder is created because there was none.
  Run = Ok({"create", "--kind", "driver", "--description", "drv", "--path", NetPath});
  EXPECT_EQ(Run.Out, std::string("Driver0000: created\n  new: active\tdrv\t") + NetPath +
                         "\t\nDriverOrder: created\n  new: 0000\n");
  ExpectListMatchesShow("Driver0000");

  // set: each field in place, the rest kept.
  Run = Ok({"set", "2", "--active", "--description", "network", "--optional-text", "x"});
  EXPECT_EQ(Run.Out, std::string("Boot0002: changed\n  old: inactive\tnet\t") + NetPath +
                         "\tdead\n  new: active\tnetwork\t" + NetPath + "\t\"x\"\n");
  ExpectListMatchesShow("Boot0002");
  // "hidden" in the expected line is the description, which stays; the flag of that name is gone,
  // and so is the ",hidden" after "active".
  Run = Ok({"set", "001a", "--visible", "--path", EspPath});
  EXPECT_NE(Run.Out.find(std::string("  new: active\thidden\t") + EspPath + "\t0102\n"), std::string::npos) << Run.Out;
  ExpectListMatchesShow("Boot001A");
  // Boot0002 is active since the set above, so this counts as success without a change.
  EXPECT_EQ(Ok({"set", "2", "--active"}).Out, "nothing to change\n");

  // order, next, timeout.
  EXPECT_EQ(Ok({"order", "2,1,0"}).Out, "BootOrder: changed\n  old: 0001,0000,0002\n  new: 0002,0001,0000\n");
  EXPECT_EQ(Boot({"order", "2,7"}).Status, 1);
  EXPECT_EQ(Ok({"order", "2,7,7a", "--force"}).Out,
            "BootOrder: changed\n  old: 0002,0001,0000\n  new: 0002,0007,007A\n");
  // Written directly, because the order command refuses repeated numbers. Of 2,7,2,1,7 the missing
  // 7 is dropped, leaving 2,2,1, and the repeated 2 then goes, leaving 2,1.
  Put("BootOrder", "0200 0700 0200 0100 0700");
  EXPECT_EQ(Ok({"order", "--remove-missing", "--remove-duplicates"}).Out,
            "BootOrder: changed\n  old: 0002,0007,0002,0001,0007\n  new: 0002,0001\n");
  EXPECT_EQ(Ok({"next", "1"}).Out, "BootNext: created\n  new: 0001\n");
  EXPECT_EQ(Boot({"next", "9"}).Status, 1);
  EXPECT_EQ(Ok({"timeout", "5"}).Out, "Timeout: created\n  new: 5 seconds\n");
  EXPECT_EQ(Ok({"timeout", "0"}).Out, "Timeout: changed\n  old: 5 seconds\n  new: 0 seconds\n");
  const Result List = Boot({"list"});
  EXPECT_NE(List.Out.find("BootNext: 0001\nBootOrder: 0002,0001\nTimeout: 0\n"), std::string::npos) << List.Out;

  // delete: the order first, then the entry; a BootNext naming it is a warning.
  Run = Ok({"delete", "0001"});
  EXPECT_EQ(
      Run.Out,
      std::string("BootOrder: changed\n  old: 0002,0001\n  new: 0002\nBoot0001: deleted\n  old: active\tdebian\t") +
          EspPath + "\t\"quiet splash\"\n");
  EXPECT_EQ(Run.Err, "devpath: warning: BootNext still names Boot0001 (clear it with 'devpath boot next --clear')\n");
  EXPECT_FALSE(Exists("Boot0001"));
  // The entry was deleted just above, so a second delete finds nothing and is refused; clearing an
  // absent BootNext further down is no error.
  EXPECT_EQ(Boot({"delete", "1"}).Status, 1);
  EXPECT_EQ(Ok({"next", "--clear"}).Out, "BootNext: deleted\n  old: 0001\n");
  EXPECT_EQ(Ok({"timeout", "1"}).Out, "Timeout: changed\n  old: 0 seconds\n  new: 1 second\n");
  EXPECT_EQ(Ok({"timeout", "--clear"}).Out, "Timeout: deleted\n  old: 1 second\n");
  EXPECT_EQ(Ok({"next", "--clear"}).Out, "nothing to change\n");
  // The first 24 characters end in the "o" of "old:", enough to show that a driver's deletion
  // changes DriverOrder and not BootOrder.
  EXPECT_EQ(Ok({"delete", "0", "--kind", "driver"}).Out.substr(0, 24), "DriverOrder: changed\n  o");

  // Nothing but variables is left behind: no temporary file.
  for (const auto& [Name, Data] : Snapshot()) EXPECT_NE(Name[0], '.') << Name;
}

TEST_F(BootChangeTest, DryRunShowsTheChangeAndWritesNothing) {
  Put("Boot0000", devpath::HexOf(Hex("01000000 0400 4100 0000 7fff0400")));
  Put("BootOrder", "0000");
  Put("Timeout", "0300");
  const auto Before = Snapshot();
  // Each row starts from the same three variables because none of them changes anything; a row
  // that did write would also upset the rows after it.
  const std::pair<std::vector<std::string>, std::string> Rows[] = {
      {{"create", "--description", "d", "--path", NetPath},
       std::string("Boot0001: would be created\n  new: active\td\t") + NetPath +
           "\t\nBootOrder: would change\n  old: 0000\n  new: 0001,0000\n"},
      {{"delete", "0"},
       "BootOrder: would change\n  old: 0000\n  new: empty\nBoot0000: would be deleted\n  old: active\tA\t\t\n"},
      {{"set", "0", "--hidden"}, "Boot0000: would change\n  old: active\tA\t\t\n  new: active,hidden\tA\t\t\n"},
      {{"order", "0,5", "--force"}, "BootOrder: would change\n  old: 0000\n  new: 0000,0005\n"},
      {{"next", "0"}, "BootNext: would be created\n  new: 0000\n"},
      {{"timeout", "--clear"}, "Timeout: would be deleted\n  old: 3 seconds\n"},
  };
  for (const auto& [Args, Shown] : Rows) {
    std::vector<std::string> Full = Args;
    Full.push_back("--dry-run");
    for (const bool Faked : {false, true}) {
      const Result Run = Ok(Full, Faked);
      EXPECT_EQ(Run.Out, Shown + "dry run: nothing was written\n") << Args[0];
    }
    EXPECT_EQ(Snapshot(), Before) << Args[0];
  }
  // Stricter than the snapshots, which would miss a file rewritten with its old bytes. The message
  // is evaluated only on failure, when the log has a first element.
  EXPECT_TRUE(State.Log.empty()) << State.Log.front();
}

TEST_F(BootChangeTest, AVariableSpelledWithAnUpperCaseGuidIsTheOneChanged) {
  constexpr char Upper[] = "-8BE4DF61-93CA-11D2-AA0D-00E098032B8C";
  const Bytes Order = Hex("07000000 0500");
  // Written by hand because Put spells the GUID in lower case.
  WriteFile(Vars / (std::string("BootOrder") + Upper), std::string(Order.begin(), Order.end()));
  Ok({"create", "--description", "d", "--path", NetPath});
  // The new 0000 goes in front of 0005, although 0005 has no variable: create keeps the numbers it
  // finds.
  EXPECT_EQ(ReadFile(Vars / (std::string("BootOrder") + Upper)), std::string("\x07\0\0\0\0\0\x05\0", 8));
  // Exists looks for the lower-case spelling, so this shows that no second file was made beside
  // the first.
  EXPECT_FALSE(Exists("BootOrder"));

  // Two files for one variable: refused, neither touched.
  Put("BootOrder", "0500");
  const auto Before = Snapshot();
  const Result Run = Boot({"create", "--description", "e", "--path", NetPath});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_NE(Run.Err.find("BootOrder is held by 2 files, its GUID spelled in different cases"), std::string::npos)
      << Run.Err;
  // Equal snapshots also mean that the new entry itself was not written before the refusal.
  EXPECT_EQ(Snapshot(), Before);
}

TEST_F(BootChangeTest, ListsEveryKindAndWarnsOfMissingAndRepeatedNumbers) {
  const std::string Entry = devpath::HexOf(Hex("01000000 0400 4100 0000 7fff0400"));  // "A"
  for (const char* Name : {"Boot0001", "Driver0002", "Driver0003", "SysPrep0001", "PlatformRecovery0000"}) {
    Put(Name, Entry);
  }
  // The numbers 1, 9 and 1 give one missing and one repeated entry; BootNext below names a third
  // number, 5, that has no variable.
  Put("BootOrder", "0100 0900 0100");
  Put("BootNext", "0500");
  // Only 0003 is in the order, so it is listed first and Driver0002 follows as unordered, despite
  // its lower number.
  Put("DriverOrder", "0300");
  Put("Timeout", "0a00");
  const std::string BootPart =
      "BootCurrent: none\nBootNext: 0005\nBootOrder: 0001,0009,0001\nTimeout: 10\nBoot0001\tactive\tA\t\t\n";
  const std::string Warnings =
      "devpath: warning: BootOrder names Boot0009, which has no variable\n"
      "devpath: warning: BootOrder names Boot0001 more than once (listed at its first place)\n"
      "devpath: warning: BootNext names Boot0005, which has no variable\n";
  const std::string Drivers = "DriverOrder: 0003\nDriver0003\tactive\tA\t\t\nDriver0002\tactive,unordered\tA\t\t\n";
  const std::string SysPrep = "SysPrepOrder: none\nSysPrep0001\tactive,unordered\tA\t\t\n";
  const std::pair<std::string, std::string> Rows[] = {
      {"boot", BootPart},
      {"driver", Drivers},
      {"sysprep", SysPrep},
      {"all", BootPart + Drivers + SysPrep + "PlatformRecovery0000\tactive\tA\t\t\n"},
  };
  for (const auto& [Kind, Listed] : Rows) {
    const Result Run = Boot({"list", "--kind", Kind});
    EXPECT_EQ(Run.Status, 0) << Kind;  // warnings, not errors
    EXPECT_EQ(Run.Out, Listed) << Kind;
    // The faults lie in BootOrder and BootNext, so they are reported only for the kinds that list
    // boot entries.
    EXPECT_EQ(Run.Err, Kind == "boot" || Kind == "all" ? Warnings : "") << Kind;
  }
  // An order without a variable is null in JSON, where the text output says "none".
  const Result Json = Boot({"list", "--kind", "all", "--json"});
  for (const char* Member : {"\"timeout\": 10,", "\"driverOrder\": [\"0003\"]", "\"sysPrepOrder\": null",
                             "\"platformRecoveryEntries\": [", "\"warnings\": [\"BootOrder names Boot0009"}) {
    EXPECT_NE(Json.Out.find(Member), std::string::npos) << Member << "\n" << Json.Out;
  }
  EXPECT_EQ(Boot({"list", "--kind", "app"}).Status, 2);
}

// ---- efivarfs ----

TEST_F(BootChangeTest, EfivarfsOneWriteEachAndTheImmutableFlag) {
  Put("Boot0000", devpath::HexOf(Hex("01000000 0400 4100 0000 7fff0400")));
  Put("BootOrder", "0000");
  Put("Timeout", "0300");
  State.Immutable = {"Boot0000", "BootOrder", "Timeout"};

  Ok({"create", "--description", "d", "--path", NetPath}, true);
  // The new entry: one write of attributes and option; the order: its flag cleared just
  // before its one write. Timeout and Boot0000, not named, keep their flags.
  const size_t OptionSize = Raw("Boot0001").size();
  // Boot0001 is new and has no flag to clear. The order takes 8 bytes: the attributes word and two
  // numbers of 2 bytes.
  EXPECT_EQ(State.Log, (std::vector<std::string>{"write Boot0001 " + std::to_string(OptionSize),
                                                 "clear immutable BootOrder", "write BootOrder 8"}));
  // After a successful write the flag stays cleared; it is put back only when a step fails, as the
  // next test shows.
  EXPECT_EQ(State.Immutable, (std::set<std::string>{"Boot0000", "Timeout"}));
  EXPECT_EQ(Raw("BootOrder"), std::string("\x07\0\0\0\x01\0\0\0", 8));

  State.Log.clear();
  Ok({"delete", "0"}, true);
  // The order is written first, so at no point does it name an entry already removed. It now has 4
  // + 2 = 6 bytes.
  EXPECT_EQ(State.Log, (std::vector<std::string>{"write BootOrder 6", "clear immutable Boot0000", "unlink Boot0000"}));
  EXPECT_FALSE(Exists("Boot0000"));
  EXPECT_EQ(Raw("BootOrder"), std::string("\x07\0\0\0\x01\0", 6));
  EXPECT_EQ(State.Immutable, (std::set<std::string>{"Timeout"}));

  State.Log.clear();
  Ok({"timeout", "1"}, true);
  EXPECT_EQ(State.Log, (std::vector<std::string>{"clear immutable Timeout", "write Timeout 6"}));
}

TEST_F(BootChangeTest, AFailedStepIsUndoneAndSaysSo) {
  const std::string Entry = devpath::HexOf(Hex("01000000 0400 4100 0000 7fff0400"));
  for (const bool Efivarfs : {true, false}) {
    SCOPED_TRACE(Efivarfs ? "efivarfs" : "plain folder");
    fs::remove_all(Vars);
    fs::create_directories(Vars);
    // Assigned in place, so Fake still points to it. Both rounds share one fixture and need the
    // flags, failures and log of the first one gone.
    State = FakeEfivarfs{};
    State.Efivarfs = Efivarfs;
    Put("Boot0000", Entry);
    Put("BootOrder", "0000");
    // A plain folder has no immutable files, so the second round leaves the set empty and skips
    // the checks on it.
    if (Efivarfs) State.Immutable = {"Boot0000", "BootOrder"};
    const auto Before = Snapshot();

    // create: the entry is written, the order is not; the entry is removed again and
    // the order keeps its bytes and its flag.
    State.FailWriteOf = "BootOrder";
    Result Run = Boot({"create", "--description", "d", "--path", NetPath}, true);
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_NE(Run.Err.find("devpath: error: BootOrder: cannot write "), std::string::npos) << Run.Err;
    EXPECT_NE(Run.Err.find("No space left on device; undone: Boot0001 restored as they were\n"), std::string::npos)
        << Run.Err;
    // Besides the removed Boot0001, this would reveal a temporary file left over from the failed
    // write in a plain folder.
    EXPECT_EQ(Snapshot(), Before);
    if (Efivarfs) EXPECT_EQ(State.Immutable, (std::set<std::string>{"Boot0000", "BootOrder"}));

    // delete: the order is written, the entry cannot be removed; the order is written
    // back and the entry keeps its flag.
    State.FailWriteOf.clear();
    // Writes must work again here, because the undo itself has to write BootOrder back.
    State.FailUnlinkOf = "Boot0000";
    Run = Boot({"delete", "0"}, true);
    EXPECT_EQ(Run.Status, 1);
    EXPECT_NE(Run.Err.find("devpath: error: Boot0000: cannot delete "), std::string::npos) << Run.Err;
    EXPECT_NE(Run.Err.find("; undone: BootOrder restored as they were\n"), std::string::npos) << Run.Err;
    EXPECT_EQ(Snapshot(), Before);
    if (Efivarfs) EXPECT_EQ(State.Immutable, (std::set<std::string>{"Boot0000", "BootOrder"}));

    // A first step that fails changes nothing, and leaves no empty file for a new one.
    State.FailUnlinkOf.clear();
    State.FailWriteOf = "Boot0000";
    Run = Boot({"set", "0", "--inactive"}, true);
    EXPECT_EQ(Run.Status, 1);
    EXPECT_NE(Run.Err.find("; nothing was changed\n"), std::string::npos) << Run.Err;
    EXPECT_EQ(Snapshot(), Before);
    // Boot0001 does not exist yet and opening it for writing creates it before the write can fail,
    // so the equal snapshot below shows that the empty file was removed.
    State.FailWriteOf = "Boot0001";
    Run = Boot({"create", "--description", "d", "--path", NetPath}, true);
    EXPECT_EQ(Run.Status, 1);
    EXPECT_NE(Run.Err.find("; nothing was changed\n"), std::string::npos) << Run.Err;
    EXPECT_EQ(Snapshot(), Before);
    if (Efivarfs) EXPECT_EQ(State.Immutable, (std::set<std::string>{"Boot0000", "BootOrder"}));
  }
}

TEST_F(BootChangeTest, UsageAndRefusals) {
  Put("Boot0000", devpath::HexOf(Hex("01000000 0400 4100 0000 7fff0400")));
  const auto Before = Snapshot();
  // These are wrong by their arguments alone: a required option missing, two that exclude each
  // other, or a value out of range, such as a number of five digits or a timeout of 65536, one
  // above what 16 bits hold.
  const std::vector<std::string> Usage[] = {
      {"create", "--path", NetPath},
      {"create", "--description", "x"},
      {"create", "--description", "x", "--path", NetPath, "--order", "middle"},
      {"create", "--description", "x", "--path", NetPath, "--kind", "app"},
      {"create", "--description", "x", "--path", NetPath, "--number", "12345"},
      {"create", "--description", "x", "--path", NetPath, "--optional-data", "00", "--optional-text", "a"},
      {"create", "--description", "x", "--path", NetPath, "--disk", "d.img", "--part", "1", "--loader", "x"},
      {"create", "--description", "x", "--disk", "d.img", "--part", "1"},
      {"create", "--description", "x", "--disk", "d.img", "--part", "0", "--loader", "x"},
      {"create", "--description", "x", "--disk", "d.img", "--part", "1", "--loader", "x", "--sector-size", "1000"},
      {"delete"},
      {"delete", "0", "1"},
      {"delete", "xyz"},
      {"set", "0", "--active", "--inactive"},
      {"set", "0", "--hidden", "--visible"},
      {"order"},
      {"order", "0,0"},
      {"order", "0,,1"},
      {"order", "0", "--remove-missing"},
      {"next"},
      {"next", "1", "--clear"},
      {"timeout", "65536"},
      {"timeout", "-1"},
      {"timeout", "--force", "1"},
  };
  for (const std::vector<std::string>& Args : Usage) {
    const Result Run = Boot(Args);
    EXPECT_EQ(Run.Status, 2) << Args[0] << " " << Args.back();
    // One line feed means that the error is a single line, without the usage text.
    EXPECT_EQ(std::count(Run.Err.begin(), Run.Err.end(), '\n'), 1) << Run.Err;
  }
  // These are well-formed, but the path text or the variables present stand against them, hence
  // status 1 and not 2.
  const std::pair<std::vector<std::string>, std::string> Refused[] = {
      {{"create", "--description", "x", "--path", "Nope(1)"}, "devpath: error: path 1: unknown keyword"},
      {{"create", "--description", "x", "--path", NetPath, "--number", "0"}, "devpath: error: Boot0000 exists"},
      {{"delete", "5"}, "devpath: error: no Boot0005 variable in "},
      {{"set", "5", "--active"}, "devpath: error: no Boot0005 variable in "},
      {{"order", "0,5"}, "devpath: error: no Boot0005 variable (--force writes it all the same)"},
      {{"next", "5"}, "devpath: error: no Boot0005 variable (--force writes it all the same)"},
  };
  for (const auto& [Args, Message] : Refused) {
    const Result Run = Boot(Args);
    EXPECT_EQ(Run.Status, 1) << Args[0];
    // Only the start is compared, because some of the messages go on with the folder's path, which
    // differs from run to run.
    EXPECT_EQ(Run.Err.rfind(Message, 0), 0u) << Run.Err;
  }
  EXPECT_EQ(Snapshot(), Before);
  // A variable file too short for its attributes word, counted in the singular.
  const fs::path Short = Vars / (std::string("BootOrder") + Guid);
  WriteFile(Short, "\x07");
  const Result Run = Boot({"order", "0"});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Err, "devpath: error: " + Short.string() + " holds 1 byte, fewer than its 4-byte attributes word\n");
  EXPECT_EQ(ReadFile(Short), "\x07");
  // The folder must hold just Boot0000 again, or the last comparison with Before would fail.
  fs::remove(Short);
  // A variable larger than a variable file may be (and than list, set or delete would
  // read) is refused, with --dry-run too.
  const std::string Big = Vars.string() + ".big";
  // The optional data alone fills the limit, so the attributes word, the description and the path
  // push the variable over it. The file lies beside the folder, where neither Snapshot nor
  // TearDown reaches it, and is removed below.
  WriteFile(Big, std::string(devpath::MaxVariableFileBytes, 'x'));
  // "--number=2" merely fills the last place in the run without --dry-run; number 2 is free, so
  // the size remains the only reason to refuse.
  for (const char* DryRun : {"--dry-run", "--number=2"}) {
    const Result Run = Boot({"create", "--description", "x", "--path", NetPath, "--optional-file", Big, DryRun});
    EXPECT_EQ(Run.Status, 1) << DryRun;
    EXPECT_NE(Run.Err.find(" bytes, more than the 1048576 a variable file may hold; nothing was changed\n"),
              std::string::npos)
        << Run.Err;
  }
  fs::remove(Big);
  EXPECT_EQ(Snapshot(), Before);
  // A path text that does not carry what was written is a warning, as encode gives it.
  const std::pair<std::vector<std::string>, std::string> Warned[] = {
      {{"create", "--description", "x", "--path", "PciRoot(0x0)/Pci(0x1FF,0x0)", "--dry-run"},
       "devpath: warning: path 1: node 2 (Pci): parameter 1 \"0x1FF\" does not fit its field (reads back as "
       "\"0xFF\")\n"},
      {{"set", "0", "--path", NetPath, "--path", "PciRoot(0x0)/EFI/x.efi", "--dry-run"},
       "devpath: warning: path 2: node 2 (file path): a file path written with '/' separators is one node per part; "
       "a file path node separates its directories with '\\' (\\EFI\\BOOT\\BOOTX64.EFI)\n"},
  };
  // The full comparison of Err shows that there is one warning and nothing else. In the second row
  // the first path is sound, so the message has to count to path 2.
  for (const auto& [Args, Message] : Warned) {
    const Result Run = Boot(Args);
    EXPECT_EQ(Run.Status, 0) << Args[0];
    EXPECT_EQ(Run.Err, Message);
  }
  for (const char* Command : {"create", "delete", "set", "order", "next", "timeout"}) {
    // Boot still appends --efivars here, so the help text must be given even when other options
    // follow.
    const Result Run = Boot({Command, "--help"});
    EXPECT_EQ(Run.Status, 0);
    EXPECT_EQ(Run.Out.rfind(std::string("Usage: devpath boot ") + Command, 0), 0u) << Run.Out;
  }
}

// The same rules through the built binary and its real system calls: a preloaded
// statfs makes the folder efivarfs, and a second preloaded library gives it efivarfs'
// immutable flags and single writes and logs every call.
TEST_F(BootChangeTest, TheBinaryOnAPreloadedEfivarfs) {
  Put("Boot0000", devpath::HexOf(Hex("01000000 0400 4100 0000 7fff0400")));
  Put("BootOrder", "0000");
  Put("Timeout", "0300");
  // Kept beside the folder so that Snapshot does not see it.
  const fs::path LogFile = Vars.string() + ".log";
  ToolSetup Setup;
  // The macros are string literals that the compiler joins with their neighbours; the space
  // between them separates the two libraries in LD_PRELOAD.
  Setup.Environment = {"LD_PRELOAD=" FAKE_EFIVARFS_LIBRARY " " EFIVARFS_CALLS_LIBRARY,
                       "DEVPATH_TEST_EFIVARFS=" + Vars.string(), "DEVPATH_TEST_EFIVARFS_LOG=" + LogFile.string(),
                       "DEVPATH_TEST_IMMUTABLE=Boot0000,BootOrder,Timeout"};
  // Reading also removes the log, so each use returns just the calls made since the one before.
  auto Calls = [&] {
    const std::string Text = ReadFile(LogFile);
    fs::remove(LogFile);
    return Text;
  };
  const std::vector<std::string> Create = {"boot",          "create", "--efivars", Vars.string(),
                                           "--description", "d",      "--path",    NetPath};
  const auto Before = Snapshot();

  // The order cannot be written: its flag is back, the new entry removed again.
  ToolSetup Failing = Setup;
  // Added to a copy, so the later runs with Setup have no failing write.
  Failing.Environment.push_back("DEVPATH_TEST_FAIL_WRITE=BootOrder");
  ToolRun Run = RunToolWith(Create, Failing);
  EXPECT_EQ(Run.Status, 1);
  EXPECT_NE(Run.Err.find("No space left on device; undone: Boot0001 restored as they were"), std::string::npos)
      << Run.Err;
  // The attributes word, Attributes and FilePathListLength, "d" and its NUL, the path.
  const std::string Entry = std::to_string(4 + 6 + 4 + devpath::EncodePath(Ucs2(NetPath)).Path.size());
  EXPECT_EQ(Calls(), "write Boot0001 " + Entry +
                         "\nclear immutable BootOrder\nwrite BootOrder failed\nset immutable BootOrder\nunlink "
                         "Boot0001\n");
  EXPECT_EQ(Snapshot(), Before);

  // The same command again, now without the failure. It gets number 0001 once more because the
  // undo freed it.
  Run = RunToolWith(Create, Setup);
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Calls(), "write Boot0001 " + Entry + "\nclear immutable BootOrder\nwrite BootOrder 8\n");
  Run = RunToolWith({"boot", "delete", "0", "--efivars", Vars.string()}, Setup);
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Calls(), "clear immutable BootOrder\nwrite BootOrder 6\nclear immutable Boot0000\nunlink Boot0000\n");
  EXPECT_FALSE(Exists("Boot0000"));
  // The order was 0001,0000 after the create; the delete took out 0000 and left the attributes
  // word and one number.
  EXPECT_EQ(Raw("BootOrder"), std::string("\x07\0\0\0\x01\0", 6));
}

}  // namespace
}  // namespace devpath_test
