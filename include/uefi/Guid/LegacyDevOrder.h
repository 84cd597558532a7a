// The "LegacyDevOrder" variable of EDK II's legacy boot manager: per BBS device type, the BBS table indices in
// boot priority order. The variable is a packed sequence of entries, each
//   BBS_TYPE BbsType; UINT16 Length; UINT16 Data[(Length / 2) - 1];
// where Length counts itself and the indices (2 * (indices + 1)).
#pragma once
#include <uefi/UefiBaseType.h>

#define EFI_LEGACY_DEV_ORDER_VARIABLE_GUID \
  {0xa56074db, 0x65fe, 0x45f7, {0xbd, 0x21, 0x2d, 0x2b, 0xdd, 0x8e, 0x96, 0x52}}
#define VAR_LEGACY_DEV_ORDER u"LegacyDevOrder"

typedef UINT8 BBS_TYPE;

#pragma pack(push, 1)
typedef struct {
  BBS_TYPE BbsType;
  UINT16 Length;
  UINT16 Data[1];
} LEGACY_DEV_ORDER_ENTRY;
#pragma pack(pop)

// Size of an entry header (type and Length), the part before the indices.
#define LEGACY_DEV_ORDER_ENTRY_HEADER_SIZE OFFSET_OF(LEGACY_DEV_ORDER_ENTRY, Data)

static_assert(OFFSET_OF(LEGACY_DEV_ORDER_ENTRY, Length) == 1);
static_assert(LEGACY_DEV_ORDER_ENTRY_HEADER_SIZE == 3);

inline EFI_GUID gEfiLegacyDevOrderVariableGuid = EFI_LEGACY_DEV_ORDER_VARIABLE_GUID;
