// Every node formatter on arbitrary node bytes. The first byte picks a row of
// NodeFormatterTable and the flag combination, the second makes the k-th allocation
// fail (0: none); the rest is the node, whose Type and SubType are set to the row's.
// Its Length field stays as the input gives it, cut to the bytes there are and raised
// to 4 at least, and the node is copied into a block of exactly that many bytes.
#include "devicepath/DevicePath.h"
#include "platform/BootServices.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 6) return 0;
  FuzzResetPool();
  const NodeFormatterRow& Row = NodeFormatterTable[(Data[0] >> 2) % NodeFormatterCount];
  const BOOLEAN DisplayOnly = (Data[0] & 1) != 0;
  const BOOLEAN AllowShortcuts = (Data[0] & 2) != 0;
  const uint8_t FailAt = Data[1];
  const uint8_t* NodeData = Data + 2;
  const size_t Available = Size - 2;
  size_t Length = NodeData[2] | (NodeData[3] << 8);
  if (Length > Available) Length = Available;
  if (Length < 4) Length = 4;
  std::unique_ptr<uint8_t[]> Node(new uint8_t[Length]);
  std::memcpy(Node.get(), NodeData, Length);
  Node[0] = Row.Type;
  Node[1] = Row.SubType;
  Node[2] = static_cast<uint8_t>(Length);
  Node[3] = static_cast<uint8_t>(Length >> 8);

  TextBuffer Buffer{};
  SimPoolFailAllocation(FailAt);
  Row.Formatter(&Buffer, reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Node.get()), DisplayOnly, AllowShortcuts);
  SimPoolFailAllocation(0);
  if (Buffer.Text != nullptr) {
    if (Buffer.Text[Buffer.Length] != 0) FuzzFail("the text is not terminated at Length");
    if ((Buffer.Length + 1) * 2 > Buffer.Capacity) FuzzFail("the text does not fit its Capacity");
    DriverBootServices->FreePool(Buffer.Text);
  } else if (Buffer.Length != 0 || Buffer.Capacity != 0) {
    FuzzFail("an emptied buffer keeps a Length or Capacity");
  }
  FuzzCheckPool();
  return 0;
}
