// GUID partition table: header and partition entry (UEFI specification, section 5.3), as they lie on disk.
// The primary header is in LBA 1, the backup header in the last LBA; each header names its own LBA (MyLBA), the
// other header's (AlternateLBA) and the first LBA of its entry array.
#pragma once
#include <uefi/UefiBaseType.h>
#include <uefi/UefiSpec.h>

#define PRIMARY_PART_HEADER_LBA 1
#define EFI_PTAB_HEADER_ID SIGNATURE_64('E', 'F', 'I', ' ', 'P', 'A', 'R', 'T')

// Header revision 1.0 and the sizes every GPT writer uses: the CRC of the header covers HeaderSize bytes with
// the CRC field taken as 0; the entry array CRC covers NumberOfPartitionEntries * SizeOfPartitionEntry bytes.
// Both are the CRC-32 of EFI_BOOT_SERVICES.CalculateCrc32 (polynomial 0x04C11DB7, reflected, init and final
// XOR 0xFFFFFFFF).
#define EFI_GPT_HEADER_REVISION 0x00010000
#define EFI_GPT_HEADER_SIZE 92
#define EFI_GPT_PARTITION_ENTRY_SIZE 128
#define EFI_GPT_DEFAULT_NUMBER_OF_PARTITION_ENTRIES 128
#define EFI_GPT_MIN_PARTITION_ENTRY_ARRAY_SIZE 16384
#define EFI_CRC32_POLYNOMIAL_REFLECTED 0xEDB88320U

// Partition entry Attributes bits 0-2; bits 48-63 are defined by each partition type.
#define EFI_PART_REQUIRED_TO_FUNCTION 0x0000000000000001ULL
#define EFI_PART_NO_BLOCK_IO_PROTOCOL 0x0000000000000002ULL
#define EFI_PART_LEGACY_BIOS_BOOTABLE 0x0000000000000004ULL

#define EFI_PART_TYPE_UNUSED_GUID {0x00000000, 0x0000, 0x0000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}
#define EFI_PART_TYPE_EFI_SYSTEM_PART_GUID \
  {0xc12a7328, 0xf81f, 0x11d2, {0xba, 0x4b, 0x00, 0xa0, 0xc9, 0x3e, 0xc9, 0x3b}}
#define EFI_PART_TYPE_LEGACY_MBR_GUID {0x024dee41, 0x33e7, 0x11d3, {0x9d, 0x69, 0x00, 0x08, 0xc7, 0x81, 0xf3, 0x9f}}

#pragma pack(push, 1)

typedef struct {
  EFI_TABLE_HEADER Header;  // Signature EFI_PTAB_HEADER_ID, Revision, HeaderSize, CRC32, Reserved 0
  EFI_LBA MyLBA;
  EFI_LBA AlternateLBA;
  EFI_LBA FirstUsableLBA;
  EFI_LBA LastUsableLBA;
  EFI_GUID DiskGUID;
  EFI_LBA PartitionEntryLBA;
  UINT32 NumberOfPartitionEntries;
  UINT32 SizeOfPartitionEntry;
  UINT32 PartitionEntryArrayCRC32;
} EFI_PARTITION_TABLE_HEADER;

typedef struct {
  EFI_GUID PartitionTypeGUID;  // all zero: unused entry
  EFI_GUID UniquePartitionGUID;
  EFI_LBA StartingLBA;
  EFI_LBA EndingLBA;  // inclusive
  UINT64 Attributes;
  CHAR16 PartitionName[36];  // NUL-terminated unless all 36 characters are used
} EFI_PARTITION_ENTRY;

#pragma pack(pop)

static_assert(sizeof(EFI_PARTITION_TABLE_HEADER) == EFI_GPT_HEADER_SIZE);
static_assert(OFFSET_OF(EFI_PARTITION_TABLE_HEADER, Header.CRC32) == 16);
static_assert(OFFSET_OF(EFI_PARTITION_TABLE_HEADER, MyLBA) == 24);
static_assert(OFFSET_OF(EFI_PARTITION_TABLE_HEADER, AlternateLBA) == 32);
static_assert(OFFSET_OF(EFI_PARTITION_TABLE_HEADER, FirstUsableLBA) == 40);
static_assert(OFFSET_OF(EFI_PARTITION_TABLE_HEADER, LastUsableLBA) == 48);
static_assert(OFFSET_OF(EFI_PARTITION_TABLE_HEADER, DiskGUID) == 56);
static_assert(OFFSET_OF(EFI_PARTITION_TABLE_HEADER, PartitionEntryLBA) == 72);
static_assert(OFFSET_OF(EFI_PARTITION_TABLE_HEADER, NumberOfPartitionEntries) == 80);
static_assert(OFFSET_OF(EFI_PARTITION_TABLE_HEADER, SizeOfPartitionEntry) == 84);
static_assert(OFFSET_OF(EFI_PARTITION_TABLE_HEADER, PartitionEntryArrayCRC32) == 88);

static_assert(sizeof(EFI_PARTITION_ENTRY) == EFI_GPT_PARTITION_ENTRY_SIZE);
static_assert(OFFSET_OF(EFI_PARTITION_ENTRY, UniquePartitionGUID) == 16);
static_assert(OFFSET_OF(EFI_PARTITION_ENTRY, StartingLBA) == 32);
static_assert(OFFSET_OF(EFI_PARTITION_ENTRY, EndingLBA) == 40);
static_assert(OFFSET_OF(EFI_PARTITION_ENTRY, Attributes) == 48);
static_assert(OFFSET_OF(EFI_PARTITION_ENTRY, PartitionName) == 56);

inline EFI_GUID gEfiPartTypeUnusedGuid = EFI_PART_TYPE_UNUSED_GUID;
inline EFI_GUID gEfiPartTypeSystemPartGuid = EFI_PART_TYPE_EFI_SYSTEM_PART_GUID;
inline EFI_GUID gEfiPartTypeLegacyMbrGuid = EFI_PART_TYPE_LEGACY_MBR_GUID;
