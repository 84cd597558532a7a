// EFI_DEVICE_PATH_TO_TEXT_PROTOCOL (UEFI specification, section 10.6). Both functions return a string allocated
// from the boot-services pool that the caller frees, or NULL when the text cannot be built.
#pragma once
#include <uefi/UefiBaseType.h>
#include <uefi/Protocol/DevicePath.h>

#define EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID \
  {0x8b843e20, 0x8132, 0x4852, {0x90, 0xcc, 0x55, 0x1a, 0x4e, 0x4a, 0x7f, 0x1c}}

// DisplayOnly selects the shorter display form; AllowShortcuts allows the shortcut forms of nodes (e.g. "HD(...)"
// node texts without optional fields).
typedef CHAR16 *(EFIAPI *EFI_DEVICE_PATH_TO_TEXT_NODE)(IN CONST EFI_DEVICE_PATH_PROTOCOL *DeviceNode,
                                                       IN BOOLEAN DisplayOnly, IN BOOLEAN AllowShortcuts);
typedef CHAR16 *(EFIAPI *EFI_DEVICE_PATH_TO_TEXT_PATH)(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                                                       IN BOOLEAN DisplayOnly, IN BOOLEAN AllowShortcuts);

typedef struct {
  EFI_DEVICE_PATH_TO_TEXT_NODE ConvertDeviceNodeToText;
  EFI_DEVICE_PATH_TO_TEXT_PATH ConvertDevicePathToText;
} EFI_DEVICE_PATH_TO_TEXT_PROTOCOL;

inline EFI_GUID gEfiDevicePathToTextProtocolGuid = EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID;
EFI_PROTOCOL_GUID_TRAIT(EFI_DEVICE_PATH_TO_TEXT_PROTOCOL, gEfiDevicePathToTextProtocolGuid);
