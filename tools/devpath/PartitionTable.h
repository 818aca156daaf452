// The partition table of a disk or disk image, as far as the HD() node of a boot entry
// needs it: GPT (header at LBA 1, its CRC32 and the entry array's checked, the backup
// header at the last LBA when the primary is bad) or MBR (four primary entries and the
// logical partitions of an extended one, numbered from 5, each lying on the disk).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/devpath/TextCodec.h"

namespace devpath {

struct Partition {
  uint32_t Number = 0;  // from 1
  uint64_t FirstLba = 0;
  uint64_t Blocks = 0;
  uint8_t Guid[16] = {};  // GPT: the unique partition GUID, in its on-disk byte order
};

struct PartitionTable {
  bool Gpt = false;
  uint32_t SectorSize = 512;
  uint32_t MbrSignature = 0;          // MBR: the disk signature at offset 440
  std::vector<Partition> Partitions;  // the used entries, by number
  std::vector<std::string> Warnings;  // e.g. the primary GPT header was bad
};

// The CRC32 of the GPT (polynomial 0x04C11DB7, reflected, as zlib and Ethernet).
uint32_t Crc32(const uint8_t* Data, size_t Size);

// A disk's bytes: Read fills Out with Length bytes from Offset, false when it cannot.
struct DiskReader {
  uint64_t Size = 0;
  std::function<bool(uint64_t Offset, size_t Length, uint8_t* Out)> Read;
};

// A reader over bytes in memory.
DiskReader MemoryDisk(const Bytes& Disk);

// Reads the table of a disk whose logical sectors are SectorSize bytes. False with a
// message when there is no valid table.
bool ParsePartitionTable(const DiskReader& Disk, uint32_t SectorSize, PartitionTable& Table, std::string& Error);

// A GUID in its on-disk byte order as text: 0F2C3A1E-5B6D-4E7F-8091-A2B3C4D5E6F7.
std::string GuidText(const uint8_t Guid[16]);

// The HD() text of partition Number of Table: HD(N,GPT,<GUID>,<first LBA>,<size in LBAs>)
// or HD(N,MBR,<signature>,...). False with a message when there is no such partition.
bool PartitionNodeText(const PartitionTable& Table, uint32_t Number, std::string& Text, std::string& Error);

struct PartitionNode {
  std::string Text;
  std::vector<std::string> Warnings;
};

// The HD() node of partition Number of a block device or disk image. The sector size is
// the device's (BLKSSZGET); for an image file SectorSize, or 512 when it is 0.
bool ReadPartitionNode(const std::string& Device, uint32_t Number, uint32_t SectorSize, PartitionNode& Node,
                       std::string& Error);

}  // namespace devpath
