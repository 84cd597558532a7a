// The framework tests' page driver: the constants a page driver defines, its Callback, a preparation step and a
// post-installation hook that record what they saw.
#include "FrameworkPage.h"

#include "FrameworkPageConfig.h"
#include "FrameworkPageHii.h"

#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>

#include <cstring>

namespace framework::test {

PageHooks gHooks;

namespace {

Bytes SavedPrefixes;

EFI_STATUS EFIAPI FrameworkPageCallback(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *, IN EFI_BROWSER_ACTION Action,
                                        IN EFI_QUESTION_ID, IN UINT8, IN OUT EFI_IFR_TYPE_VALUE *Value,
                                        OUT EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  if (!PageCallbackArgumentsValid(Action, Value, ActionRequest)) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS FrameworkPreparePage(IN EFI_HII_HANDLE *HiiHandle) {
  gHooks.PreparedHandles.push_back(HiiHandle);
  gHooks.HandleAtPrepare.push_back(*HiiHandle);
  return gHooks.PrepareStatus;
}

VOID FrameworkPageInstalled(IN SetupPagePrivate *Private) { gHooks.Installed.push_back(Private); }

}  // namespace

void ZeroPackageLengths() {
  if (SavedPrefixes.empty()) {
    SavedPrefixes.resize(8);
    std::memcpy(SavedPrefixes.data(), FrameworkPageBin, 4);
    std::memcpy(SavedPrefixes.data() + 4, FrameworkPageStrings, 4);
  }
  std::memset(FrameworkPageBin, 0, 4);
  std::memset(FrameworkPageStrings, 0, 4);
}

void RestorePackages() {
  if (!SavedPrefixes.empty()) {
    std::memcpy(FrameworkPageBin, SavedPrefixes.data(), 4);
    std::memcpy(FrameworkPageStrings, SavedPrefixes.data() + 4, 4);
  }
}

std::u16string FrameworkBoard::PageHeader(EFI_HANDLE DriverHandle) {
  EFI_GUID Guid = kPageGuid;
  CHAR16 *Header = HiiConstructConfigHdr(&Guid, u"FrameworkPage", DriverHandle);
  std::u16string Copy = Text(Header);
  FreePool(Header);
  return Copy;
}

}  // namespace framework::test

constexpr SETUP_PAGE_CONSTANTS mSetupPageConstants = {
    u"FrameworkPage",
    FRAMEWORK_PAGE_GUID,
    FRAMEWORK_PAGE_GUID,
    sizeof(FRAMEWORK_PAGE_CONFIG),
    FRAMEWORK_PAGE_FORM_ID,
    FRAMEWORK_PAGE_VARSTORE_ID,
    FrameworkPageBin,
    FrameworkPageStrings,
    framework::test::FrameworkPageCallback,
    framework::test::FrameworkPreparePage,
    framework::test::FrameworkPageInstalled,
};

// The image entry of the library layer needs one; the tests call the framework directly instead.
EFI_STATUS EFIAPI ProcessModuleEntryPointList(IN EFI_HANDLE, IN EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }
