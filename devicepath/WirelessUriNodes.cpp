// VLAN, Bluetooth, Wi-Fi, Bluetooth LE and URI messaging nodes, in both directions.
#include "devicepath/WirelessUriNodes.h"

#include "devicepath/NodeSupport.h"
#include "print/TextBuffer.h"
#include "support/AddressText.h"
#include "support/Memory.h"
#include "support/Number.h"

namespace {
constexpr UINT8 MSG_VLAN_DP = 20;
constexpr UINT8 MSG_URI_DP = 24;
constexpr UINT8 MSG_BLUETOOTH_DP = 27;
constexpr UINT8 MSG_WIFI_DP = 28;
constexpr UINT8 MSG_BLUETOOTH_LE_DP = 30;

// Layouts from the UEFI specification's messaging device path nodes.
#pragma pack(push, 1)
struct VlanNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 VlanId;
};
struct BluetoothNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Address[6];
};
struct WiFiNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Ssid[32];  // zero-filled after its end; no terminator when all 32 are used
};
struct BluetoothLeNode {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Address[6];
  UINT8 AddressType;
};
#pragma pack(pop)

static_assert(sizeof(VlanNode) == 6 && __builtin_offsetof(VlanNode, VlanId) == 4);
static_assert(sizeof(BluetoothNode) == 10 && __builtin_offsetof(BluetoothNode, Address) == 4);
static_assert(sizeof(WiFiNode) == 36 && __builtin_offsetof(WiFiNode, Ssid) == 4);
static_assert(sizeof(BluetoothLeNode) == 11 && __builtin_offsetof(BluetoothLeNode, Address) == 4 &&
              __builtin_offsetof(BluetoothLeNode, AddressType) == 10);

constexpr UINTN UriOffset = sizeof(EFI_DEVICE_PATH_PROTOCOL);
// The longest URI a 16-bit Length holds.
constexpr UINTN MaxUriLength = MaxNodeLength - UriOffset;  // 65,531
constexpr UINTN BluetoothAddressSize = sizeof(BluetoothNode::Address);

// The six address bytes from 12 hex digits; fewer digits convert nothing.
void ParseBluetoothAddress(const CHAR16* Text, UINT8* Address) {
  ParseHexBytes(Text, 2 * BluetoothAddressSize, Address, BluetoothAddressSize);
}
}  // namespace

// --- VLAN --------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseVlanNode(CHAR16* ParameterText) {
  CHAR16* IdText = NextParameter(&ParameterText);
  auto* Vlan = reinterpret_cast<VlanNode*>(NewNode(MESSAGING_DEVICE_PATH, MSG_VLAN_DP, sizeof(VlanNode)));
  if (Vlan == nullptr) {
    return nullptr;
  }
  Vlan->VlanId = static_cast<UINT16>(ParseNumber(IdText));
  return &Vlan->Header;
}

void EFIAPI FormatVlanNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(VlanNode))) {
    return;
  }
  AppendText(Buffer, u"Vlan(%d)", UINT32{reinterpret_cast<const VlanNode*>(Node)->VlanId});
}

// --- Bluetooth ---------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBluetoothNode(CHAR16* ParameterText) {
  CHAR16* AddressText = NextParameter(&ParameterText);
  auto* Bluetooth =
      reinterpret_cast<BluetoothNode*>(NewNode(MESSAGING_DEVICE_PATH, MSG_BLUETOOTH_DP, sizeof(BluetoothNode)));
  if (Bluetooth == nullptr) {
    return nullptr;
  }
  ParseBluetoothAddress(AddressText, Bluetooth->Address);
  return &Bluetooth->Header;
}

void EFIAPI FormatBluetoothNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(BluetoothNode))) {
    return;
  }
  const UINT8* A = reinterpret_cast<const BluetoothNode*>(Node)->Address;
  AppendText(Buffer, u"Bluetooth(%02x%02x%02x%02x%02x%02x)", UINT32{A[0]}, UINT32{A[1]}, UINT32{A[2]}, UINT32{A[3]},
             UINT32{A[4]}, UINT32{A[5]});
}

// --- Wi-Fi -------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseWiFiNode(CHAR16* ParameterText) {
  CHAR16* SsidText = NextParameter(&ParameterText);
  auto* WiFi = reinterpret_cast<WiFiNode*>(NewNode(MESSAGING_DEVICE_PATH, MSG_WIFI_DP, sizeof(WiFiNode)));
  if (WiFi == nullptr) {
    return nullptr;
  }
  // A longer SSID keeps its first 32 characters; the parameter text ends there.
  const UINTN Length = TextLength(SsidText, sizeof(WiFi->Ssid) + 1);
  if (Length > sizeof(WiFi->Ssid)) {
    SsidText[sizeof(WiFi->Ssid)] = 0;
  }
  StoreAsciiText(WiFi->Ssid, SsidText, Length > sizeof(WiFi->Ssid) ? sizeof(WiFi->Ssid) : Length);
  return &WiFi->Header;
}

void EFIAPI FormatWiFiNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(WiFiNode))) {
    return;
  }
  // The SSID has no terminator when it fills all 32 bytes.
  CHAR8 Ssid[sizeof(WiFiNode::Ssid) + 1];
  MemCopy(Ssid, reinterpret_cast<const WiFiNode*>(Node)->Ssid, sizeof(WiFiNode::Ssid));
  Ssid[sizeof(WiFiNode::Ssid)] = 0;
  AppendText(Buffer, u"Wi-Fi(%a)", Ssid);
}

// --- Bluetooth LE ------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBluetoothLeNode(CHAR16* ParameterText) {
  CHAR16* AddressText = NextParameter(&ParameterText);
  CHAR16* TypeText = NextParameter(&ParameterText);
  auto* Le =
      reinterpret_cast<BluetoothLeNode*>(NewNode(MESSAGING_DEVICE_PATH, MSG_BLUETOOTH_LE_DP, sizeof(BluetoothLeNode)));
  if (Le == nullptr) {
    return nullptr;
  }
  Le->AddressType = static_cast<UINT8>(ParseNumber(TypeText));
  ParseBluetoothAddress(AddressText, Le->Address);
  return &Le->Header;
}

void EFIAPI FormatBluetoothLeNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, sizeof(BluetoothLeNode))) {
    return;
  }
  const auto* Le = reinterpret_cast<const BluetoothLeNode*>(Node);
  const UINT8* A = Le->Address;
  AppendText(Buffer, u"BluetoothLE(%02x%02x%02x%02x%02x%02x,0x%02x)", UINT32{A[0]}, UINT32{A[1]}, UINT32{A[2]},
             UINT32{A[3]}, UINT32{A[4]}, UINT32{A[5]}, UINT32{Le->AddressType});
}

// --- URI ---------------------------------------------------------------------------

EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseUriNode(CHAR16* ParameterText) {
  // Only the first parameter: the URI ends at the first comma.
  CHAR16* UriText = NextParameter(&ParameterText);
  // A URI that does not fit the 16-bit Length is refused, as other over-long texts are,
  // rather than cut short.
  const UINTN Length = TextLength(UriText, MaxUriLength + 1);
  if (Length > MaxUriLength) {
    return nullptr;
  }
  EFI_DEVICE_PATH_PROTOCOL* Node = NewSizedNode(MESSAGING_DEVICE_PATH, MSG_URI_DP, UriOffset + Length);
  if (Node == nullptr) {
    return nullptr;
  }
  StoreAsciiText(NodeBytes(Node) + UriOffset, UriText, Length);  // not terminated
  return Node;
}

void EFIAPI FormatUriNode(TextBuffer* Buffer, const EFI_DEVICE_PATH_PROTOCOL* Node, BOOLEAN, BOOLEAN) {
  if (AppendGenericIfShort(Buffer, Node, UriOffset)) {
    return;  // a Length below the header's own
  }
  const UINT8* Uri = NodeBytes(Node) + UriOffset;
  const UINTN Length = NodeLength(Node) - UriOffset;
  auto* Scratch = static_cast<CHAR8*>(PoolAlloc(Length + 1));
  if (Scratch == nullptr) {
    // Without the terminated copy the same text comes from the node itself, the
    // precision keeping the read within the node: up to the first zero byte or the end.
    UINTN Shown = 0;
    while (Shown < Length && Uri[Shown] != 0) {
      ++Shown;
    }
    AppendText(Buffer, u"Uri(%.*a)", UINTN{Shown}, reinterpret_cast<const CHAR8*>(Uri));
    return;
  }
  MemCopy(Scratch, Uri, Length);
  Scratch[Length] = 0;  // a zero byte inside the URI ends the text earlier
  AppendText(Buffer, u"Uri(%a)", Scratch);
  PoolFree(Scratch);
}
