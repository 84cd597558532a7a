// The vendor extensions of the GUID opcode that EDK II form browsers understand; the label is the one the
// drivers use: a marker in a form after which HiiUpdateForm inserts opcodes built at run time.
#pragma once
#include <uefi/Uefi/UefiInternalFormRepresentation.h>

#define EFI_IFR_TIANO_GUID \
  {0x0f0b1735, 0x87a0, 0x4193, {0xb2, 0x66, 0x53, 0x8c, 0x38, 0xaf, 0x48, 0xce}}

inline EFI_GUID gEfiIfrTianoGuid = EFI_IFR_TIANO_GUID;

#define EFI_IFR_EXTEND_OP_LABEL 0x0
#define EFI_IFR_EXTEND_OP_BANNER 0x1
#define EFI_IFR_EXTEND_OP_TIMEOUT 0x2
#define EFI_IFR_EXTEND_OP_CLASS 0x3
#define EFI_IFR_EXTEND_OP_SUBCLASS 0x4

#pragma pack(push, 1)

// A label: GUID opcode with the Tiano GUID, ExtendOpCode EFI_IFR_EXTEND_OP_LABEL and the label number.
typedef struct {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  UINT8 ExtendOpCode;
  UINT16 Number;
} EFI_IFR_GUID_LABEL;

#pragma pack(pop)

static_assert(sizeof(EFI_IFR_GUID_LABEL) == 21);
static_assert(OFFSET_OF(EFI_IFR_GUID_LABEL, ExtendOpCode) == 18);
static_assert(OFFSET_OF(EFI_IFR_GUID_LABEL, Number) == 19);
