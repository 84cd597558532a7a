// Firmware file system: FFS file headers and section headers (PI specification, volume 3, sections 2.2 and
// 3.2). Files start 8-byte aligned inside a volume, sections 4-byte aligned inside a file. Sizes are 24-bit
// little-endian fields; a large file (FFS_ATTRIB_LARGE_FILE) or a section whose 24-bit size is 0xFFFFFF carries
// the real size in the extended header.
#pragma once
#include <uefi/UefiBaseType.h>

#pragma pack(push, 1)

// ---- Files ----------------------------------------------------------------------------------------------------

typedef union {
  struct {
    UINT8 Header;  // makes the header's bytes (State and File excluded) sum to 0
    UINT8 File;    // sum of the data, or FFS_FIXED_CHECKSUM without FFS_ATTRIB_CHECKSUM
  } Checksum;
  UINT16 Checksum16;
} EFI_FFS_INTEGRITY_CHECK;

#define FFS_FIXED_CHECKSUM 0xAA

typedef UINT8 EFI_FV_FILETYPE;
typedef UINT8 EFI_FFS_FILE_ATTRIBUTES;
typedef UINT8 EFI_FFS_FILE_STATE;

#define EFI_FV_FILETYPE_ALL 0x00
#define EFI_FV_FILETYPE_RAW 0x01
#define EFI_FV_FILETYPE_FREEFORM 0x02
#define EFI_FV_FILETYPE_SECURITY_CORE 0x03
#define EFI_FV_FILETYPE_PEI_CORE 0x04
#define EFI_FV_FILETYPE_DXE_CORE 0x05
#define EFI_FV_FILETYPE_PEIM 0x06
#define EFI_FV_FILETYPE_DRIVER 0x07
#define EFI_FV_FILETYPE_COMBINED_PEIM_DRIVER 0x08
#define EFI_FV_FILETYPE_APPLICATION 0x09
#define EFI_FV_FILETYPE_MM 0x0A
#define EFI_FV_FILETYPE_SMM EFI_FV_FILETYPE_MM
#define EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE 0x0B
#define EFI_FV_FILETYPE_COMBINED_MM_DXE 0x0C
#define EFI_FV_FILETYPE_COMBINED_SMM_DXE EFI_FV_FILETYPE_COMBINED_MM_DXE
#define EFI_FV_FILETYPE_MM_CORE 0x0D
#define EFI_FV_FILETYPE_SMM_CORE EFI_FV_FILETYPE_MM_CORE
#define EFI_FV_FILETYPE_MM_STANDALONE 0x0E
#define EFI_FV_FILETYPE_MM_CORE_STANDALONE 0x0F
#define EFI_FV_FILETYPE_OEM_MIN 0xC0
#define EFI_FV_FILETYPE_OEM_MAX 0xDF
#define EFI_FV_FILETYPE_DEBUG_MIN 0xE0
#define EFI_FV_FILETYPE_DEBUG_MAX 0xEF
#define EFI_FV_FILETYPE_FFS_MIN 0xF0
#define EFI_FV_FILETYPE_FFS_MAX 0xFF
#define EFI_FV_FILETYPE_FFS_PAD 0xF0

#define FFS_ATTRIB_LARGE_FILE 0x01
#define FFS_ATTRIB_DATA_ALIGNMENT_2 0x02
#define FFS_ATTRIB_FIXED 0x04
#define FFS_ATTRIB_DATA_ALIGNMENT 0x38
#define FFS_ATTRIB_CHECKSUM 0x40

// State bits, set in this order over a file's life (inverted on volumes with EFI_FVB2_ERASE_POLARITY).
#define EFI_FILE_HEADER_CONSTRUCTION 0x01
#define EFI_FILE_HEADER_VALID 0x02
#define EFI_FILE_DATA_VALID 0x04
#define EFI_FILE_MARKED_FOR_UPDATE 0x08
#define EFI_FILE_DELETED 0x10
#define EFI_FILE_HEADER_INVALID 0x20
#define EFI_FILE_ALL_STATE_BITS (EFI_FILE_HEADER_CONSTRUCTION | EFI_FILE_HEADER_VALID | EFI_FILE_DATA_VALID | \
                                 EFI_FILE_MARKED_FOR_UPDATE | EFI_FILE_DELETED | EFI_FILE_HEADER_INVALID)

// Largest file size the 24-bit Size field can hold.
#define MAX_FFS_SIZE 0x1000000

typedef struct {
  EFI_GUID Name;
  EFI_FFS_INTEGRITY_CHECK IntegrityCheck;
  EFI_FV_FILETYPE Type;
  EFI_FFS_FILE_ATTRIBUTES Attributes;
  UINT8 Size[3];  // whole file including this header; 0 for a large file
  EFI_FFS_FILE_STATE State;
} EFI_FFS_FILE_HEADER;

// Header of a large file (FFS_ATTRIB_LARGE_FILE set): the size is in ExtendedSize, of which firmware uses the
// low 32 bits.
typedef struct {
  EFI_GUID Name;
  EFI_FFS_INTEGRITY_CHECK IntegrityCheck;
  EFI_FV_FILETYPE Type;
  EFI_FFS_FILE_ATTRIBUTES Attributes;
  UINT8 Size[3];
  EFI_FFS_FILE_STATE State;
  UINT64 ExtendedSize;
} EFI_FFS_FILE_HEADER2;

// ---- Sections -------------------------------------------------------------------------------------------------

typedef UINT8 EFI_SECTION_TYPE;

#define EFI_SECTION_ALL 0x00
#define EFI_SECTION_COMPRESSION 0x01
#define EFI_SECTION_GUID_DEFINED 0x02
#define EFI_SECTION_DISPOSABLE 0x03
#define EFI_SECTION_PE32 0x10
#define EFI_SECTION_PIC 0x11
#define EFI_SECTION_TE 0x12
#define EFI_SECTION_DXE_DEPEX 0x13
#define EFI_SECTION_VERSION 0x14
#define EFI_SECTION_USER_INTERFACE 0x15
#define EFI_SECTION_COMPATIBILITY16 0x16
#define EFI_SECTION_FIRMWARE_VOLUME_IMAGE 0x17
#define EFI_SECTION_FREEFORM_SUBTYPE_GUID 0x18
#define EFI_SECTION_RAW 0x19
#define EFI_SECTION_PEI_DEPEX 0x1B
#define EFI_SECTION_MM_DEPEX 0x1C
#define EFI_SECTION_SMM_DEPEX EFI_SECTION_MM_DEPEX

typedef struct {
  UINT8 Size[3];  // whole section including this header; 0xFFFFFF: the size is in ExtendedSize
  EFI_SECTION_TYPE Type;
} EFI_COMMON_SECTION_HEADER;

typedef struct {
  UINT8 Size[3];
  EFI_SECTION_TYPE Type;
  UINT32 ExtendedSize;
} EFI_COMMON_SECTION_HEADER2;

// Leaf sections are the common header followed by their data.
typedef EFI_COMMON_SECTION_HEADER EFI_PE32_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_PIC_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_TE_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_DXE_DEPEX_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_PEI_DEPEX_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_SMM_DEPEX_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_COMPATIBILITY16_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_FIRMWARE_VOLUME_IMAGE_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_RAW_SECTION;
typedef EFI_COMMON_SECTION_HEADER EFI_DISPOSABLE_SECTION;
typedef EFI_COMMON_SECTION_HEADER2 EFI_PE32_SECTION2;
typedef EFI_COMMON_SECTION_HEADER2 EFI_FIRMWARE_VOLUME_IMAGE_SECTION2;
typedef EFI_COMMON_SECTION_HEADER2 EFI_RAW_SECTION2;

// Compression section: the header, then the compressed stream, which unpacks to a sequence of sections.
#define EFI_NOT_COMPRESSED 0x00
#define EFI_STANDARD_COMPRESSION 0x01

typedef struct {
  EFI_COMMON_SECTION_HEADER CommonHeader;
  UINT32 UncompressedLength;
  UINT8 CompressionType;
} EFI_COMPRESSION_SECTION;

typedef struct {
  EFI_COMMON_SECTION_HEADER2 CommonHeader;
  UINT32 UncompressedLength;
  UINT8 CompressionType;
} EFI_COMPRESSION_SECTION2;

// GUID-defined section: SectionDefinitionGuid names the encapsulation (e.g. LZMA); the encapsulated data starts
// DataOffset bytes from the start of the section.
#define EFI_GUIDED_SECTION_PROCESSING_REQUIRED 0x01
#define EFI_GUIDED_SECTION_AUTH_STATUS_VALID 0x02

typedef struct {
  EFI_COMMON_SECTION_HEADER CommonHeader;
  EFI_GUID SectionDefinitionGuid;
  UINT16 DataOffset;
  UINT16 Attributes;
} EFI_GUID_DEFINED_SECTION;

typedef struct {
  EFI_COMMON_SECTION_HEADER2 CommonHeader;
  EFI_GUID SectionDefinitionGuid;
  UINT16 DataOffset;
  UINT16 Attributes;
} EFI_GUID_DEFINED_SECTION2;

typedef struct {
  EFI_COMMON_SECTION_HEADER CommonHeader;
  EFI_GUID SubTypeGuid;
} EFI_FREEFORM_SUBTYPE_GUID_SECTION;

typedef struct {
  EFI_COMMON_SECTION_HEADER CommonHeader;
  CHAR16 FileNameString[1];  // NUL-terminated
} EFI_USER_INTERFACE_SECTION;

typedef struct {
  EFI_COMMON_SECTION_HEADER CommonHeader;
  UINT16 BuildNumber;
  CHAR16 VersionString[1];  // NUL-terminated
} EFI_VERSION_SECTION;

#pragma pack(pop)

static_assert(sizeof(EFI_FFS_INTEGRITY_CHECK) == 2);
static_assert(sizeof(EFI_FFS_FILE_HEADER) == 24);
static_assert(OFFSET_OF(EFI_FFS_FILE_HEADER, IntegrityCheck) == 16);
static_assert(OFFSET_OF(EFI_FFS_FILE_HEADER, Type) == 18);
static_assert(OFFSET_OF(EFI_FFS_FILE_HEADER, Attributes) == 19);
static_assert(OFFSET_OF(EFI_FFS_FILE_HEADER, Size) == 20);
static_assert(OFFSET_OF(EFI_FFS_FILE_HEADER, State) == 23);
static_assert(sizeof(EFI_FFS_FILE_HEADER2) == 32);
static_assert(OFFSET_OF(EFI_FFS_FILE_HEADER2, ExtendedSize) == 24);

static_assert(sizeof(EFI_COMMON_SECTION_HEADER) == 4);
static_assert(OFFSET_OF(EFI_COMMON_SECTION_HEADER, Type) == 3);
static_assert(sizeof(EFI_COMMON_SECTION_HEADER2) == 8);
static_assert(sizeof(EFI_COMPRESSION_SECTION) == 9);
static_assert(OFFSET_OF(EFI_COMPRESSION_SECTION, UncompressedLength) == 4);
static_assert(OFFSET_OF(EFI_COMPRESSION_SECTION, CompressionType) == 8);
static_assert(sizeof(EFI_COMPRESSION_SECTION2) == 13);
static_assert(sizeof(EFI_GUID_DEFINED_SECTION) == 24);
static_assert(OFFSET_OF(EFI_GUID_DEFINED_SECTION, SectionDefinitionGuid) == 4);
static_assert(OFFSET_OF(EFI_GUID_DEFINED_SECTION, DataOffset) == 20);
static_assert(OFFSET_OF(EFI_GUID_DEFINED_SECTION, Attributes) == 22);
static_assert(sizeof(EFI_GUID_DEFINED_SECTION2) == 28);
static_assert(sizeof(EFI_FREEFORM_SUBTYPE_GUID_SECTION) == 20);
static_assert(OFFSET_OF(EFI_USER_INTERFACE_SECTION, FileNameString) == 4);
static_assert(OFFSET_OF(EFI_VERSION_SECTION, VersionString) == 6);

// ---- Size fields --------------------------------------------------------------------------------------------
// EDK II's accessor macros, reading the 24-bit fields byte by byte. They take a pointer to the header.

#define FFS_UINT24(Size) ((UINT32)(Size)[0] | ((UINT32)(Size)[1] << 8) | ((UINT32)(Size)[2] << 16))

#define IS_FFS_FILE2(FfsFileHeaderPtr) \
  ((((const EFI_FFS_FILE_HEADER *)(FfsFileHeaderPtr))->Attributes & FFS_ATTRIB_LARGE_FILE) == FFS_ATTRIB_LARGE_FILE)
#define FFS_FILE_SIZE(FfsFileHeaderPtr) FFS_UINT24(((const EFI_FFS_FILE_HEADER *)(FfsFileHeaderPtr))->Size)
#define FFS_FILE2_SIZE(FfsFileHeaderPtr) \
  ((UINT32)((const EFI_FFS_FILE_HEADER2 *)(FfsFileHeaderPtr))->ExtendedSize)

#define IS_SECTION2(SectionHeaderPtr) (SECTION_SIZE(SectionHeaderPtr) == 0x00FFFFFF)
#define SECTION_SIZE(SectionHeaderPtr) FFS_UINT24(((const EFI_COMMON_SECTION_HEADER *)(SectionHeaderPtr))->Size)
#define SECTION2_SIZE(SectionHeaderPtr) (((const EFI_COMMON_SECTION_HEADER2 *)(SectionHeaderPtr))->ExtendedSize)
