// The page the settings-exchange fuzz target installs: the setup page framework's test form (one buffer varstore
// of 4 bytes: a one-of, a byte and a 16-bit numeric, each with a standard default), with a Callback that only
// checks its arguments.
#include "FrameworkPageConfig.h"
#include "FuzzPageHii.h"

#include "common/SetupPage.h"

#include <Library/UefiDriverEntryPoint.h>

namespace {

EFI_STATUS EFIAPI FuzzPageCallback(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *, IN EFI_BROWSER_ACTION Action,
                                   IN EFI_QUESTION_ID, IN UINT8, IN OUT EFI_IFR_TYPE_VALUE *Value,
                                   OUT EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  if (!PageCallbackArgumentsValid(Action, Value, ActionRequest)) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_UNSUPPORTED;
}

}  // namespace

constexpr SETUP_PAGE_CONSTANTS mSetupPageConstants = {
    u"FrameworkPage",  // the varstore name in the form
    FRAMEWORK_PAGE_GUID,
    FRAMEWORK_PAGE_GUID,
    sizeof(FRAMEWORK_PAGE_CONFIG),
    FRAMEWORK_PAGE_FORM_ID,
    FRAMEWORK_PAGE_VARSTORE_ID,
    FuzzPageBin,
    FuzzPageStrings,
    FuzzPageCallback,
    nullptr,
    nullptr,
};

// The image entry of the library layer needs one; the fuzz target calls the framework directly instead.
EFI_STATUS EFIAPI ProcessModuleEntryPointList(IN EFI_HANDLE, IN EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }
