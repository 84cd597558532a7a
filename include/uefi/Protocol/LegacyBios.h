// EFI_LEGACY_BIOS_PROTOCOL (legacy BIOS specification of the Compatibility Support Module): the full function table, and the
// types its members take as far as the boot option code needs them (BBS table and HDD information; the 16-bit
// register set is declared for the Int86/FarCall86 signatures). Present only on firmware with a CSM.
#pragma once
#include <uefi/UefiBaseType.h>
#include <uefi/IndustryStandard/Bbs.h>
#include <uefi/Protocol/DevicePathNodes.h>

#define EFI_LEGACY_BIOS_PROTOCOL_GUID \
  {0xdb9a1e3d, 0x45cb, 0x4abb, {0x85, 0x3b, 0xe5, 0x38, 0x7f, 0xdb, 0x2e, 0x2d}}

typedef struct _EFI_LEGACY_BIOS_PROTOCOL EFI_LEGACY_BIOS_PROTOCOL;

// Number of IDE channels GetBbsInfo reports in its HDD_INFO array.
#define MAX_IDE_CONTROLLER 8

#define HDD_PRIMARY 0x01
#define HDD_SECONDARY 0x02
#define HDD_MASTER_ATAPI_CDROM 0x04
#define HDD_SLAVE_ATAPI_CDROM 0x08
#define HDD_MASTER_IDE 0x20
#define HDD_SLAVE_IDE 0x40
#define HDD_MASTER_ATAPI_ZIPDISK 0x10
#define HDD_SLAVE_ATAPI_ZIPDISK 0x80

#pragma pack(push, 1)

typedef struct {
  UINT16 Raw[256];
} ATAPI_IDENTIFY;

typedef struct {
  UINT16 Status;  // HDD_* bits
  UINT32 Bus;
  UINT32 Device;
  UINT32 Function;
  UINT16 CommandBaseAddress;
  UINT16 ControlBaseAddress;
  UINT16 BusMasterAddress;
  UINT8 HddIrq;
  ATAPI_IDENTIFY IdentifyDrive[2];
} HDD_INFO;

// Real-mode register image passed to and returned from Int86 / FarCall86.
typedef struct {
  UINT32 EAX;
  UINT32 EBX;
  UINT32 ECX;
  UINT32 EDX;
  UINT32 ESI;
  UINT32 EDI;
  UINT32 EFlags;
  UINT16 ES;
  UINT16 CS;
  UINT16 SS;
  UINT16 DS;
  UINT16 FS;
  UINT16 GS;
  UINT32 EBP;
  UINT32 ESP;
} EFI_DWORD_REGS;

typedef struct {
  UINT16 AX;
  UINT16 ReservedAX;
  UINT16 BX;
  UINT16 ReservedBX;
  UINT16 CX;
  UINT16 ReservedCX;
  UINT16 DX;
  UINT16 ReservedDX;
  UINT16 SI;
  UINT16 ReservedSI;
  UINT16 DI;
  UINT16 ReservedDI;
  UINT16 Flags;
  UINT16 ReservedFlags;
  UINT16 ES;
  UINT16 CS;
  UINT16 SS;
  UINT16 DS;
  UINT16 FS;
  UINT16 GS;
  UINT16 BP;
  UINT16 ReservedBP;
  UINT16 SP;
  UINT16 ReservedSP;
} EFI_WORD_REGS;

typedef struct {
  UINT8 AL, AH;
  UINT16 ReservedAX;
  UINT8 BL, BH;
  UINT16 ReservedBX;
  UINT8 CL, CH;
  UINT16 ReservedCX;
  UINT8 DL, DH;
  UINT16 ReservedDX;
} EFI_BYTE_REGS;

typedef union {
  EFI_DWORD_REGS E;
  EFI_WORD_REGS X;
  EFI_BYTE_REGS H;
} EFI_IA32_REGISTER_SET;

// Attributes of BootUnconventionalDevice.
typedef struct {
  UINT8 DirectoryServiceValidity : 1;
  UINT8 RabcaUsedFlag : 1;
  UINT8 ExecuteHddDiagnosticsFlag : 1;
  UINT8 Reserved : 5;
} UDC_ATTRIBUTES;

#pragma pack(pop)

static_assert(sizeof(ATAPI_IDENTIFY) == 512);
static_assert(OFFSET_OF(HDD_INFO, HddIrq) == 20);
static_assert(OFFSET_OF(HDD_INFO, IdentifyDrive) == 21);
static_assert(sizeof(EFI_DWORD_REGS) == 48 && sizeof(EFI_WORD_REGS) == 48);

typedef BOOLEAN(EFIAPI *EFI_LEGACY_BIOS_INT86)(IN EFI_LEGACY_BIOS_PROTOCOL *This, IN UINT8 BiosInt,
                                               IN OUT EFI_IA32_REGISTER_SET *Regs);
typedef BOOLEAN(EFIAPI *EFI_LEGACY_BIOS_FARCALL86)(IN EFI_LEGACY_BIOS_PROTOCOL *This, IN UINT16 Segment,
                                                   IN UINT16 Offset, IN EFI_IA32_REGISTER_SET *Regs, IN VOID *Stack,
                                                   IN UINTN StackSize);
typedef EFI_STATUS(EFIAPI *EFI_LEGACY_BIOS_CHECK_ROM)(IN EFI_LEGACY_BIOS_PROTOCOL *This, IN EFI_HANDLE PciHandle,
                                                      OUT VOID **RomImage OPTIONAL, OUT UINTN *RomSize OPTIONAL,
                                                      OUT UINTN *Flags);
typedef EFI_STATUS(EFIAPI *EFI_LEGACY_BIOS_INSTALL_ROM)(IN EFI_LEGACY_BIOS_PROTOCOL *This, IN EFI_HANDLE PciHandle,
                                                        IN VOID **RomImage, OUT UINTN *Flags,
                                                        OUT UINT8 *DiskStart OPTIONAL, OUT UINT8 *DiskEnd OPTIONAL,
                                                        OUT VOID **RomShadowAddress OPTIONAL,
                                                        OUT UINT32 *ShadowedRomSize OPTIONAL);
typedef EFI_STATUS(EFIAPI *EFI_LEGACY_BIOS_BOOT)(IN EFI_LEGACY_BIOS_PROTOCOL *This,
                                                 IN BBS_BBS_DEVICE_PATH *BootOption, IN UINT32 LoadOptionsSize,
                                                 IN VOID *LoadOptions);
typedef EFI_STATUS(EFIAPI *EFI_LEGACY_BIOS_UPDATE_KEYBOARD_LED_STATUS)(IN EFI_LEGACY_BIOS_PROTOCOL *This,
                                                                       IN UINT8 Leds);
// Returns pointers into the CSM's own tables: the caller reads and may update entries (e.g. BootPriority) in
// place and frees nothing. BbsCount is the number of BBS_TABLE entries.
typedef EFI_STATUS(EFIAPI *EFI_LEGACY_BIOS_GET_BBS_INFO)(IN EFI_LEGACY_BIOS_PROTOCOL *This, OUT UINT16 *HddCount,
                                                         OUT HDD_INFO **HddInfo, OUT UINT16 *BbsCount,
                                                         IN OUT BBS_TABLE **BbsTable);
typedef EFI_STATUS(EFIAPI *EFI_LEGACY_BIOS_SHADOW_ALL_LEGACY_OPROMS)(IN EFI_LEGACY_BIOS_PROTOCOL *This);
typedef EFI_STATUS(EFIAPI *EFI_LEGACY_BIOS_PREPARE_TO_BOOT_EFI)(IN EFI_LEGACY_BIOS_PROTOCOL *This,
                                                                OUT UINT16 *BbsCount, OUT BBS_TABLE **BbsTable);
typedef EFI_STATUS(EFIAPI *EFI_LEGACY_BIOS_GET_LEGACY_REGION)(IN EFI_LEGACY_BIOS_PROTOCOL *This,
                                                              IN UINTN LegacyMemorySize, IN UINTN Region,
                                                              IN UINTN Alignment, OUT VOID **LegacyMemoryAddress);
typedef EFI_STATUS(EFIAPI *EFI_LEGACY_BIOS_COPY_LEGACY_REGION)(IN EFI_LEGACY_BIOS_PROTOCOL *This,
                                                               IN UINTN LegacyMemorySize,
                                                               IN VOID *LegacyMemoryAddress,
                                                               IN VOID *LegacyMemorySourceAddress);
typedef EFI_STATUS(EFIAPI *EFI_LEGACY_BIOS_BOOT_UNCONVENTIONAL_DEVICE)(IN EFI_LEGACY_BIOS_PROTOCOL *This,
                                                                       IN UDC_ATTRIBUTES Attributes,
                                                                       IN UINTN BbsEntry, IN VOID *BeerData,
                                                                       IN VOID *ServiceAreaData);

struct _EFI_LEGACY_BIOS_PROTOCOL {
  EFI_LEGACY_BIOS_INT86 Int86;
  EFI_LEGACY_BIOS_FARCALL86 FarCall86;
  EFI_LEGACY_BIOS_CHECK_ROM CheckPciRom;
  EFI_LEGACY_BIOS_INSTALL_ROM InstallPciRom;
  EFI_LEGACY_BIOS_BOOT LegacyBoot;
  EFI_LEGACY_BIOS_UPDATE_KEYBOARD_LED_STATUS UpdateKeyboardLedStatus;
  EFI_LEGACY_BIOS_GET_BBS_INFO GetBbsInfo;
  EFI_LEGACY_BIOS_SHADOW_ALL_LEGACY_OPROMS ShadowAllLegacyOproms;
  EFI_LEGACY_BIOS_PREPARE_TO_BOOT_EFI PrepareToBootEfi;
  EFI_LEGACY_BIOS_GET_LEGACY_REGION GetLegacyRegion;
  EFI_LEGACY_BIOS_COPY_LEGACY_REGION CopyLegacyRegion;
  EFI_LEGACY_BIOS_BOOT_UNCONVENTIONAL_DEVICE BootUnconventionalDevice;
};
static_assert(OFFSET_OF(EFI_LEGACY_BIOS_PROTOCOL, GetBbsInfo) == 48);
static_assert(sizeof(EFI_LEGACY_BIOS_PROTOCOL) == 12 * 8);

inline EFI_GUID gEfiLegacyBiosProtocolGuid = EFI_LEGACY_BIOS_PROTOCOL_GUID;
EFI_PROTOCOL_GUID_TRAIT(EFI_LEGACY_BIOS_PROTOCOL, gEfiLegacyBiosProtocolGuid);
