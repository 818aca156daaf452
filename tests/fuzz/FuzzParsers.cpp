// Every node parser on arbitrary parameter text: the first byte picks a row of
// NodeParserTable, the rest (two bytes a character) is the writable parameter text. A
// node must have a Length of at least 4 that equals its pool block's size, and a parse
// must leave nothing live but the node. Every allocation may fail: the third byte, when
// not 0, makes that allocation of the parse fail.
#include "devicepath/DevicePath.h"
#include "platform/BootServices.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  FuzzResetPool();
  const NodeParserRow& Row = NodeParserTable[Data[0] % NodeParserCount];
  const uint8_t FailAt = Data[1];
  FuzzText Text = MakeUcs2(Data + 2, Size - 2);
  SimPoolFailAllocation(FailAt);
  EFI_DEVICE_PATH_PROTOCOL* Node = Row.Parser(Text.Text.get());
  SimPoolFailAllocation(0);
  if (Node != nullptr) {
    if (NodeLength(Node) < 4) FuzzFail("a parser returned a node shorter than its header");
    if (SimPoolBlockSize(Node) != NodeLength(Node)) FuzzFail("a node's Length differs from its block's size");
    if (SimPoolLiveBlocks() != 1) FuzzFail("a parser left a block live besides its node");
    DriverBootServices->FreePool(Node);
  }
  FuzzCheckPool();
  return 0;
}
