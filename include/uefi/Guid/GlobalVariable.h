// The UEFI global variable GUID (EFI_GLOBAL_VARIABLE), the names of the global variables the boot manager
// reads, and the EFI_LOAD_OPTION layout of Boot#### / Driver#### / SysPrep#### variables (UEFI specification,
// sections 3.1.3 and 3.3).
#pragma once
#include <uefi/UefiBaseType.h>

#define EFI_GLOBAL_VARIABLE {0x8be4df61, 0x93ca, 0x11d2, {0xaa, 0x0d, 0x00, 0xe0, 0x98, 0x03, 0x2b, 0x8c}}

#define EFI_BOOT_ORDER_VARIABLE_NAME u"BootOrder"
#define EFI_BOOT_NEXT_VARIABLE_NAME u"BootNext"
#define EFI_BOOT_CURRENT_VARIABLE_NAME u"BootCurrent"
#define EFI_TIME_OUT_VARIABLE_NAME u"Timeout"
#define EFI_DRIVER_ORDER_VARIABLE_NAME u"DriverOrder"
#define EFI_LANG_CODES_VARIABLE_NAME u"LangCodes"
#define EFI_LANG_VARIABLE_NAME u"Lang"
#define EFI_PLATFORM_LANG_CODES_VARIABLE_NAME u"PlatformLangCodes"
#define EFI_PLATFORM_LANG_VARIABLE_NAME u"PlatformLang"
#define EFI_CON_IN_VARIABLE_NAME u"ConIn"
#define EFI_CON_OUT_VARIABLE_NAME u"ConOut"
#define EFI_ERR_OUT_VARIABLE_NAME u"ErrOut"
#define EFI_OS_INDICATIONS_VARIABLE_NAME u"OsIndications"
#define EFI_OS_INDICATIONS_SUPPORT_VARIABLE_NAME u"OsIndicationsSupported"
#define EFI_SETUP_MODE_NAME u"SetupMode"
#define EFI_SECURE_BOOT_MODE_NAME u"SecureBoot"

// EFI_LOAD_OPTION is a variable-length record: this fixed part, then
//   CHAR16   Description[]           NUL-terminated
//   EFI_DEVICE_PATH_PROTOCOL FilePathList[]   FilePathListLength bytes
//   UINT8    OptionalData[]          the rest of the variable
// Nothing after the fixed part is aligned.
#pragma pack(push, 1)
typedef struct {
  UINT32 Attributes;
  UINT16 FilePathListLength;
} EFI_LOAD_OPTION;
#pragma pack(pop)
static_assert(sizeof(EFI_LOAD_OPTION) == 6);
static_assert(OFFSET_OF(EFI_LOAD_OPTION, FilePathListLength) == 4);

#define LOAD_OPTION_ACTIVE 0x00000001
#define LOAD_OPTION_FORCE_RECONNECT 0x00000002
#define LOAD_OPTION_HIDDEN 0x00000008
#define LOAD_OPTION_CATEGORY 0x00001F00
#define LOAD_OPTION_CATEGORY_BOOT 0x00000000
#define LOAD_OPTION_CATEGORY_APP 0x00000100

#define IS_LOAD_OPTION_TYPE(Attribute, Category) (((Attribute) & LOAD_OPTION_CATEGORY) == (Category))

inline EFI_GUID gEfiGlobalVariableGuid = EFI_GLOBAL_VARIABLE;
