// Not built yet.
#include "devicepath/DevicePath.h"
EFI_DEVICE_PATH_PROTOCOL* NewNode(UINT8, UINT8, UINT16) { return nullptr; }
CHAR16* NextParameter(CHAR16** Cursor) { return *Cursor; }
UINTN ParseNumber(const CHAR16*) { return 0; }
void ParseNumber64(const CHAR16*, VOID*) {}
EFI_DEVICE_PATH_PROTOCOL* ParseGenericNode(UINT8, CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParsePathNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseHardwarePathNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseAcpiPathNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMsgNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseMediaPathNode(CHAR16*) { return nullptr; }
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ParseBbsPathNode(CHAR16*) { return nullptr; }
void EFIAPI FormatEndInstanceNode(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*, BOOLEAN, BOOLEAN) {}
void AppendGenericNode(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
constexpr NodeTypeNameRow NodeTypeNames[NodeTypeNameCount + 1] = {
    {1, u"HardwarePath"}, {2, u"AcpiPath"}, {3, u"Msg"}, {4, u"MediaPath"}, {5, u"BbsPath"}, {0, nullptr}};
