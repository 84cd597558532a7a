// Legacy master boot record (UEFI specification, section 5.2.1) and the protective MBR in front of a GPT
// (section 5.2.3). The record sits in LBA 0 of a disk; its 32-bit fields are byte arrays because the four
// partition records start at offset 446, which is not 4-byte aligned.
#pragma once
#include <uefi/UefiBaseType.h>

#define MBR_SIGNATURE 0xaa55
#define MAX_MBR_PARTITIONS 4

#define EXTENDED_DOS_PARTITION 0x05
#define EXTENDED_WINDOWS_PARTITION 0x0F
#define PMBR_GPT_PARTITION 0xEE  // OSIndicator of the protective record covering a GPT disk
#define EFI_PARTITION 0xEF       // OSIndicator of an EFI system partition on an MBR disk

#pragma pack(push, 1)

typedef struct {
  UINT8 BootIndicator;  // 0x80 bootable, 0x00 not; 0 in a protective MBR
  UINT8 StartHead;
  UINT8 StartSector;
  UINT8 StartTrack;
  UINT8 OSIndicator;  // the partition's OS type
  UINT8 EndHead;
  UINT8 EndSector;
  UINT8 EndTrack;
  UINT8 StartingLBA[4];  // little-endian UINT32
  UINT8 SizeInLBA[4];    // little-endian UINT32
} MBR_PARTITION_RECORD;

typedef struct {
  UINT8 BootStrapCode[440];
  UINT8 UniqueMbrSignature[4];
  UINT8 Unknown[2];
  MBR_PARTITION_RECORD Partition[MAX_MBR_PARTITIONS];
  UINT16 Signature;  // MBR_SIGNATURE
} MASTER_BOOT_RECORD;

#pragma pack(pop)

static_assert(sizeof(MBR_PARTITION_RECORD) == 16);
static_assert(OFFSET_OF(MBR_PARTITION_RECORD, OSIndicator) == 4);
static_assert(OFFSET_OF(MBR_PARTITION_RECORD, StartingLBA) == 8);
static_assert(OFFSET_OF(MBR_PARTITION_RECORD, SizeInLBA) == 12);
static_assert(sizeof(MASTER_BOOT_RECORD) == 512);
static_assert(OFFSET_OF(MASTER_BOOT_RECORD, UniqueMbrSignature) == 440);
static_assert(OFFSET_OF(MASTER_BOOT_RECORD, Partition) == 446);
static_assert(OFFSET_OF(MASTER_BOOT_RECORD, Signature) == 510);

// The 32-bit LBA fields of a partition record.
inline UINT32 MbrRecordUint32(const UINT8 Field[4]) {
  return (UINT32)Field[0] | ((UINT32)Field[1] << 8) | ((UINT32)Field[2] << 16) | ((UINT32)Field[3] << 24);
}
