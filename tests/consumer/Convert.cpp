// Converts one path each way, reads one load option and parses one node through the
// library's table, with nothing but the installed headers and libraries.
#include <cstdio>
#include <string>

#include "devicepath/DevicePath.h"
#include "platform/BootServices.h"
#include "platform/host/SimBootServices.h"
#include "tools/devpath/LoadOption.h"
#include "tools/devpath/PathText.h"

namespace {

// Failed checks add up here instead of ending the run; main derives the exit status from the
// total.
int Failures = 0;

void Expect(bool Condition, const std::string& What) {
  if (!Condition) {
    std::fprintf(stderr, "FAIL: %s\n", What.c_str());
    ++Failures;
  }
}

}  // namespace

int main() {
  SimBootServicesInstall();
  const std::string Hex = "02010c00d041030a0000000001010600021f7fff0400";

  const devpath::EncodeResult Encoded = devpath::EncodePath(u"PciRoot(0x0)/Pci(0x1F,0x2)");
  Expect(Encoded.Ok, "encode: " + Encoded.Error);
  Expect(devpath::HexOf(Encoded.Path) == Hex, "encode gives " + devpath::HexOf(Encoded.Path));

  devpath::Bytes Path;
  std::string Error;
  Expect(devpath::ParseHexText(Hex, false, Path, Error), "hex: " + Error);
  // Decodes the bytes parsed from Hex, not Encoded.Path, so a wrong encoding cannot spoil this
  // check.
  const devpath::DecodeResult Decoded = devpath::DecodePath(Path, false, true);
  Expect(Decoded.Ok, "decode: " + Decoded.Error);
  Expect(Decoded.Text == u"PciRoot(0x0)/Pci(0x1F,0x2)", "decode gives " + devpath::Ucs2ToUtf8(Decoded.Text));

  devpath::Bytes Option;
  Expect(devpath::MakeLoadOption(u"Disk", {u"PciRoot(0x0)/Pci(0x1F,0x2)"}, {}, true, Option, Error),
         "make load option: " + Error);
  const devpath::DecodedLoadOption Read = devpath::DecodeLoadOption(Option, false, true);
  // The order matters: PathTexts[0] is read only after size() has proved to be 1.
  Expect(Read.Ok && Read.Option.Description == u"Disk" && Read.PathTexts.size() == 1 &&
             Read.PathTexts[0] == u"PciRoot(0x0)/Pci(0x1F,0x2)",
         "load option read back: " + Read.Error);

  // The node library itself: one keyword's parser from its dispatch table.
  const NodeParser Parse = devpath::FindNodeParser(u"Pci");
  Expect(Parse != nullptr, "no Pci parser");
  // Expect only records a failure and returns, so the pointer needs its own test before the call.
  if (Parse != nullptr) {
    // A writable array, because the parser takes a non-const text and may cut it in place with
    // NULs.
    CHAR16 Parameters[] = u"0x1F,0x2";
    EFI_DEVICE_PATH_PROTOCOL* Node = Parse(Parameters);
    // Six bytes are the whole node, the same run that stands inside Hex; the second parameter,
    // 0x2, is stored ahead of the first, 0x1F.
    Expect(Node != nullptr && devpath::HexOf(reinterpret_cast<const uint8_t*>(Node), 6) == "01010600021f",
           "Pci parser");
    // The caller owns the parsed node; leaving it allocated would make the pool count below fail.
    if (Node != nullptr) DriverBootServices->FreePool(Node);
  }

  // Has to follow the last release; it also covers blocks the earlier conversions might have left
  // behind.
  Expect(SimPoolLiveBlocks() == 0, "pool blocks left: " + std::to_string(SimPoolLiveBlocks()));
  if (Failures == 0) std::printf("converted both ways and read a load option\n");
  return Failures == 0 ? 0 : 1;
}
