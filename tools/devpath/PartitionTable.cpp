/*
 * Turns one partition of a disk into the text of an HD() node. ReadPartitionNode opens the device
 * or image, settles its size and sector size and wraps the descriptor in a DiskReader;
 * ParsePartitionTable reads through it and picks GPT or MBR from the first sector;
 * PartitionNodeText then formats the entry with the wanted number. The parser's reads go through
 * ReadBytes, which checks the range before the reader is called. The reader borrows the
 * descriptor, so the file must stay open until parsing, with its second try at another sector
 * size, is over.
 */
#include "tools/devpath/PartitionTable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace devpath {
namespace {

constexpr size_t MbrSize = 512;
constexpr size_t MbrSignatureOffset = 440;
constexpr size_t MbrEntriesOffset = 446;
constexpr size_t MbrEntrySize = 16;
constexpr uint8_t MbrProtectiveType = 0xEE;
constexpr size_t GptHeaderMinSize = 92;
constexpr size_t GptEntryMinSize = 128;
constexpr uint64_t MaxGptArraySize = 4u << 20;  // far above the usual 128 entries of 128 bytes
constexpr size_t MaxLogicalPartitions = 128;    // bounds a looping chain of extended boot records

// Built at compile time: each entry is what its index byte becomes after eight shifts of the
// reflected CRC. Index 128 takes seven shifts to reach 1, and the eighth makes it 0xEDB88320.
constexpr std::array<uint32_t, 256> CrcTable = [] {
  std::array<uint32_t, 256> Table{};
  for (uint32_t Index = 0; Index < 256; ++Index) {
    uint32_t Value = Index;
    for (int Bit = 0; Bit < 8; ++Bit) Value = (Value & 1) != 0 ? 0xEDB88320u ^ (Value >> 1) : Value >> 1;
    Table[Index] = Value;
  }
  return Table;
}();

// Assembled byte by byte, so neither the alignment of At nor the host's byte order matters. Each
// byte is widened before its shift, since a top byte of 0x80 or more would not fit a signed int.
uint32_t Le32(const uint8_t* At) {
  return uint32_t{At[0]} | uint32_t{At[1]} << 8 | uint32_t{At[2]} << 16 | uint32_t{At[3]} << 24;
}
uint64_t Le64(const uint8_t* At) { return uint64_t{Le32(At)} | uint64_t{Le32(At + 4)} << 32; }

std::string Hex(uint64_t Value) {
  // Room for "0x", the 16 digits of the largest value and the NUL.
  char Text[19];
  std::snprintf(Text, sizeof(Text), "0x%llx", static_cast<unsigned long long>(Value));
  return Text;
}

// A GPT header at Lba, checked; false with the reason.
// Length bytes at Offset, when the disk holds them.
bool ReadBytes(const DiskReader& Disk, uint64_t Offset, uint64_t Length, Bytes& Out) {
  // Written as a subtraction because Offset + Length could wrap; the first test keeps the
  // subtraction from going below zero. With Size 1000 and Offset 900, a Length of 200 fails
  // against the 100 bytes left.
  if (Offset > Disk.Size || Length > Disk.Size - Offset) return false;
  Out.resize(Length);
  return Disk.Read(Offset, Length, Out.data());
}

// Table is written only after every check has passed, so a bad primary header leaves nothing
// behind for the try at the backup. Sizes taken from the disk are bounded before they are used as
// a length to copy, allocate or checksum.
bool ReadGptAt(const DiskReader& Disk, uint32_t SectorSize, uint64_t Lba, PartitionTable& Table, std::string& Why) {
  Bytes Sector;
  if (!ReadBytes(Disk, Lba * SectorSize, SectorSize, Sector)) {
    Why = "cannot read LBA " + std::to_string(Lba);
    return false;
  }
  const uint8_t* Header = Sector.data();
  if (std::memcmp(Header, "EFI PART", 8) != 0) {
    Why = "no GPT signature at LBA " + std::to_string(Lba);
    return false;
  }
  const uint32_t HeaderSize = Le32(Header + 12);
  // The lower bound covers the last field read below (offset 88, 4 bytes); the upper one keeps the
  // copy and its CRC inside the single sector that was read.
  if (HeaderSize < GptHeaderMinSize || HeaderSize > SectorSize) {
    Why = "the GPT header at LBA " + std::to_string(Lba) + " has a size of " + std::to_string(HeaderSize);
    return false;
  }
  Bytes Copy(Header, Header + HeaderSize);
  // The header's CRC is defined with its own field as zero. Clearing it in a copy leaves the
  // stored value in Header for the comparison.
  std::memset(Copy.data() + 16, 0, 4);
  if (Crc32(Copy.data(), Copy.size()) != Le32(Header + 16)) {
    Why = "the GPT header at LBA " + std::to_string(Lba) + " fails its CRC32";
    return false;
  }
  if (Le64(Header + 24) != Lba) {
    Why = "the GPT header at LBA " + std::to_string(Lba) + " names LBA " + std::to_string(Le64(Header + 24)) +
          " as its own";
    return false;
  }
  const uint64_t ArrayLba = Le64(Header + 72);
  const uint32_t Count = Le32(Header + 80);
  const uint32_t EntrySize = Le32(Header + 84);
  // Count is widened before the multiplication, which could wrap in 32 bits. The usual 128 entries
  // of 128 bytes make 16384; the cap applies before any memory is allocated for the array.
  if (EntrySize < GptEntryMinSize || EntrySize % 8 != 0 || uint64_t{Count} * EntrySize > MaxGptArraySize) {
    Why = "the GPT header at LBA " + std::to_string(Lba) + " has " + Counted(Count, "entry", "entries") + " of " +
          Counted(EntrySize, "byte", "bytes");
    return false;
  }
  const uint64_t ArraySize = uint64_t{Count} * EntrySize;
  Bytes ArrayBytes;
  // The division test comes first so that ArrayLba * SectorSize cannot wrap into a range that
  // looks valid.
  if (ArrayLba > Disk.Size / SectorSize || !ReadBytes(Disk, ArrayLba * SectorSize, ArraySize, ArrayBytes)) {
    Why = "the GPT entry array at LBA " + std::to_string(ArrayLba) + " cannot be read (past the end of the disk?)";
    return false;
  }
  const uint8_t* Array = ArrayBytes.data();
  if (Crc32(Array, ArraySize) != Le32(Header + 88)) {
    Why = "the GPT entry array of the header at LBA " + std::to_string(Lba) + " fails its CRC32";
    return false;
  }
  Table.Gpt = true;
  Table.Partitions.clear();
  static constexpr uint8_t Unused[16] = {};
  for (uint32_t Index = 0; Index < Count; ++Index) {
    const uint8_t* Entry = Array + uint64_t{Index} * EntrySize;
    // An all-zero type GUID marks an unused slot. It is skipped but still counts for numbering:
    // with slots 0 and 2 in use, the partitions are 1 and 3.
    if (std::memcmp(Entry, Unused, 16) == 0) continue;
    Partition Part;
    Part.Number = Index + 1;
    Part.FirstLba = Le64(Entry + 32);
    const uint64_t LastLba = Le64(Entry + 40);
    // The last LBA is inclusive, so 2048 to 4095 is 2048 blocks. A reversed range gives 0 instead
    // of a wrapped, huge count.
    Part.Blocks = LastLba >= Part.FirstLba ? LastLba - Part.FirstLba + 1 : 0;
    std::memcpy(Part.Guid, Entry + 16, 16);
    Table.Partitions.push_back(Part);
  }
  return true;
}

bool IsExtended(uint8_t Type) { return Type == 0x05 || Type == 0x0F || Type == 0x85; }

}  // namespace

uint32_t Crc32(const uint8_t* Data, size_t Size) {
  uint32_t Crc = 0xFFFFFFFFu;
  for (size_t Index = 0; Index < Size; ++Index) Crc = CrcTable[(Crc ^ Data[Index]) & 0xFF] ^ (Crc >> 8);
  return Crc ^ 0xFFFFFFFFu;
}

// The first three groups are stored little-endian and are printed with their bytes reversed; the
// last eight bytes are printed as they lie. Bytes 1E 3A 2C 0F at the start give 0F2C3A1E.
std::string GuidText(const uint8_t Guid[16]) {
  char Text[37];
  std::snprintf(Text, sizeof(Text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", Le32(Guid),
                unsigned{Guid[4]} | unsigned{Guid[5]} << 8, unsigned{Guid[6]} | unsigned{Guid[7]} << 8, Guid[8],
                Guid[9], Guid[10], Guid[11], Guid[12], Guid[13], Guid[14], Guid[15]);
  return Text;
}

// The lambda holds a reference, so Disk must outlive the reader and keep its size. It does no
// range check itself and relies on its caller for that.
DiskReader MemoryDisk(const Bytes& Disk) {
  return DiskReader{Disk.size(), [&Disk](uint64_t Offset, size_t Length, uint8_t* Out) {
                      std::memcpy(Out, Disk.data() + Offset, Length);
                      return true;
                    }};
}

bool ParsePartitionTable(const DiskReader& Disk, uint32_t SectorSize, PartitionTable& Table, std::string& Error) {
  Table = PartitionTable{};
  Table.SectorSize = SectorSize;
  Bytes Mbr;
  if (!ReadBytes(Disk, 0, MbrSize, Mbr) || Mbr[510] != 0x55 || Mbr[511] != 0xAA) {
    Error = "no partition table: the first sector has no MBR signature (55 AA)";
    return false;
  }
  const uint8_t* Entries = Mbr.data() + MbrEntriesOffset;
  bool Protective = false;
  // One protective entry in any of the four slots is enough. From then on the disk is judged as
  // GPT alone: if both headers fail, the result is an error, not a fallback to the MBR entries.
  for (size_t Index = 0; Index < 4; ++Index) Protective |= Entries[Index * MbrEntrySize + 4] == MbrProtectiveType;
  if (Protective) {
    std::string Primary;
    if (ReadGptAt(Disk, SectorSize, 1, Table, Primary)) return true;
    // LBAs count from 0: a 1 MiB image with 512-byte sectors has 2048 of them, and its backup
    // header is at 2047.
    const uint64_t LastLba = Disk.Size / SectorSize - 1;
    std::string Backup;
    if (ReadGptAt(Disk, SectorSize, LastLba, Table, Backup)) {
      Table.Warnings.push_back(Primary + "; using the backup GPT header at LBA " + std::to_string(LastLba));
      return true;
    }
    Error = "no valid GPT (" + std::to_string(SectorSize) + "-byte sectors): " + Primary + "; backup: " + Backup;
    return false;
  }
  Table.MbrSignature = Le32(Mbr.data() + MbrSignatureOffset);
  // A partition lies on the disk after the MBR. A boot sector of a file system (a
  // partition given for its disk, a disk formatted without a table) also ends with
  // 55 AA, with code where the entries would be: its "partitions" fall off the disk.
  const uint64_t DiskSectors = Disk.Size / SectorSize;
  // The end is exclusive: a start of 2048 with 6144 blocks just fits a disk of 8192 sectors. One
  // entry that fails rejects the whole table, logical partitions included.
  auto OnDisk = [&](const Partition& Part) {
    if (Part.FirstLba != 0 && Part.Blocks != 0 && Part.FirstLba + Part.Blocks <= DiskSectors) return true;
    Error = "no valid MBR: partition " + std::to_string(Part.Number) + " (LBA " + std::to_string(Part.FirstLba) + ", " +
            std::to_string(Part.Blocks) + " sectors) does not lie on the disk of " + std::to_string(DiskSectors) + " " +
            std::to_string(SectorSize) + "-byte sectors (a partition or a file system rather than a disk?)";
    return false;
  };
  for (uint32_t Index = 0; Index < 4; ++Index) {
    const uint8_t* Entry = Entries + Index * MbrEntrySize;
    if (Entry[4] == 0) continue;
    Partition Part;
    Part.Number = Index + 1;
    Part.FirstLba = Le32(Entry + 8);
    Part.Blocks = Le32(Entry + 12);
    if (!OnDisk(Part)) return false;
    // An extended partition is listed under its own number as well, before the logical ones inside
    // it.
    Table.Partitions.push_back(Part);
    if (!IsExtended(Entry[4])) continue;
    // The logical partitions: a chain of extended boot records, each holding one
    // partition (its start relative to that record) and the link to the next (relative
    // to the extended partition).
    const uint64_t ExtendedStart = Part.FirstLba;
    uint64_t Record = ExtendedStart;
    for (uint32_t Logical = 5; Logical < 5 + MaxLogicalPartitions; ++Logical) {
      Bytes Sector;
      if (!ReadBytes(Disk, Record * SectorSize, MbrSize, Sector)) {
        Table.Warnings.push_back("cannot read the extended boot record at LBA " + std::to_string(Record));
        break;
      }
      const uint8_t* Ebr = Sector.data();
      // A record without the signature ends the chain quietly, and the partitions found so far are
      // kept.
      if (Ebr[510] != 0x55 || Ebr[511] != 0xAA) break;
      const uint8_t* First = Ebr + MbrEntriesOffset;
      const uint8_t* Next = First + MbrEntrySize;
      if (First[4] != 0) {
        Partition LogicalPart;
        LogicalPart.Number = Logical;
        // With the extended partition at 10000 and a link of 5000, the record is at 15000; a start
        // of 63 in it means LBA 15063.
        LogicalPart.FirstLba = Record + Le32(First + 8);
        LogicalPart.Blocks = Le32(First + 12);
        if (!OnDisk(LogicalPart)) return false;
        Table.Partitions.push_back(LogicalPart);
      }
      // A link of zero would lead back to the first record, so it counts as the end.
      if (Next[4] == 0 || Le32(Next + 8) == 0) break;
      Record = ExtendedStart + Le32(Next + 8);
    }
  }
  return true;
}

bool PartitionNodeText(const PartitionTable& Table, uint32_t Number, std::string& Text, std::string& Error) {
  for (const Partition& Part : Table.Partitions) {
    if (Part.Number != Number) continue;
    Text = "HD(" + std::to_string(Number) + "," +
           (Table.Gpt ? "GPT," + GuidText(Part.Guid) : "MBR," + Hex(Table.MbrSignature)) + "," + Hex(Part.FirstLba) +
           "," + Hex(Part.Blocks) + ")";
    return true;
  }
  std::string Numbers;
  for (const Partition& Part : Table.Partitions) Numbers += (Numbers.empty() ? "" : ", ") + std::to_string(Part.Number);
  Error = "no partition " + std::to_string(Number) + " in the " + (Table.Gpt ? "GPT" : "MBR") +
          (Numbers.empty() ? std::string(" (it has none)") : " (it has " + Numbers + ")");
  return false;
}

bool ReadPartitionNode(const std::string& Device, uint32_t Number, uint32_t SectorSize, PartitionNode& Node,
                       std::string& Error) {
  // O_NONBLOCK keeps the open from waiting on something like a FIFO, which the type check below
  // then turns away.
  const int File = ::open(Device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (File < 0) {
    Error = "cannot open " + Device + ": " + std::strerror(errno);
    return false;
  }
  struct stat Status {};
  uint64_t Size = 0;
  bool Ok = ::fstat(File, &Status) == 0;
  if (Ok && S_ISBLK(Status.st_mode)) {
    // A block device does not report its capacity in st_size, so both sizes are asked of the
    // driver.
    int DeviceSectorSize = 0;
    Ok = ::ioctl(File, BLKSSZGET, &DeviceSectorSize) == 0 && ::ioctl(File, BLKGETSIZE64, &Size) == 0;
    if (Ok && SectorSize != 0 && SectorSize != static_cast<uint32_t>(DeviceSectorSize)) {
      Node.Warnings.push_back("--sector-size " + std::to_string(SectorSize) + " ignored: the device has " +
                              std::to_string(DeviceSectorSize) + "-byte sectors");
    }
    SectorSize = static_cast<uint32_t>(DeviceSectorSize);
  } else if (Ok && S_ISREG(Status.st_mode)) {
    Size = static_cast<uint64_t>(Status.st_size);
    if (SectorSize == 0) SectorSize = 512;
  } else if (Ok) {
    ::close(File);
    Error = Device + " is neither a block device nor a disk image file";
    return false;
  }
  if (!Ok) {
    // The message is built before the close, which may change errno.
    Error = "cannot read " + Device + ": " + std::strerror(errno);
    ::close(File);
    return false;
  }
  DiskReader Disk{Size, [File](uint64_t Offset, size_t Length, uint8_t* Out) {
                    for (size_t Done = 0; Done < Length;) {
                      const ssize_t Got = ::pread(File, Out + Done, Length - Done, static_cast<off_t>(Offset + Done));
                      if (Got < 0 && errno == EINTR) continue;
                      // Zero means the end of the file, for instance an image that shrank after
                      // fstat; treating it as a failure also keeps the loop from running forever.
                      if (Got <= 0) return false;
                      Done += static_cast<size_t>(Got);
                    }
                    return true;
                  }};
  PartitionTable Table;
  const bool Parsed = ParsePartitionTable(Disk, SectorSize, Table, Error);
  if (!Parsed && S_ISREG(Status.st_mode) && SectorSize == 512) {
    // An image of a disk with 4096-byte sectors reads as no table at 512: say so.
    PartitionTable Other;
    std::string Ignored;
    // The second try has its own table and message, so the first error survives. Only a GPT
    // counts, because the position of its header depends on the sector size, while the MBR is at
    // byte 0 for either size.
    if (ParsePartitionTable(Disk, 4096, Other, Ignored) && Other.Gpt) {
      Error += " (it reads as a GPT with 4096-byte sectors: give --sector-size 4096)";
    }
  }
  ::close(File);
  if (!Parsed) {
    Error = Device + ": " + Error;
    return false;
  }
  // Appended, so a warning about an ignored sector size stays in front of the table's own.
  Node.Warnings.insert(Node.Warnings.end(), Table.Warnings.begin(), Table.Warnings.end());
  if (!PartitionNodeText(Table, Number, Node.Text, Error)) {
    Error = Device + ": " + Error;
    return false;
  }
  return true;
}

}  // namespace devpath
