// BIOS boot specification table entry (BBS_TABLE) as the compatibility support module keeps it, one entry per
// legacy boot device; the legacy BIOS protocol's GetBbsInfo returns the table. Legacy boot options carry a copy
// of their entry in their OptionalData.
#pragma once
#include <uefi/UefiBaseType.h>

// DeviceType values.
#define BBS_FLOPPY 0x01
#define BBS_HARDDISK 0x02
#define BBS_CDROM 0x03
#define BBS_PCMCIA 0x04
#define BBS_USB 0x05
#define BBS_EMBED_NETWORK 0x06
#define BBS_BEV_DEVICE 0x80
#define BBS_UNKNOWN 0xff

// BootPriority values other than a position.
#define BBS_DO_NOT_BOOT_FROM 0xFFFC
#define BBS_LOWEST_PRIORITY 0xFFFD
#define BBS_UNPRIORITIZED_ENTRY 0xFFFE
#define BBS_IGNORE_ENTRY 0xFFFF

// MediaPresent values of BBS_STATUS_FLAGS.
#define BBS_MEDIA_NOT_PRESENT 0
#define BBS_MEDIA_UNKNOWN 1
#define BBS_MEDIA_PRESENT 2

#pragma pack(push, 1)

typedef struct {
  UINT16 OldPosition : 4;
  UINT16 Reserved1 : 4;
  UINT16 Enabled : 1;
  UINT16 Failed : 1;
  UINT16 MediaPresent : 2;
  UINT16 Reserved2 : 4;
} BBS_STATUS_FLAGS;

typedef struct {
  UINT16 BootPriority;  // position in the legacy boot order, or one of the BBS_* priority values
  UINT32 Bus;
  UINT32 Device;
  UINT32 Function;
  UINT8 Class;
  UINT8 SubClass;
  UINT16 MfgStringOffset;
  UINT16 MfgStringSegment;
  UINT16 DeviceType;
  BBS_STATUS_FLAGS StatusFlags;
  UINT16 BootHandlerOffset;
  UINT16 BootHandlerSegment;
  UINT16 DescStringOffset;
  UINT16 DescStringSegment;
  UINT32 InitPerReserved;
  UINT32 AdditionalIrq13Handler;
  UINT32 AdditionalIrq18Handler;
  UINT32 AdditionalIrq19Handler;
  UINT32 AdditionalIrq40Handler;
  UINT8 AssignedDriveNumber;
  UINT32 AdditionalIrq41Handler;
  UINT32 AdditionalIrq46Handler;
  UINT32 IBV1;
  UINT32 IBV2;
} BBS_TABLE;

#pragma pack(pop)

static_assert(sizeof(BBS_STATUS_FLAGS) == 2);
static_assert(sizeof(BBS_TABLE) == 69);
static_assert(OFFSET_OF(BBS_TABLE, Bus) == 2);
static_assert(OFFSET_OF(BBS_TABLE, Class) == 14);
static_assert(OFFSET_OF(BBS_TABLE, DeviceType) == 20);
static_assert(OFFSET_OF(BBS_TABLE, StatusFlags) == 22);
static_assert(OFFSET_OF(BBS_TABLE, DescStringOffset) == 28);
static_assert(OFFSET_OF(BBS_TABLE, AssignedDriveNumber) == 52);
static_assert(OFFSET_OF(BBS_TABLE, AdditionalIrq41Handler) == 53);
static_assert(OFFSET_OF(BBS_TABLE, IBV2) == 65);
