// The GPT/MBR reader against disk images that sfdisk made (GPT and MBR, 512- and
// 4096-byte sectors): each partition's HD() text matches what `sfdisk --dump` says of
// the same image; a damaged primary GPT falls back to the backup with a warning; a
// disk without a valid table and a missing partition are clear errors.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "ToolTestSupport.h"
#include "tools/devpath/PartitionTable.h"

namespace devpath_test {
namespace {

namespace fs = std::filesystem;

// The output of a shell command, and whether it exited with 0.
bool Shell(const std::string& Command, std::string* Output = nullptr) {
  FILE* Pipe = popen((Command + " 2>/dev/null").c_str(), "r");
  if (Pipe == nullptr) return false;
  std::string Text;
  char Buffer[4096];
  for (size_t Got; (Got = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0;) Text.append(Buffer, Got);
  if (Output != nullptr) *Output = Text;
  return pclose(Pipe) == 0;
}

struct Dumped {
  std::string Label, LabelId;
  uint32_t SectorSize = 0;
  std::map<uint32_t, std::string> Nodes;  // partition number -> HD() text built from the dump
};

// `sfdisk --dump DEVICE`, read back into the HD() texts its partitions should have.
Dumped Dump(const std::string& Device) {
  Dumped Out;
  std::string Text;
  EXPECT_TRUE(Shell("sfdisk --dump " + Device, &Text)) << Device;
  std::smatch Match;
  if (std::regex_search(Text, Match, std::regex("label: (\\w+)"))) Out.Label = Match[1];
  if (std::regex_search(Text, Match, std::regex("label-id: (\\S+)"))) Out.LabelId = Match[1];
  if (std::regex_search(Text, Match, std::regex("sector-size: (\\d+)"))) Out.SectorSize = std::stoul(Match[1]);
  const std::regex Line("[^ \\n]*?p?(\\d+) : start= *(\\d+), size= *(\\d+), type=[^,\\n]+(?:, uuid=([0-9A-F-]+))?");
  for (std::sregex_iterator At(Text.begin(), Text.end(), Line), End; At != End; ++At) {
    const std::smatch& Part = *At;
    char Range[64];
    std::snprintf(Range, sizeof(Range), "0x%llx,0x%llx", std::stoull(Part[2]), std::stoull(Part[3]));
    const uint32_t Number = std::stoul(Part[1]);
    char Signature[16];  // label-id: 0x1234abcd, written without leading zeros
    std::snprintf(Signature, sizeof(Signature), "0x%lx", Out.Label == "dos" ? std::stoul(Out.LabelId, nullptr, 16) : 0);
    Out.Nodes[Number] = "HD(" + std::to_string(Number) + "," +
                        (Out.Label == "gpt" ? "GPT," + std::string(Part[4]) : "MBR," + std::string(Signature)) + "," +
                        Range + ")";
  }
  return Out;
}

class PartitionTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Shell("command -v sfdisk")) GTEST_SKIP() << "sfdisk is not installed (cmake/install-deps.sh installs it)";
    Folder = FreshTestFolder();
  }
  void TearDown() override {
    if (!Loop.empty()) Shell("losetup -d " + Loop);
    if (!Folder.empty()) fs::remove_all(Folder);
  }

  // A sparse image of Megabytes, partitioned by sfdisk with Script.
  std::string Image(const std::string& Name, int Megabytes, const std::string& Script) {
    const std::string Path = (Folder / Name).string();
    EXPECT_TRUE(Shell("truncate -s " + std::to_string(Megabytes) + "M " + Path));
    EXPECT_TRUE(Shell("printf '" + Script + "' | sfdisk -q " + Path)) << Script;
    return Path;
  }

  // The node of partition Number, or "error: MESSAGE"; warnings after " warning: ".
  static std::string Node(const std::string& Device, uint32_t Number, uint32_t SectorSize = 0) {
    devpath::PartitionNode Read;
    std::string Error;
    if (!devpath::ReadPartitionNode(Device, Number, SectorSize, Read, Error)) return "error: " + Error;
    for (const std::string& Warning : Read.Warnings) Read.Text += " warning: " + Warning;
    return Read.Text;
  }

  static void ExpectMatchesDump(const std::string& Device, uint32_t SectorSize, const std::string& Label,
                                size_t Partitions) {
    const Dumped Table = Dump(Device);
    EXPECT_EQ(Table.Label, Label);
    EXPECT_EQ(Table.Nodes.size(), Partitions) << Device;
    for (const auto& [Number, Text] : Table.Nodes) EXPECT_EQ(Node(Device, Number, SectorSize), Text) << Number;
  }

  fs::path Folder;
  std::string Loop;
};

constexpr char GptScript[] = "label: gpt\\nsize=8MiB, type=uefi\\nsize=16MiB\\n\\nsize=4MiB\\n";
constexpr char MbrScript[] =
    "label: dos\\nlabel-id: 0x1234abcd\\nsize=4MiB, type=ef\\ntype=5\\nsize=2MiB\\nsize=2MiB\\n";

TEST_F(PartitionTableTest, ImagesWith512ByteSectorsMatchTheDump) {
  ExpectMatchesDump(Image("gpt.img", 64, GptScript), 0, "gpt", 3);
  // Primary partitions 1 and 2 (the extended one), logical ones from 5.
  const std::string Mbr = Image("mbr.img", 32, MbrScript);
  ExpectMatchesDump(Mbr, 0, "dos", 4);
  EXPECT_EQ(Node(Mbr, 1), "HD(1,MBR,0x1234abcd,0x800,0x2000)");
  EXPECT_EQ(Node(Mbr, 6).substr(0, 22), "HD(6,MBR,0x1234abcd,0x");
}

TEST_F(PartitionTableTest, DisksWith4096ByteSectors) {
  // sfdisk takes the sector size from the device: a loop device of 4096-byte sectors
  // over the image. Without one (not root, no loop devices) the case is skipped.
  const std::string Gpt = (Folder / "gpt4k.img").string();
  ASSERT_TRUE(Shell("truncate -s 64M " + Gpt));
  if (!Shell("losetup -b 4096 -f --show " + Gpt, &Loop) || Loop.empty()) {
    Loop.clear();
    GTEST_SKIP() << "no loop device with 4096-byte sectors";
  }
  Loop.erase(Loop.find_last_not_of('\n') + 1);
  ASSERT_TRUE(Shell("printf '" + std::string(GptScript) + "' | sfdisk -q --no-reread " + Loop));
  const Dumped Looped = Dump(Loop);
  ASSERT_EQ(Looped.SectorSize, 4096u);
  ExpectMatchesDump(Loop, 0, "gpt", 3);  // the sector size from BLKSSZGET
  Shell("losetup -d " + Loop);
  Loop.clear();
  // The image file itself: as the device with --sector-size 4096; at 512 an error that
  // says so.
  for (const auto& [Number, Text] : Looped.Nodes) EXPECT_EQ(Node(Gpt, Number, 4096), Text);
  EXPECT_NE(Node(Gpt, 1).find("give --sector-size 4096"), std::string::npos) << Node(Gpt, 1);

  const std::string Mbr = (Folder / "mbr4k.img").string();
  ASSERT_TRUE(Shell("truncate -s 64M " + Mbr));
  ASSERT_TRUE(Shell("losetup -b 4096 -f --show " + Mbr, &Loop));
  Loop.erase(Loop.find_last_not_of('\n') + 1);
  ASSERT_TRUE(Shell("printf '" + std::string(MbrScript) + "' | sfdisk -q --no-reread " + Loop));
  ExpectMatchesDump(Loop, 0, "dos", 4);
  const Dumped MbrLooped = Dump(Loop);
  Shell("losetup -d " + Loop);
  Loop.clear();
  for (const auto& [Number, Text] : MbrLooped.Nodes) EXPECT_EQ(Node(Mbr, Number, 4096), Text);
}

// Flips every bit of the byte at Offset, so that it differs whatever it held (a CRC32
// byte of a table with random GUIDs may hold any value, a fixed one among them).
void Damage(const std::string& Path, long Offset) {
  std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
  File.seekg(Offset);
  const int Byte = File.get();
  File.seekp(Offset);
  File.put(static_cast<char>(~Byte));
}

TEST_F(PartitionTableTest, BackupHeaderAndErrors) {
  const std::string Gpt = Image("gpt.img", 64, GptScript);
  const std::string Good = Node(Gpt, 2);
  ASSERT_EQ(Good.rfind("HD(2,GPT,", 0), 0u) << Good;
  // Damage the primary header's CRC32, then its entry array: the backup answers.
  for (const long Offset : {512L + 16, 1024L + 40}) {
    const std::string Copy = (Folder / "damaged.img").string();
    fs::copy_file(Gpt, Copy, fs::copy_options::overwrite_existing);
    Damage(Copy, Offset);
    const std::string Read = Node(Copy, 2);
    EXPECT_EQ(Read.substr(0, Good.size()), Good) << Offset;
    EXPECT_NE(Read.find(" warning: the GPT "), std::string::npos) << Read;
    EXPECT_NE(Read.find("; using the backup GPT header at LBA 131071"), std::string::npos) << Read;
  }
  // A header whose entry array is no array, with a CRC32 that fits: the message counts
  // its one entry in the singular.
  {
    const std::string Copy = (Folder / "one-entry.img").string();
    fs::copy_file(Gpt, Copy, fs::copy_options::overwrite_existing);
    std::string Disk = ReadFile(Copy);
    auto Put32 = [&](size_t At, uint32_t Value) {
      for (int Byte = 0; Byte < 4; ++Byte) Disk[At + Byte] = static_cast<char>(Value >> (8 * Byte));
    };
    Put32(512 + 80, 1);
    Put32(512 + 84, 8);
    Put32(512 + 16, 0);
    const uint32_t HeaderSize = static_cast<uint8_t>(Disk[512 + 12]) | static_cast<uint8_t>(Disk[512 + 13]) << 8;
    Put32(512 + 16, devpath::Crc32(reinterpret_cast<const uint8_t*>(Disk.data() + 512), HeaderSize));
    WriteFile(Copy, Disk);
    const std::string Read = Node(Copy, 2);
    EXPECT_EQ(Read.substr(0, Good.size()), Good);
    EXPECT_NE(Read.find(" warning: the GPT header at LBA 1 has 1 entry of 8 bytes; "), std::string::npos) << Read;
  }
  // Both headers damaged: no valid table.
  const std::string Broken = (Folder / "broken.img").string();
  fs::copy_file(Gpt, Broken);
  Damage(Broken, 512 + 16);
  Damage(Broken, 64L * 1024 * 1024 - 512 + 16);
  EXPECT_EQ(Node(Broken, 1), "error: " + Broken +
                                 ": no valid GPT (512-byte sectors): the GPT header at LBA 1 fails "
                                 "its CRC32; backup: the GPT header at LBA 131071 fails its CRC32");

  EXPECT_EQ(Node(Gpt, 4), "error: " + Gpt + ": no partition 4 in the GPT (it has 1, 2, 3)");
  const std::string Blank = (Folder / "blank.img").string();
  ASSERT_TRUE(Shell("truncate -s 1M " + Blank));
  EXPECT_EQ(Node(Blank, 1), "error: " + Blank + ": no partition table: the first sector has no MBR signature (55 AA)");
  // A file system's boot sector (a partition given for its disk): 55 AA, and code where
  // the entries would be.
  const std::string BootSector = (Folder / "boot-sector.img").string();
  fs::copy_file(Blank, BootSector);
  {
    std::fstream File(BootSector, std::ios::in | std::ios::out | std::ios::binary);
    File.seekp(446);
    File << "Remove disks or other media.\xff\r\nDisk error\xff\r\nPress any key to res\x55\xaa";
  }
  EXPECT_EQ(Node(BootSector, 1), "error: " + BootSector +
                                     ": no valid MBR: partition 1 (LBA 1936421737, 544370464 sectors) does not lie on "
                                     "the disk of 2048 512-byte sectors (a partition or a file system rather than a "
                                     "disk?)");
  EXPECT_EQ(Node((Folder / "none.img").string(), 1).rfind("error: cannot open ", 0), 0u);
  EXPECT_EQ(Node(Folder.string(), 1), "error: " + Folder.string() + " is neither a block device nor a disk image file");
}

TEST_F(PartitionTableTest, CreateFromADiskImage) {
  const std::string Gpt = Image("gpt.img", 64, GptScript);
  const fs::path Vars = Folder / "efivars";
  fs::create_directories(Vars);
  const std::string Node1 = Node(Gpt, 1);
  ToolRun Run = RunTool({"boot", "create", "--efivars", Vars.string(), "--description", "debian", "--disk", Gpt,
                         "--part", "1", "--loader", "/EFI/debian/shimx64.efi"});
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_NE(Run.Out.find("\tdebian\t" + Node1 + "/\\EFI\\debian\\shimx64.efi\t\n"), std::string::npos) << Run.Out;
  Run = RunTool({"boot", "create", "--efivars", Vars.string(), "--description", "x", "--disk", Gpt, "--part", "9",
                 "--loader", "\\x.efi"});
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Err, "devpath: error: " + Gpt + ": no partition 9 in the GPT (it has 1, 2, 3)\n");

  // The loader is one file path node whatever its name holds: a ',' is no instance
  // separator, parentheses are no node. The variable: its attributes word, Attributes,
  // FilePathListLength, "x" and its NUL, HD() (42 bytes), the file node, the end node.
  for (const std::string Loader : {"\\EFI\\a,b.efi", "\\EFI\\a(1).efi", "\\EFI\\a)b.efi"}) {
    fs::remove_all(Vars);
    fs::create_directories(Vars);
    Run = RunTool({"boot", "create", "--efivars", Vars.string(), "--description", "x", "--disk", Gpt, "--part", "1",
                   "--loader", Loader});
    EXPECT_EQ(Run.Status, 0) << Loader << ": " << Run.Err;
    std::string FileNode = {'\x04', '\x04', static_cast<char>(4 + 2 * (Loader.size() + 1)), '\0'};
    for (const char C : Loader) FileNode += {C, '\0'};
    FileNode += std::string("\0\0\x7f\xff\x04\0", 6);
    const std::string Variable = ReadFile(Vars / "Boot0000-8be4df61-93ca-11d2-aa0d-00e098032b8c");
    EXPECT_EQ(Variable.size(), 4 + 6 + 4 + 42 + FileNode.size()) << Loader;
    EXPECT_EQ(Variable.substr(Variable.size() - std::min(Variable.size(), FileNode.size())), FileNode) << Loader;
    EXPECT_NE(Run.Out.find(Node1 + "/" + Loader + "\t\n"), std::string::npos) << Run.Out;
  }
}

TEST(Crc32Test, KnownValues) {
  const std::string Check = "123456789";
  EXPECT_EQ(devpath::Crc32(reinterpret_cast<const uint8_t*>(Check.data()), Check.size()), 0xCBF43926u);
  EXPECT_EQ(devpath::Crc32(nullptr, 0), 0u);
}

}  // namespace
}  // namespace devpath_test
