// The partition table reader on arbitrary disk contents: the input after its first byte
// is the disk, the first byte picks the sector size (512 or 4096) and the partition
// whose HD() text is asked for. A table read must hold only partitions that lie in the
// numbering the format allows; a failure must say why.
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/devpath/PartitionTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const uint32_t SectorSize = (Data[0] & 1) != 0 ? 4096 : 512;
  const uint32_t Number = (Data[0] >> 1) + 1u;
  const devpath::Bytes Disk(Data + 1, Data + Size);
  devpath::PartitionTable Table;
  std::string Error;
  if (!devpath::ParsePartitionTable(devpath::MemoryDisk(Disk), SectorSize, Table, Error)) {
    if (Error.empty()) FuzzFail("a table that does not read without a message");
    return 0;
  }
  for (const devpath::Partition& Part : Table.Partitions) {
    if (Part.Number == 0) FuzzFail("a partition numbered 0");
    if (!Table.Gpt && Part.Number > 4 + 128) FuzzFail("more logical partitions than the reader allows");
  }
  std::string Text;
  if (devpath::PartitionNodeText(Table, Number, Text, Error)) {
    if (Text.rfind("HD(" + std::to_string(Number) + ",", 0) != 0) FuzzFail("an HD() text of another partition");
  } else if (Error.empty()) {
    FuzzFail("a missing partition without a message");
  }
  return 0;
}
