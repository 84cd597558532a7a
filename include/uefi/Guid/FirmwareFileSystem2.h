// File system GUIDs of firmware volumes in the FFS format (PI specification, volume 3, section 3.2.2).
#pragma once
#include <uefi/UefiBaseType.h>

// FFS version 2: files up to 16 MiB.
#define EFI_FIRMWARE_FILE_SYSTEM2_GUID \
  {0x8c8ce578, 0x8a3d, 0x4f1c, {0x99, 0x35, 0x89, 0x61, 0x85, 0xc3, 0x2d, 0xd3}}
// FFS version 3: also holds large files (EFI_FFS_FILE_HEADER2).
#define EFI_FIRMWARE_FILE_SYSTEM3_GUID \
  {0x5473c07a, 0x3dcb, 0x4dca, {0xbd, 0x6f, 0x1e, 0x96, 0x89, 0xe7, 0x34, 0x9a}}
// Name of the pad file that must end a volume at the reset vector.
#define EFI_FFS_VOLUME_TOP_FILE_GUID \
  {0x1ba0062e, 0xc779, 0x4582, {0x85, 0x66, 0x33, 0x6a, 0xe8, 0xf7, 0x8f, 0x09}}

inline EFI_GUID gEfiFirmwareFileSystem2Guid = EFI_FIRMWARE_FILE_SYSTEM2_GUID;
inline EFI_GUID gEfiFirmwareFileSystem3Guid = EFI_FIRMWARE_FILE_SYSTEM3_GUID;
inline EFI_GUID gEfiFirmwareVolumeTopFileGuid = EFI_FFS_VOLUME_TOP_FILE_GUID;
