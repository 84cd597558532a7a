// When a page is installed and when its variable is reset: the page-install trigger and the default-settings
// reset of a boot in BOOT_WITH_DEFAULT_SETTINGS mode.
#include "common/SetupPage.h"

#include <Library/HobLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <uefi/Protocol/VariableWrite.h>

namespace {

EFI_EVENT mVariableWriteEvent = NULL;
VOID *mVariableWriteRegistration = NULL;

}  // namespace

VOID EFIAPI OnPageInstallEvent(IN EFI_EVENT Event, IN VOID *Context) {
  (VOID) Event;
  (VOID) Context;
  EFI_GUID FormSetGuid = mSetupPageConstants.FormSetGuid;
  EFI_STATUS Status = InstallSetupPage(&FormSetGuid);
  if (!EFI_ERROR(Status) && mSetupPageConstants.PageInstalled != NULL) {
    mSetupPageConstants.PageInstalled(mSetupPagePrivate);
  }
}

EFI_STATUS RegisterPageInstallNotify(OUT EFI_EVENT *Event, OUT VOID **Registration) {
  EFI_STATUS Status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, OnPageInstallEvent, NULL, Event);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  VOID *Trigger = NULL;
  if (!EFI_ERROR(gBS->LocateProtocol(&gPageInstallTriggerGuid, NULL, &Trigger))) {
    OnPageInstallEvent(*Event, NULL);
    return EFI_SUCCESS;
  }
  return gBS->RegisterProtocolNotify(&gPageInstallTriggerGuid, *Event, Registration);
}

VOID EFIAPI OnVariableWriteReady(IN EFI_EVENT Event, IN VOID *Context) {
  (VOID) Event;
  (VOID) Context;
  EFI_GUID VariableGuid = mSetupPageConstants.VariableGuid;
  gRT->SetVariable(const_cast<CHAR16 *>(mSetupPageConstants.VariableName), &VariableGuid, 0, 0, NULL);
}

EFI_STATUS ArmDefaultSettingsReset(VOID) {
  // A missing or malformed HOB list reads as a full-configuration boot: no reset is armed.
  if (GetBootModeHob() != BOOT_WITH_DEFAULT_SETTINGS) {
    return EFI_SUCCESS;
  }
  gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, OnVariableWriteReady, NULL, &mVariableWriteEvent);
  return gBS->RegisterProtocolNotify(&gEfiVariableWriteArchProtocolGuid, mVariableWriteEvent,
                                     &mVariableWriteRegistration);
}
