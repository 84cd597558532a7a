// UefiHiiLib: the HII helpers the setup pages use, with EDK II's contracts (MdePkg/Include/Library/HiiLib.h),
// so that the same driver code runs on the host model and on EDK II firmware.
//
// Packages given to HiiAddPackages are the arrays a form/string compiler emits: a UINT32 length (the whole
// array, these 4 bytes included) followed by the package. Opcode handles collect IFR opcodes built at run time;
// HiiUpdateForm inserts them into a registered form after a label.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Uefi/UefiInternalFormRepresentation.h>
#include <uefi/Guid/MdeModuleHii.h>

// ---- Package lists and strings --------------------------------------------------------------------------------

// Builds a package list (PackageListGuid, the packages given as NULL-terminated variadic UINT32-prefixed
// arrays, an end package), registers it with the HII database for DeviceHandle and returns its handle, or
// NULL when there is no package, no memory or the database refuses it.
EFI_HII_HANDLE EFIAPI HiiAddPackages(IN CONST EFI_GUID *PackageListGuid, IN EFI_HANDLE DeviceHandle OPTIONAL,
                                     ...);

VOID EFIAPI HiiRemovePackages(IN EFI_HII_HANDLE HiiHandle);

// StringId 0 adds String as a new string in every language of SupportedLanguages (NULL: all languages of the
// package list) and returns its ID; otherwise replaces that string. Returns 0 on failure.
EFI_STRING_ID EFIAPI HiiSetString(IN EFI_HII_HANDLE HiiHandle, IN EFI_STRING_ID StringId OPTIONAL,
                                  IN CONST EFI_STRING String, IN CONST CHAR8 *SupportedLanguages OPTIONAL);

// A pool copy of the string in Language (NULL: the first language of the package list); NULL if absent.
EFI_STRING EFIAPI HiiGetString(IN EFI_HII_HANDLE HiiHandle, IN EFI_STRING_ID StringId,
                               IN CONST CHAR8 *Language OPTIONAL);

// The pool-allocated, semicolon-separated ASCII list of the package list's languages, or NULL.
CHAR8 *EFIAPI HiiGetSupportedLanguages(IN EFI_HII_HANDLE HiiHandle);

// ---- Configuration strings ------------------------------------------------------------------------------------

// "GUID=<32 hex>&NAME=<4 hex per CHAR16>&PATH=<2 hex per device path byte>" in lower case, pool-allocated.
// Guid/Name NULL leave their values empty; DriverHandle NULL gives an empty PATH; a DriverHandle without a
// device path gives NULL.
EFI_STRING EFIAPI HiiConstructConfigHdr(IN CONST EFI_GUID *Guid OPTIONAL, IN CONST CHAR16 *Name OPTIONAL,
                                        IN EFI_HANDLE DriverHandle);

// TRUE when ConfigHdr's GUID= and NAME= values are those of Guid and Name (each NULL matches anything);
// PATH= is not compared.
BOOLEAN EFIAPI HiiIsConfigHdrMatch(IN CONST EFI_STRING ConfigHdr, IN CONST EFI_GUID *Guid OPTIONAL,
                                   IN CONST CHAR16 *Name OPTIONAL);

// Extracts the settings of Request (NULL: all settings of the platform) with their alternative configurations
// through the config routing, and routes the configuration of default store DefaultId back to its owner.
BOOLEAN EFIAPI HiiSetToDefaults(IN CONST EFI_STRING Request OPTIONAL, IN UINT16 DefaultId);

// Extracts the current settings of Request and checks them against the owner's form package: one-of values
// must be one of the options, numeric values within their range.
BOOLEAN EFIAPI HiiValidateSettings(IN CONST EFI_STRING Request OPTIONAL);

// Reads / writes the form browser's uncommitted copy of a varstore's bytes (EFI_FORM_BROWSER2_PROTOCOL.
// BrowserCallback); FALSE when no browser holds the varstore. RequestElement NULL writes bytes 0..BufferSize-1.
BOOLEAN EFIAPI HiiGetBrowserData(IN CONST EFI_GUID *VariableGuid OPTIONAL, IN CONST CHAR16 *VariableName OPTIONAL,
                                 IN UINTN BufferSize, OUT UINT8 *Buffer);
BOOLEAN EFIAPI HiiSetBrowserData(IN CONST EFI_GUID *VariableGuid OPTIONAL, IN CONST CHAR16 *VariableName OPTIONAL,
                                 IN UINTN BufferSize, IN CONST UINT8 *Buffer,
                                 IN CONST CHAR16 *RequestElement OPTIONAL);

// ---- Opcode builders ------------------------------------------------------------------------------------------
// Each builder appends to the handle and returns the new opcode's address inside the handle's buffer (valid
// until the next append), or NULL when the buffer cannot grow.

VOID *EFIAPI HiiAllocateOpCodeHandle(VOID);
VOID EFIAPI HiiFreeOpCodeHandle(VOID *OpCodeHandle);

UINT8 *EFIAPI HiiCreateRawOpCodes(IN VOID *OpCodeHandle, IN UINT8 *RawBuffer, IN UINTN RawBufferSize);
UINT8 *EFIAPI HiiCreateEndOpCode(IN VOID *OpCodeHandle);

// A GUID opcode of OpCodeSize bytes; its bytes after the GUID come from GuidOpCode when given (else zero).
UINT8 *EFIAPI HiiCreateGuidOpCode(IN VOID *OpCodeHandle, IN CONST EFI_GUID *Guid, IN CONST VOID *GuidOpCode OPTIONAL,
                                  IN UINTN OpCodeSize);

UINT8 *EFIAPI HiiCreateOneOfOptionOpCode(IN VOID *OpCodeHandle, IN UINT16 StringId, IN UINT8 Flags, IN UINT8 Type,
                                         IN UINT64 Value);
UINT8 *EFIAPI HiiCreateDefaultOpCode(IN VOID *OpCodeHandle, IN UINT16 DefaultId, IN UINT8 Type, IN UINT64 Value);

UINT8 *EFIAPI HiiCreateSubTitleOpCode(IN VOID *OpCodeHandle, IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help,
                                      IN UINT8 Flags, IN UINT8 Scope);
UINT8 *EFIAPI HiiCreateTextOpCode(IN VOID *OpCodeHandle, IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help,
                                  IN EFI_STRING_ID TextTwo);

// One-of / numeric: the question opcode (scope open), the options (one-of), the defaults, then an END opcode.
UINT8 *EFIAPI HiiCreateOneOfOpCode(IN VOID *OpCodeHandle, IN EFI_QUESTION_ID QuestionId,
                                   IN EFI_VARSTORE_ID VarStoreId, IN UINT16 VarOffset, IN EFI_STRING_ID Prompt,
                                   IN EFI_STRING_ID Help, IN UINT8 QuestionFlags, IN UINT8 OneOfFlags,
                                   IN VOID *OptionsOpCodeHandle, IN VOID *DefaultsOpCodeHandle OPTIONAL);
UINT8 *EFIAPI HiiCreateNumericOpCode(IN VOID *OpCodeHandle, IN EFI_QUESTION_ID QuestionId,
                                     IN EFI_VARSTORE_ID VarStoreId, IN UINT16 VarOffset, IN EFI_STRING_ID Prompt,
                                     IN EFI_STRING_ID Help, IN UINT8 QuestionFlags, IN UINT8 NumericFlags,
                                     IN UINT64 Minimum, IN UINT64 Maximum, IN UINT64 Step,
                                     IN VOID *DefaultsOpCodeHandle OPTIONAL);

// Inserts the opcodes of StartOpCodeHandle after its first opcode (a label that must exist in form FormId of
// FormSetGuid, NULL: any form set) into the registered package list; with EndOpCodeHandle, the opcodes between
// that label and the end label (first opcode of EndOpCodeHandle) are replaced.
EFI_STATUS EFIAPI HiiUpdateForm(IN EFI_HII_HANDLE HiiHandle, IN EFI_GUID *FormSetGuid OPTIONAL,
                                IN EFI_FORM_ID FormId, IN VOID *StartOpCodeHandle,
                                IN VOID *EndOpCodeHandle OPTIONAL);
