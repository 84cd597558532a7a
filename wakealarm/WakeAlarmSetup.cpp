// WakeAlarmSetup: the "RTC Wake Up" setup page. The driver only keeps the user's choice in the variable
// "WakeAlarmSetup"; the platform component that arms the RTC alarm before S5 reads it.
#include "wakealarm/WakeAlarmSetupConfig.h"
#include "WakeAlarmSetupHii.h"

#include "common/SetupPage.h"

#include <Library/UefiDriverEntryPoint.h>

EFI_STATUS EFIAPI PageCallback(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, IN EFI_BROWSER_ACTION Action,
                               IN EFI_QUESTION_ID QuestionId, IN UINT8 Type, IN OUT EFI_IFR_TYPE_VALUE *Value,
                               OUT EFI_BROWSER_ACTION_REQUEST *ActionRequest);

constexpr SETUP_PAGE_CONSTANTS mSetupPageConstants = {
    WAKE_ALARM_SETUP_VARIABLE_NAME,
    WAKE_ALARM_SETUP_GUID,
    WAKE_ALARM_SETUP_GUID,
    sizeof(WAKE_ALARM_SETUP_CONFIG),
    WAKE_ALARM_FORM_ID,
    WAKE_ALARM_VARSTORE_ID,
    WakeAlarmSetupBin,
    WakeAlarmSetupStrings,
    PageCallback,
    NULL,
    NULL,
};

// The page is installed at once. A failed installation becomes this entry's status, after which the firmware may
// unload the image: whatever the installation had put in place is removed first, so that no protocol interface or
// package list refers to this image. Should the removal itself fail, the image stays resident instead (success),
// because an interface pointing into unloaded code is worse than a page that did not load its settings.
EFI_STATUS EFIAPI WakeAlarmSetupEntryPoint(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
  (VOID) ImageHandle;
  (VOID) SystemTable;
  EFI_GUID FormSetGuid = WAKE_ALARM_SETUP_GUID;
  SetupPagePrivate *Attempt = NULL;
  EFI_STATUS Status = InstallSetupPage(&FormSetGuid, &Attempt);
  if (EFI_ERROR(Status) && Attempt != NULL && EFI_ERROR(RemoveSetupPage(Attempt))) {
    return EFI_SUCCESS;
  }
  return Status;
}

EFI_STATUS EFIAPI ProcessModuleEntryPointList(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
  return WakeAlarmSetupEntryPoint(ImageHandle, SystemTable);
}
