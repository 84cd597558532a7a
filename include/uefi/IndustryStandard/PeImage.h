// PE32+ image headers as UEFI images use them (Microsoft PE/COFF specification; UEFI specification, section
// 2.1.1): the DOS stub header with e_lfanew, the "PE\0\0" signature, the COFF file header, the 64-bit optional
// header with its data directories, section headers and base relocation blocks.
#pragma once
#include <uefi/UefiBaseType.h>

#define EFI_IMAGE_DOS_SIGNATURE SIGNATURE_16('M', 'Z')
#define EFI_IMAGE_NT_SIGNATURE SIGNATURE_32('P', 'E', 0, 0)

#define IMAGE_FILE_MACHINE_I386 0x014c
#define IMAGE_FILE_MACHINE_X64 0x8664
#define IMAGE_FILE_MACHINE_ARM64 0xAA64

#define EFI_IMAGE_NT_OPTIONAL_HDR32_MAGIC 0x10b
#define EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC 0x20b

#define EFI_IMAGE_SUBSYSTEM_EFI_APPLICATION 10
#define EFI_IMAGE_SUBSYSTEM_EFI_BOOT_SERVICE_DRIVER 11
#define EFI_IMAGE_SUBSYSTEM_EFI_RUNTIME_DRIVER 12

// COFF file header Characteristics.
#define EFI_IMAGE_FILE_RELOCS_STRIPPED 0x0001
#define EFI_IMAGE_FILE_EXECUTABLE_IMAGE 0x0002
#define EFI_IMAGE_FILE_LARGE_ADDRESS_AWARE 0x0020
#define EFI_IMAGE_FILE_DLL 0x2000

// Optional header DllCharacteristics.
#define EFI_IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA 0x0020
#define EFI_IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE 0x0040
#define EFI_IMAGE_DLLCHARACTERISTICS_NX_COMPAT 0x0100

// Data directory indices.
#define EFI_IMAGE_DIRECTORY_ENTRY_EXPORT 0
#define EFI_IMAGE_DIRECTORY_ENTRY_IMPORT 1
#define EFI_IMAGE_DIRECTORY_ENTRY_RESOURCE 2
#define EFI_IMAGE_DIRECTORY_ENTRY_EXCEPTION 3
#define EFI_IMAGE_DIRECTORY_ENTRY_SECURITY 4
#define EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC 5
#define EFI_IMAGE_DIRECTORY_ENTRY_DEBUG 6
#define EFI_IMAGE_DIRECTORY_ENTRY_COPYRIGHT 7
#define EFI_IMAGE_DIRECTORY_ENTRY_GLOBALPTR 8
#define EFI_IMAGE_DIRECTORY_ENTRY_TLS 9
#define EFI_IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG 10
#define EFI_IMAGE_NUMBER_OF_DIRECTORY_ENTRIES 16

// Section Characteristics.
#define EFI_IMAGE_SCN_CNT_CODE 0x00000020
#define EFI_IMAGE_SCN_CNT_INITIALIZED_DATA 0x00000040
#define EFI_IMAGE_SCN_CNT_UNINITIALIZED_DATA 0x00000080
#define EFI_IMAGE_SCN_MEM_DISCARDABLE 0x02000000
#define EFI_IMAGE_SCN_MEM_EXECUTE 0x20000000
#define EFI_IMAGE_SCN_MEM_READ 0x40000000
#define EFI_IMAGE_SCN_MEM_WRITE 0x80000000

#define EFI_IMAGE_SIZEOF_SHORT_NAME 8

// Base relocation entry types (the high 4 bits of each UINT16 entry; the low 12 bits are the page offset).
#define EFI_IMAGE_REL_BASED_ABSOLUTE 0  // padding, no fix-up
#define EFI_IMAGE_REL_BASED_HIGHLOW 3
#define EFI_IMAGE_REL_BASED_DIR64 10

typedef struct {
  UINT16 e_magic;  // EFI_IMAGE_DOS_SIGNATURE
  UINT16 e_cblp;
  UINT16 e_cp;
  UINT16 e_crlc;
  UINT16 e_cparhdr;
  UINT16 e_minalloc;
  UINT16 e_maxalloc;
  UINT16 e_ss;
  UINT16 e_sp;
  UINT16 e_csum;
  UINT16 e_ip;
  UINT16 e_cs;
  UINT16 e_lfarlc;
  UINT16 e_ovno;
  UINT16 e_res[4];
  UINT16 e_oemid;
  UINT16 e_oeminfo;
  UINT16 e_res2[10];
  UINT32 e_lfanew;  // file offset of the PE signature
} EFI_IMAGE_DOS_HEADER;

typedef struct {
  UINT16 Machine;
  UINT16 NumberOfSections;
  UINT32 TimeDateStamp;
  UINT32 PointerToSymbolTable;
  UINT32 NumberOfSymbols;
  UINT16 SizeOfOptionalHeader;
  UINT16 Characteristics;
} EFI_IMAGE_FILE_HEADER;

typedef struct {
  UINT32 VirtualAddress;
  UINT32 Size;
} EFI_IMAGE_DATA_DIRECTORY;

typedef struct {
  UINT16 Magic;  // EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC
  UINT8 MajorLinkerVersion;
  UINT8 MinorLinkerVersion;
  UINT32 SizeOfCode;
  UINT32 SizeOfInitializedData;
  UINT32 SizeOfUninitializedData;
  UINT32 AddressOfEntryPoint;
  UINT32 BaseOfCode;
  UINT64 ImageBase;
  UINT32 SectionAlignment;
  UINT32 FileAlignment;
  UINT16 MajorOperatingSystemVersion;
  UINT16 MinorOperatingSystemVersion;
  UINT16 MajorImageVersion;
  UINT16 MinorImageVersion;
  UINT16 MajorSubsystemVersion;
  UINT16 MinorSubsystemVersion;
  UINT32 Win32VersionValue;
  UINT32 SizeOfImage;
  UINT32 SizeOfHeaders;
  UINT32 CheckSum;
  UINT16 Subsystem;
  UINT16 DllCharacteristics;
  UINT64 SizeOfStackReserve;
  UINT64 SizeOfStackCommit;
  UINT64 SizeOfHeapReserve;
  UINT64 SizeOfHeapCommit;
  UINT32 LoaderFlags;
  UINT32 NumberOfRvaAndSizes;  // valid entries of DataDirectory
  EFI_IMAGE_DATA_DIRECTORY DataDirectory[EFI_IMAGE_NUMBER_OF_DIRECTORY_ENTRIES];
} EFI_IMAGE_OPTIONAL_HEADER64;

typedef struct {
  UINT32 Signature;  // EFI_IMAGE_NT_SIGNATURE
  EFI_IMAGE_FILE_HEADER FileHeader;
  EFI_IMAGE_OPTIONAL_HEADER64 OptionalHeader;
} EFI_IMAGE_NT_HEADERS64;

typedef struct {
  UINT8 Name[EFI_IMAGE_SIZEOF_SHORT_NAME];  // NUL-padded, not terminated when all 8 bytes are used
  union {
    UINT32 PhysicalAddress;
    UINT32 VirtualSize;
  } Misc;
  UINT32 VirtualAddress;
  UINT32 SizeOfRawData;
  UINT32 PointerToRawData;
  UINT32 PointerToRelocations;
  UINT32 PointerToLinenumbers;
  UINT16 NumberOfRelocations;
  UINT16 NumberOfLinenumbers;
  UINT32 Characteristics;
} EFI_IMAGE_SECTION_HEADER;

// A base relocation block: the page RVA and the block size including this header, then UINT16 entries.
typedef struct {
  UINT32 VirtualAddress;
  UINT32 SizeOfBlock;
} EFI_IMAGE_BASE_RELOCATION;

static_assert(sizeof(EFI_IMAGE_DOS_HEADER) == 64 && OFFSET_OF(EFI_IMAGE_DOS_HEADER, e_lfanew) == 60);
static_assert(sizeof(EFI_IMAGE_FILE_HEADER) == 20);
static_assert(OFFSET_OF(EFI_IMAGE_FILE_HEADER, SizeOfOptionalHeader) == 16);
static_assert(OFFSET_OF(EFI_IMAGE_OPTIONAL_HEADER64, AddressOfEntryPoint) == 16);
static_assert(OFFSET_OF(EFI_IMAGE_OPTIONAL_HEADER64, ImageBase) == 24);
static_assert(OFFSET_OF(EFI_IMAGE_OPTIONAL_HEADER64, SizeOfImage) == 56);
static_assert(OFFSET_OF(EFI_IMAGE_OPTIONAL_HEADER64, Subsystem) == 68);
static_assert(OFFSET_OF(EFI_IMAGE_OPTIONAL_HEADER64, NumberOfRvaAndSizes) == 108);
static_assert(OFFSET_OF(EFI_IMAGE_OPTIONAL_HEADER64, DataDirectory) == 112);
static_assert(sizeof(EFI_IMAGE_OPTIONAL_HEADER64) == 240);
static_assert(OFFSET_OF(EFI_IMAGE_NT_HEADERS64, OptionalHeader) == 24);
static_assert(sizeof(EFI_IMAGE_NT_HEADERS64) == 264);
static_assert(sizeof(EFI_IMAGE_SECTION_HEADER) == 40);
static_assert(OFFSET_OF(EFI_IMAGE_SECTION_HEADER, VirtualAddress) == 12);
static_assert(OFFSET_OF(EFI_IMAGE_SECTION_HEADER, PointerToRawData) == 20);
static_assert(OFFSET_OF(EFI_IMAGE_SECTION_HEADER, Characteristics) == 36);
static_assert(sizeof(EFI_IMAGE_BASE_RELOCATION) == 8);
