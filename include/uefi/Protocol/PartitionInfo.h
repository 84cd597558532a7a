// EFI_PARTITION_INFO_PROTOCOL (UEFI specification, section 13.18): installed by the partition driver on each
// partition's child handle, with a copy of the partition's MBR record or GPT entry.
#pragma once
#include <uefi/UefiBaseType.h>
#include <uefi/IndustryStandard/Mbr.h>
#include <uefi/Uefi/UefiGpt.h>

#define EFI_PARTITION_INFO_PROTOCOL_GUID \
  {0x8cf2f62c, 0xbc9b, 0x4821, {0x80, 0x8d, 0xec, 0x9e, 0xc4, 0x21, 0xa1, 0xa0}}

#define EFI_PARTITION_INFO_PROTOCOL_REVISION 0x0001000

#define PARTITION_TYPE_OTHER 0x00
#define PARTITION_TYPE_MBR 0x01
#define PARTITION_TYPE_GPT 0x02

#pragma pack(push, 1)
typedef struct {
  UINT32 Revision;
  UINT32 Type;    // PARTITION_TYPE_*: says which member of Info is valid
  UINT8 System;   // 1 for an EFI system partition
  UINT8 Reserved[7];
  union {
    MBR_PARTITION_RECORD Mbr;
    EFI_PARTITION_ENTRY Gpt;
  } Info;
} EFI_PARTITION_INFO_PROTOCOL;
#pragma pack(pop)

static_assert(OFFSET_OF(EFI_PARTITION_INFO_PROTOCOL, Type) == 4);
static_assert(OFFSET_OF(EFI_PARTITION_INFO_PROTOCOL, System) == 8);
static_assert(OFFSET_OF(EFI_PARTITION_INFO_PROTOCOL, Info) == 16);
static_assert(sizeof(EFI_PARTITION_INFO_PROTOCOL) == 16 + sizeof(EFI_PARTITION_ENTRY));

inline EFI_GUID gEfiPartitionInfoProtocolGuid = EFI_PARTITION_INFO_PROTOCOL_GUID;
EFI_PROTOCOL_GUID_TRAIT(EFI_PARTITION_INFO_PROTOCOL, gEfiPartitionInfoProtocolGuid);
