// EFI_FILE_SYSTEM_INFO and EFI_FILE_SYSTEM_VOLUME_LABEL: the volume information types of
// EFI_FILE_PROTOCOL.GetInfo/SetInfo (UEFI specification, sections 13.5.17 and 13.5.18).
#pragma once
#include <uefi/UefiBaseType.h>

#define EFI_FILE_SYSTEM_INFO_ID {0x09576e93, 0x6d3f, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}}
#define EFI_FILE_SYSTEM_VOLUME_LABEL_ID \
  {0xdb47d7d3, 0xfe81, 0x11d3, {0x9a, 0x35, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}}

typedef struct {
  UINT64 Size;  // size of this record including the NUL-terminated VolumeLabel
  BOOLEAN ReadOnly;
  UINT64 VolumeSize;
  UINT64 FreeSpace;
  UINT32 BlockSize;
  CHAR16 VolumeLabel[1];
} EFI_FILE_SYSTEM_INFO;

#define SIZE_OF_EFI_FILE_SYSTEM_INFO OFFSET_OF(EFI_FILE_SYSTEM_INFO, VolumeLabel)

static_assert(OFFSET_OF(EFI_FILE_SYSTEM_INFO, ReadOnly) == 8);
static_assert(OFFSET_OF(EFI_FILE_SYSTEM_INFO, VolumeSize) == 16);
static_assert(OFFSET_OF(EFI_FILE_SYSTEM_INFO, FreeSpace) == 24);
static_assert(OFFSET_OF(EFI_FILE_SYSTEM_INFO, BlockSize) == 32);
static_assert(SIZE_OF_EFI_FILE_SYSTEM_INFO == 36);

typedef struct {
  CHAR16 VolumeLabel[1];
} EFI_FILE_SYSTEM_VOLUME_LABEL;

#define SIZE_OF_EFI_FILE_SYSTEM_VOLUME_LABEL OFFSET_OF(EFI_FILE_SYSTEM_VOLUME_LABEL, VolumeLabel)

inline EFI_GUID gEfiFileSystemInfoGuid = EFI_FILE_SYSTEM_INFO_ID;
inline EFI_GUID gEfiFileSystemVolumeLabelInfoIdGuid = EFI_FILE_SYSTEM_VOLUME_LABEL_ID;
