// EFI_DEVICE_PATH_PROTOCOL: the generic node header (UEFI specification, chapter 10).
// The node layouts of each type live in DevicePathNodes.h.
#pragma once
#include <uefi/UefiBaseType.h>

#define EFI_DEVICE_PATH_PROTOCOL_GUID \
  {0x09576e91, 0x6d3f, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}}

#pragma pack(push, 1)
typedef struct {
  UINT8 Type;
  UINT8 SubType;
  UINT8 Length[2];
} EFI_DEVICE_PATH_PROTOCOL;
#pragma pack(pop)
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4);

typedef EFI_DEVICE_PATH_PROTOCOL EFI_DEVICE_PATH;

#define END_DEVICE_PATH_TYPE 0x7F
#define END_ENTIRE_DEVICE_PATH_SUBTYPE 0xFF
#define END_INSTANCE_DEVICE_PATH_SUBTYPE 0x01

inline EFI_GUID gEfiDevicePathProtocolGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_PROTOCOL_GUID_TRAIT(EFI_DEVICE_PATH_PROTOCOL, gEfiDevicePathProtocolGuid);
