// EFI_FILE_INFO: the information type gEfiFileInfoGuid of EFI_FILE_PROTOCOL.GetInfo/SetInfo and the entry format
// of directory reads (UEFI specification, section 13.5.16).
#pragma once
#include <uefi/UefiBaseType.h>

#define EFI_FILE_INFO_ID {0x09576e92, 0x6d3f, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}}

typedef struct {
  UINT64 Size;  // size of this record including the NUL-terminated FileName
  UINT64 FileSize;
  UINT64 PhysicalSize;
  EFI_TIME CreateTime;
  EFI_TIME LastAccessTime;
  EFI_TIME ModificationTime;
  UINT64 Attribute;  // EFI_FILE_* attribute bits
  CHAR16 FileName[1];
} EFI_FILE_INFO;

// Size of the fixed part; the record is this plus the name with its terminator.
#define SIZE_OF_EFI_FILE_INFO OFFSET_OF(EFI_FILE_INFO, FileName)

static_assert(OFFSET_OF(EFI_FILE_INFO, FileSize) == 8);
static_assert(OFFSET_OF(EFI_FILE_INFO, PhysicalSize) == 16);
static_assert(OFFSET_OF(EFI_FILE_INFO, CreateTime) == 24);
static_assert(OFFSET_OF(EFI_FILE_INFO, LastAccessTime) == 40);
static_assert(OFFSET_OF(EFI_FILE_INFO, ModificationTime) == 56);
static_assert(OFFSET_OF(EFI_FILE_INFO, Attribute) == 72);
static_assert(SIZE_OF_EFI_FILE_INFO == 80);

inline EFI_GUID gEfiFileInfoGuid = EFI_FILE_INFO_ID;
