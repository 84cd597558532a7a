// HobLib for DXE drivers: the HOB list that the PEI phase handed over, found in the system table's configuration
// table under gEfiHobListGuid by the library constructor (MdePkg/Include/Library/HobLib.h).
//
// The walkers stop at the end-of-list HOB and also at a HOB whose length is smaller than a HOB header, so that
// a damaged list ends the walk instead of looping.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Pi/PiHob.h>

#define GET_HOB_TYPE(HobStart) (((const EFI_HOB_GENERIC_HEADER *)(HobStart))->HobType)
#define GET_HOB_LENGTH(HobStart) (((const EFI_HOB_GENERIC_HEADER *)(HobStart))->HobLength)
#define GET_NEXT_HOB(HobStart) ((VOID *)((UINT8 *)(HobStart) + GET_HOB_LENGTH(HobStart)))
#define END_OF_HOB_LIST(HobStart) (GET_HOB_TYPE(HobStart) == (UINT16)EFI_HOB_TYPE_END_OF_HOB_LIST)
#define GET_GUID_HOB_DATA(GuidHob) ((VOID *)(((UINT8 *)&((GuidHob)->Name)) + sizeof(EFI_GUID)))
#define GET_GUID_HOB_DATA_SIZE(GuidHob) ((UINT16)(GET_HOB_LENGTH(GuidHob) - sizeof(EFI_HOB_GUID_TYPE)))

// Library constructor (run from ProcessLibraryConstructorList): records the HOB list. A system table without the
// HOB list leaves GetHobList() NULL; the constructor still succeeds.
EFI_STATUS HobLibConstructor(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);

VOID *GetHobList(VOID);
// The first HOB of Type at or after HobStart, or NULL.
VOID *GetNextHob(IN UINT16 Type, IN CONST VOID *HobStart);
VOID *GetFirstHob(IN UINT16 Type);
// The first GUID-extension HOB named Guid at or after HobStart, or NULL.
VOID *GetNextGuidHob(IN CONST EFI_GUID *Guid, IN CONST VOID *HobStart);
VOID *GetFirstGuidHob(IN CONST EFI_GUID *Guid);
// BootMode of the phase hand-off table (the first HOB); BOOT_WITH_FULL_CONFIGURATION when there is no HOB list
// or the list does not start with a hand-off table.
EFI_BOOT_MODE GetBootModeHob(VOID);
