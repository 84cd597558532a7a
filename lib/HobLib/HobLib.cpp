// HobLib for DXE drivers: the HOB list comes from the configuration table that the DXE core publishes.
#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>
#include <Library/UefiLib.h>

namespace {

VOID *mHobList = nullptr;

// A HOB shorter than its own header cannot be stepped over; the walk treats it as the end of the list.
bool IsWalkable(const VOID *Hob) {
  return !END_OF_HOB_LIST(Hob) && GET_HOB_LENGTH(Hob) >= sizeof(EFI_HOB_GENERIC_HEADER);
}

}  // namespace

EFI_STATUS HobLibConstructor(IN EFI_HANDLE, IN EFI_SYSTEM_TABLE *SystemTable) {
  mHobList = nullptr;
  if (SystemTable == nullptr) {
    return EFI_SUCCESS;
  }
  for (UINTN Index = 0; Index < SystemTable->NumberOfTableEntries; Index++) {
    EFI_CONFIGURATION_TABLE &Entry = SystemTable->ConfigurationTable[Index];
    if (CompareGuid(&Entry.VendorGuid, &gEfiHobListGuid)) {
      mHobList = Entry.VendorTable;
      break;
    }
  }
  return EFI_SUCCESS;
}

VOID *GetHobList(VOID) { return mHobList; }

VOID *GetNextHob(IN UINT16 Type, IN CONST VOID *HobStart) {
  if (HobStart == nullptr) {
    return nullptr;
  }
  for (const VOID *Hob = HobStart; IsWalkable(Hob); Hob = GET_NEXT_HOB(Hob)) {
    if (GET_HOB_TYPE(Hob) == Type) {
      return const_cast<VOID *>(Hob);
    }
  }
  return nullptr;
}

VOID *GetFirstHob(IN UINT16 Type) { return GetNextHob(Type, GetHobList()); }

VOID *GetNextGuidHob(IN CONST EFI_GUID *Guid, IN CONST VOID *HobStart) {
  for (VOID *Hob = GetNextHob(EFI_HOB_TYPE_GUID_EXTENSION, HobStart); Hob != nullptr;
       Hob = GetNextHob(EFI_HOB_TYPE_GUID_EXTENSION, GET_NEXT_HOB(Hob))) {
    if (GET_HOB_LENGTH(Hob) >= sizeof(EFI_HOB_GUID_TYPE) &&
        CompareGuid(&static_cast<EFI_HOB_GUID_TYPE *>(Hob)->Name, Guid)) {
      return Hob;
    }
  }
  return nullptr;
}

VOID *GetFirstGuidHob(IN CONST EFI_GUID *Guid) { return GetNextGuidHob(Guid, GetHobList()); }

EFI_BOOT_MODE GetBootModeHob(VOID) {
  const VOID *Hob = GetHobList();
  if (Hob == nullptr || GET_HOB_TYPE(Hob) != EFI_HOB_TYPE_HANDOFF ||
      GET_HOB_LENGTH(Hob) < sizeof(EFI_HOB_HANDOFF_INFO_TABLE)) {
    return BOOT_WITH_FULL_CONFIGURATION;
  }
  return static_cast<const EFI_HOB_HANDOFF_INFO_TABLE *>(Hob)->BootMode;
}
