// Device path node layouts (UEFI specification, section 10.3): hardware, ACPI, messaging, media, BBS and end
// nodes. Nodes sit at any byte offset inside a path, so every layout is packed; a node's Length field, not the
// size of its struct, says where the next node starts (variable-length nodes end in a string or list).
#pragma once
#include <uefi/UefiBaseType.h>
#include <uefi/Protocol/DevicePath.h>

// ---- Node types ---------------------------------------------------------------------------------------------

#define HARDWARE_DEVICE_PATH 0x01
#define ACPI_DEVICE_PATH 0x02
#define MESSAGING_DEVICE_PATH 0x03
#define MEDIA_DEVICE_PATH 0x04
#define BBS_DEVICE_PATH 0x05
// END_DEVICE_PATH_TYPE (0x7F) and its subtypes come with the generic node in DevicePath.h.

#define END_DEVICE_PATH_LENGTH (sizeof(EFI_DEVICE_PATH_PROTOCOL))

#pragma pack(push, 1)

// ---- Hardware device paths (type 1) ---------------------------------------------------------------------------

#define HW_PCI_DP 0x01
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Function;
  UINT8 Device;
} PCI_DEVICE_PATH;

#define HW_PCCARD_DP 0x02
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 FunctionNumber;
} PCCARD_DEVICE_PATH;

#define HW_MEMMAP_DP 0x03
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 MemoryType;
  EFI_PHYSICAL_ADDRESS StartingAddress;
  EFI_PHYSICAL_ADDRESS EndingAddress;
} MEMMAP_DEVICE_PATH;

// Vendor nodes of every type share one layout: the vendor GUID, then vendor-defined data up to Length.
#define HW_VENDOR_DP 0x04
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID Guid;
} VENDOR_DEVICE_PATH;

#define HW_CONTROLLER_DP 0x05
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 ControllerNumber;
} CONTROLLER_DEVICE_PATH;

#define HW_BMC_DP 0x06
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 InterfaceType;
  UINT8 BaseAddress[8];
} BMC_DEVICE_PATH;

// ---- ACPI device paths (type 2) -------------------------------------------------------------------------------

#define ACPI_DP 0x01
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 HID;
  UINT32 UID;
} ACPI_HID_DEVICE_PATH;

// Followed by the NUL-terminated HIDSTR, UIDSTR and CIDSTR ASCII strings.
#define ACPI_EXTENDED_DP 0x02
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 HID;
  UINT32 UID;
  UINT32 CID;
} ACPI_EXTENDED_HID_DEVICE_PATH;

// _ADR of a display output or similar; more UINT32 _ADR values may follow up to Length.
#define ACPI_ADR_DP 0x03
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 ADR;
} ACPI_ADR_DEVICE_PATH;

#define ACPI_NVDIMM_DP 0x04
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 NFITDeviceHandle;
} ACPI_NVDIMM_DEVICE_PATH;

// Compressed EISA identifiers as the HID/CID fields carry them: "PNP0A03" is EISA_PNP_ID(0x0A03).
#define PNP_EISA_ID_CONST 0x41d0
#define EISA_ID(Name, Num) ((UINT32)((Name) | (Num) << 16))
#define EISA_PNP_ID(PNPId) (EISA_ID(PNP_EISA_ID_CONST, (PNPId)))
#define EFI_PNP_ID(PNPId) EISA_PNP_ID(PNPId)
#define PNP_EISA_ID_MASK 0xffff
#define EISA_ID_TO_NUM(Id) ((Id) >> 16)

// ---- Messaging device paths (type 3) --------------------------------------------------------------------------

#define MSG_ATAPI_DP 0x01
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 PrimarySecondary;  // 0 primary, 1 secondary
  UINT8 SlaveMaster;       // 0 master, 1 slave
  UINT16 Lun;
} ATAPI_DEVICE_PATH;

#define MSG_SCSI_DP 0x02
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 Pun;
  UINT16 Lun;
} SCSI_DEVICE_PATH;

#define MSG_FIBRECHANNEL_DP 0x03
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 WWN;
  UINT64 Lun;
} FIBRECHANNEL_DEVICE_PATH;

#define MSG_1394_DP 0x04
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 Guid;
} F1394_DEVICE_PATH;

#define MSG_USB_DP 0x05
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 ParentPortNumber;
  UINT8 InterfaceNumber;
} USB_DEVICE_PATH;

#define MSG_I2O_DP 0x06
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Tid;
} I2O_DEVICE_PATH;

#define MSG_INFINIBAND_DP 0x09
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 ResourceFlags;
  UINT8 PortGid[16];
  UINT64 ServiceId;
  UINT64 TargetPortId;
  UINT64 DeviceId;
} INFINIBAND_DEVICE_PATH;

#define MSG_VENDOR_DP 0x0a
typedef VENDOR_DEVICE_PATH VENDOR_DEFINED_DEVICE_PATH;

#define MSG_MAC_ADDR_DP 0x0b
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_MAC_ADDRESS MacAddress;
  UINT8 IfType;
} MAC_ADDR_DEVICE_PATH;

#define MSG_IPv4_DP 0x0c
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_IPv4_ADDRESS LocalIpAddress;
  EFI_IPv4_ADDRESS RemoteIpAddress;
  UINT16 LocalPort;
  UINT16 RemotePort;
  UINT16 Protocol;
  BOOLEAN StaticIpAddress;
  EFI_IPv4_ADDRESS GatewayIpAddress;
  EFI_IPv4_ADDRESS SubnetMask;
} IPv4_DEVICE_PATH;

#define MSG_IPv6_DP 0x0d
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_IPv6_ADDRESS LocalIpAddress;
  EFI_IPv6_ADDRESS RemoteIpAddress;
  UINT16 LocalPort;
  UINT16 RemotePort;
  UINT16 Protocol;
  UINT8 IpAddressOrigin;  // 0 manual, 1 stateless auto-configuration, 2 stateful
  UINT8 PrefixLength;
  EFI_IPv6_ADDRESS GatewayIpAddress;
} IPv6_DEVICE_PATH;

#define MSG_UART_DP 0x0e
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 BaudRate;
  UINT8 DataBits;
  UINT8 Parity;
  UINT8 StopBits;
} UART_DEVICE_PATH;

#define MSG_USB_CLASS_DP 0x0f
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 VendorId;
  UINT16 ProductId;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
} USB_CLASS_DEVICE_PATH;

// Followed by the device's serial number (CHAR16, not NUL-terminated) up to Length.
#define MSG_USB_WWID_DP 0x10
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 InterfaceNumber;
  UINT16 VendorId;
  UINT16 ProductId;
} USB_WWID_DEVICE_PATH;

#define MSG_DEVICE_LOGICAL_UNIT_DP 0x11
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Lun;
} DEVICE_LOGICAL_UNIT_DEVICE_PATH;

#define MSG_SATA_DP 0x12
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 HBAPortNumber;
  UINT16 PortMultiplierPortNumber;  // 0xFFFF: device attached directly to the HBA port
  UINT16 Lun;
} SATA_DEVICE_PATH;
#define SATA_HBA_DIRECT_CONNECT_FLAG 0x8000

// Followed by the target name (ASCII, not NUL-terminated) up to Length.
#define MSG_ISCSI_DP 0x13
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 NetworkProtocol;
  UINT16 LoginOption;
  UINT64 Lun;
  UINT16 TargetPortalGroupTag;
} ISCSI_DEVICE_PATH;

#define MSG_VLAN_DP 0x14
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 VlanId;
} VLAN_DEVICE_PATH;

#define MSG_FIBRECHANNELEX_DP 0x15
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT8 WWN[8];
  UINT8 Lun[8];
} FIBRECHANNELEX_DEVICE_PATH;

#define MSG_SASEX_DP 0x16
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 SasAddress[8];
  UINT8 Lun[8];
  UINT16 DeviceTopology;
  UINT16 RelativeTargetPort;
} SASEX_DEVICE_PATH;

#define MSG_NVME_NAMESPACE_DP 0x17
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 NamespaceId;
  UINT64 NamespaceUuid;  // IEEE extended unique identifier (EUI-64)
} NVME_NAMESPACE_DEVICE_PATH;

// Followed by the URI (ASCII, not NUL-terminated) up to Length.
#define MSG_URI_DP 0x18
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
} URI_DEVICE_PATH;

#define MSG_UFS_DP 0x19
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Pun;
  UINT8 Lun;
} UFS_DEVICE_PATH;

#define MSG_SD_DP 0x1A
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 SlotNumber;
} SD_DEVICE_PATH;

#define MSG_EMMC_DP 0x1D
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 SlotNumber;
} EMMC_DEVICE_PATH;

// ---- Media device paths (type 4) ------------------------------------------------------------------------------

#define MEDIA_HARDDRIVE_DP 0x01
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 PartitionNumber;  // 1-based entry number in the partition table; 0 is the whole disk
  UINT64 PartitionStart;   // in logical blocks
  UINT64 PartitionSize;    // in logical blocks
  UINT8 Signature[16];     // MBR disk signature in the first 4 bytes, or the GPT UniquePartitionGUID
  UINT8 MBRType;
  UINT8 SignatureType;
} HARDDRIVE_DEVICE_PATH;

#define MBR_TYPE_PCAT 0x01
#define MBR_TYPE_EFI_PARTITION_TABLE_HEADER 0x02
#define NO_DISK_SIGNATURE 0x00
#define SIGNATURE_TYPE_MBR 0x01
#define SIGNATURE_TYPE_GUID 0x02

#define MEDIA_CDROM_DP 0x02
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 BootEntry;        // El Torito boot catalog entry
  UINT64 PartitionStart;   // in 2048-byte blocks
  UINT64 PartitionSize;    // in 2048-byte blocks
} CDROM_DEVICE_PATH;

#define MEDIA_VENDOR_DP 0x03

// Followed by the NUL-terminated CHAR16 path; Length includes the terminator.
#define MEDIA_FILEPATH_DP 0x04
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  CHAR16 PathName[1];
} FILEPATH_DEVICE_PATH;
#define SIZE_OF_FILEPATH_DEVICE_PATH OFFSET_OF(FILEPATH_DEVICE_PATH, PathName)

#define MEDIA_PROTOCOL_DP 0x05
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID Protocol;
} MEDIA_PROTOCOL_DEVICE_PATH;

// A firmware file inside the firmware volume that the preceding node names.
#define MEDIA_PIWG_FW_FILE_DP 0x06
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID FvFileName;
} MEDIA_FW_VOL_FILEPATH_DEVICE_PATH;

#define MEDIA_PIWG_FW_VOL_DP 0x07
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID FvName;
} MEDIA_FW_VOL_DEVICE_PATH;

#define MEDIA_RELATIVE_OFFSET_RANGE_DP 0x08
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 Reserved;
  UINT64 StartingOffset;
  UINT64 EndingOffset;
} MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH;

#define MEDIA_RAM_DISK_DP 0x09
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 StartingAddr[2];
  UINT32 EndingAddr[2];
  EFI_GUID TypeGuid;
  UINT16 Instance;
} MEDIA_RAM_DISK_DEVICE_PATH;

// ---- BIOS boot specification device path (type 5) -------------------------------------------------------------

// Followed by the NUL-terminated ASCII description; Length includes the terminator.
#define BBS_BBS_DP 0x01
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 DeviceType;
  UINT16 StatusFlag;
  CHAR8 String[1];
} BBS_BBS_DEVICE_PATH;

// DeviceType values (the BBS_TABLE's device types).
#define BBS_TYPE_FLOPPY 0x01
#define BBS_TYPE_HARDDRIVE 0x02
#define BBS_TYPE_CDROM 0x03
#define BBS_TYPE_PCMCIA 0x04
#define BBS_TYPE_USB 0x05
#define BBS_TYPE_EMBEDDED_NETWORK 0x06
#define BBS_TYPE_BEV 0x80
#define BBS_TYPE_UNKNOWN 0xFF

#pragma pack(pop)

// ---- Layout checks: these structures are read from and written to boot options and variables ---------------

static_assert(sizeof(PCI_DEVICE_PATH) == 6);
static_assert(sizeof(PCCARD_DEVICE_PATH) == 5);
static_assert(sizeof(MEMMAP_DEVICE_PATH) == 24 && OFFSET_OF(MEMMAP_DEVICE_PATH, EndingAddress) == 16);
static_assert(sizeof(VENDOR_DEVICE_PATH) == 20 && OFFSET_OF(VENDOR_DEVICE_PATH, Guid) == 4);
static_assert(sizeof(CONTROLLER_DEVICE_PATH) == 8);
static_assert(sizeof(BMC_DEVICE_PATH) == 13 && OFFSET_OF(BMC_DEVICE_PATH, BaseAddress) == 5);

static_assert(sizeof(ACPI_HID_DEVICE_PATH) == 12 && OFFSET_OF(ACPI_HID_DEVICE_PATH, UID) == 8);
static_assert(sizeof(ACPI_EXTENDED_HID_DEVICE_PATH) == 16 && OFFSET_OF(ACPI_EXTENDED_HID_DEVICE_PATH, CID) == 12);
static_assert(sizeof(ACPI_ADR_DEVICE_PATH) == 8);
static_assert(sizeof(ACPI_NVDIMM_DEVICE_PATH) == 8);
static_assert(EISA_PNP_ID(0x0A03) == 0x0A0341D0);

static_assert(sizeof(ATAPI_DEVICE_PATH) == 8 && OFFSET_OF(ATAPI_DEVICE_PATH, Lun) == 6);
static_assert(sizeof(SCSI_DEVICE_PATH) == 8);
static_assert(sizeof(FIBRECHANNEL_DEVICE_PATH) == 24 && OFFSET_OF(FIBRECHANNEL_DEVICE_PATH, Lun) == 16);
static_assert(sizeof(F1394_DEVICE_PATH) == 16 && OFFSET_OF(F1394_DEVICE_PATH, Guid) == 8);
static_assert(sizeof(USB_DEVICE_PATH) == 6 && OFFSET_OF(USB_DEVICE_PATH, InterfaceNumber) == 5);
static_assert(sizeof(I2O_DEVICE_PATH) == 8);
static_assert(sizeof(INFINIBAND_DEVICE_PATH) == 48 && OFFSET_OF(INFINIBAND_DEVICE_PATH, DeviceId) == 40);
static_assert(sizeof(MAC_ADDR_DEVICE_PATH) == 37 && OFFSET_OF(MAC_ADDR_DEVICE_PATH, IfType) == 36);
static_assert(sizeof(IPv4_DEVICE_PATH) == 27);
static_assert(OFFSET_OF(IPv4_DEVICE_PATH, RemoteIpAddress) == 8 && OFFSET_OF(IPv4_DEVICE_PATH, LocalPort) == 12);
static_assert(OFFSET_OF(IPv4_DEVICE_PATH, Protocol) == 16 && OFFSET_OF(IPv4_DEVICE_PATH, StaticIpAddress) == 18);
static_assert(OFFSET_OF(IPv4_DEVICE_PATH, GatewayIpAddress) == 19 && OFFSET_OF(IPv4_DEVICE_PATH, SubnetMask) == 23);
static_assert(sizeof(IPv6_DEVICE_PATH) == 60);
static_assert(OFFSET_OF(IPv6_DEVICE_PATH, RemoteIpAddress) == 20 && OFFSET_OF(IPv6_DEVICE_PATH, LocalPort) == 36);
static_assert(OFFSET_OF(IPv6_DEVICE_PATH, IpAddressOrigin) == 42 && OFFSET_OF(IPv6_DEVICE_PATH, PrefixLength) == 43);
static_assert(OFFSET_OF(IPv6_DEVICE_PATH, GatewayIpAddress) == 44);
static_assert(sizeof(UART_DEVICE_PATH) == 19 && OFFSET_OF(UART_DEVICE_PATH, BaudRate) == 8);
static_assert(sizeof(USB_CLASS_DEVICE_PATH) == 11 && OFFSET_OF(USB_CLASS_DEVICE_PATH, DeviceClass) == 8);
static_assert(sizeof(USB_WWID_DEVICE_PATH) == 10 && OFFSET_OF(USB_WWID_DEVICE_PATH, ProductId) == 8);
static_assert(sizeof(DEVICE_LOGICAL_UNIT_DEVICE_PATH) == 5);
static_assert(sizeof(SATA_DEVICE_PATH) == 10 && OFFSET_OF(SATA_DEVICE_PATH, Lun) == 8);
static_assert(sizeof(ISCSI_DEVICE_PATH) == 18 && OFFSET_OF(ISCSI_DEVICE_PATH, TargetPortalGroupTag) == 16);
static_assert(sizeof(VLAN_DEVICE_PATH) == 6);
static_assert(sizeof(FIBRECHANNELEX_DEVICE_PATH) == 24);
static_assert(sizeof(SASEX_DEVICE_PATH) == 24);
static_assert(sizeof(NVME_NAMESPACE_DEVICE_PATH) == 16 && OFFSET_OF(NVME_NAMESPACE_DEVICE_PATH, NamespaceUuid) == 8);
static_assert(sizeof(UFS_DEVICE_PATH) == 6);
static_assert(sizeof(SD_DEVICE_PATH) == 5 && sizeof(EMMC_DEVICE_PATH) == 5);

static_assert(sizeof(HARDDRIVE_DEVICE_PATH) == 42);
static_assert(OFFSET_OF(HARDDRIVE_DEVICE_PATH, PartitionNumber) == 4);
static_assert(OFFSET_OF(HARDDRIVE_DEVICE_PATH, PartitionStart) == 8);
static_assert(OFFSET_OF(HARDDRIVE_DEVICE_PATH, PartitionSize) == 16);
static_assert(OFFSET_OF(HARDDRIVE_DEVICE_PATH, Signature) == 24);
static_assert(OFFSET_OF(HARDDRIVE_DEVICE_PATH, MBRType) == 40);
static_assert(OFFSET_OF(HARDDRIVE_DEVICE_PATH, SignatureType) == 41);
static_assert(sizeof(CDROM_DEVICE_PATH) == 24 && OFFSET_OF(CDROM_DEVICE_PATH, PartitionSize) == 16);
static_assert(SIZE_OF_FILEPATH_DEVICE_PATH == 4);
static_assert(sizeof(MEDIA_PROTOCOL_DEVICE_PATH) == 20);
static_assert(sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) == 20 &&
              OFFSET_OF(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH, FvFileName) == 4);
static_assert(sizeof(MEDIA_FW_VOL_DEVICE_PATH) == 20);
static_assert(sizeof(MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH) == 24);
static_assert(sizeof(MEDIA_RAM_DISK_DEVICE_PATH) == 38 && OFFSET_OF(MEDIA_RAM_DISK_DEVICE_PATH, Instance) == 36);

static_assert(OFFSET_OF(BBS_BBS_DEVICE_PATH, DeviceType) == 4);
static_assert(OFFSET_OF(BBS_BBS_DEVICE_PATH, StatusFlag) == 6);
static_assert(OFFSET_OF(BBS_BBS_DEVICE_PATH, String) == 8);
