// Settings exchange between the form browser (through the config routing), the driver's buffer and the page
// variable. The buffer is the authority: ExtractConfig answers from it, RouteConfig updates it and then stores the
// whole buffer in the variable.
#include "common/SetupPage.h"

#include <Library/BaseLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PoolOwner.h>
#include <Library/PrintLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

namespace {

// "&OFFSET=0&WIDTH=" (16 characters), 16 hexadecimal digits and the terminator.
constexpr UINTN BLOCK_ELEMENT_CHARS = 33;

// Successful PageRouteConfig calls of this image. HiiSetToDefaults reports success also when the config routing
// could not hand out the default configuration (it skips a varstore whose defaults it cannot get, whatever the
// reason, as EDK II's library does); the count tells whether the defaults really reached the page.
UINTN mSettingsRouted = 0;

// A record whose buffer was never allocated (its installation stopped early) has no varstore to exchange.
bool HasSettings(const SetupPagePrivate *Private) {
  return Private->VariableName != NULL && Private->VariableBuffer != NULL;
}

// The page's own request for its whole buffer: "<header>&OFFSET=0&WIDTH=<size as 16 hex digits>".
EFI_STATUS BuildWholeBufferRequest(const SetupPagePrivate *Private, EFI_STRING *Request) {
  PoolOwner<CHAR16> Header(HiiConstructConfigHdr(&Private->VariableGuid, Private->VariableName, Private->DriverHandle));
  if (Header.Get() == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN Size = (StrLen(Header.Get()) + BLOCK_ELEMENT_CHARS) * sizeof(CHAR16);
  EFI_STRING Built = static_cast<EFI_STRING>(AllocateZeroPool(Size));
  if (Built == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  UnicodeSPrint(Built, Size, u"%s&OFFSET=0&WIDTH=%016LX", Header.Get(), static_cast<UINT64>(Private->VariableSize));
  *Request = Built;
  return EFI_SUCCESS;
}

EFI_STATUS StoreSettings(SetupPagePrivate *Private) {
  return gRT->SetVariable(Private->VariableName, &Private->VariableGuid, SETUP_PAGE_VARIABLE_ATTRIBUTES,
                          Private->VariableSize, Private->VariableBuffer);
}

// No stored settings usable: route the form's standard defaults into the page (which stores them through
// PageRouteConfig), take the browser's copy if one is open, and store the buffer. Defaults that never reached
// the page are not established: the zero-filled buffer is not stored in their place.
EFI_STATUS StoreFormDefaults(SetupPagePrivate *Private, EFI_STRING Header) {
  UINTN RoutedBefore = mSettingsRouted;
  if (!HiiSetToDefaults(Header, EFI_HII_DEFAULT_CLASS_STANDARD) || mSettingsRouted == RoutedBefore) {
    return EFI_NOT_FOUND;
  }
  HiiGetBrowserData(&Private->VariableGuid, Private->VariableName, Private->VariableSize, Private->VariableBuffer);
  return StoreSettings(Private);
}

}  // namespace

EFI_STATUS EFIAPI PageExtractConfig(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, IN CONST EFI_STRING Request,
                                    OUT EFI_STRING *Progress, OUT EFI_STRING *Results) {
  if (This == NULL || Progress == NULL || Results == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  *Progress = Request;
  if (Request != NULL && StrnCmp(Request, u"GUID=", 5) != 0) {
    return EFI_INVALID_PARAMETER;
  }
  SetupPagePrivate *Private = SETUP_PAGE_FROM_CONFIG_ACCESS(This);
  if (!HasSettings(Private)) {
    return EFI_NOT_FOUND;
  }

  bool WholeBuffer = Request == NULL || StrStr(Request, u"OFFSET") == NULL;
  EFI_STRING ConfigRequest = Request;
  if (WholeBuffer) {
    EFI_STATUS Status = BuildWholeBufferRequest(Private, &ConfigRequest);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  PoolOwner<CHAR16> OwnRequest(WholeBuffer ? ConfigRequest : NULL);

  EFI_STATUS Status = Private->HiiConfigRouting->BlockToConfig(Private->HiiConfigRouting, ConfigRequest,
                                                               Private->VariableBuffer, Private->VariableSize,
                                                               Results, Progress);
  // Progress must point into the caller's string, never into the request built here.
  if (Request == NULL) {
    *Progress = NULL;
  } else if (WholeBuffer) {
    *Progress = Request + StrLen(Request);
  }
  return Status;
}

EFI_STATUS EFIAPI PageRouteConfig(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, IN CONST EFI_STRING Configuration,
                                  OUT EFI_STRING *Progress) {
  if (This == NULL || Configuration == NULL || Progress == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  *Progress = Configuration;
  SetupPagePrivate *Private = SETUP_PAGE_FROM_CONFIG_ACCESS(This);
  if (!HasSettings(Private) || !HiiIsConfigHdrMatch(Configuration, &Private->FormSetGuid, Private->VariableName)) {
    return EFI_NOT_FOUND;
  }
  *Progress = Configuration + StrLen(Configuration);

  UINTN BlockSize = Private->VariableSize;
  EFI_STATUS Status = Private->HiiConfigRouting->ConfigToBlock(Private->HiiConfigRouting, Configuration,
                                                               Private->VariableBuffer, &BlockSize, Progress);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // The browser already holds the new settings; a failed write leaves the old ones stored until the next submit.
  StoreSettings(Private);
  mSettingsRouted++;
  return EFI_SUCCESS;
}

EFI_STATUS LoadPageSettings(VOID) {
  SetupPagePrivate *Private = mSetupPagePrivate;
  if (Private == NULL || !HasSettings(Private)) {
    return EFI_NOT_FOUND;
  }
  PoolOwner<CHAR16> Header(HiiConstructConfigHdr(&Private->VariableGuid, Private->VariableName, Private->DriverHandle));
  if (Header.Get() == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  // The read may only shrink the size: a stored variable longer than the page fails with EFI_BUFFER_TOO_SMALL
  // and reports its own size, which must not become the size of this buffer.
  UINTN PageSize = Private->VariableSize;
  UINTN StoredSize = PageSize;
  EFI_STATUS Status =
      gRT->GetVariable(Private->VariableName, &Private->VariableGuid, NULL, &StoredSize, Private->VariableBuffer);
  if (EFI_ERROR(Status)) {
    Private->VariableSize = PageSize;
    return StoreFormDefaults(Private, Header.Get());
  }
  Private->VariableSize = StoredSize <= PageSize ? StoredSize : PageSize;
  if (!HiiValidateSettings(Header.Get())) {
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}

BOOLEAN PageCallbackArgumentsValid(IN EFI_BROWSER_ACTION Action, IN CONST EFI_IFR_TYPE_VALUE *Value,
                                   IN CONST EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  if (ActionRequest == NULL) {
    return FALSE;
  }
  if (Value == NULL && Action != EFI_BROWSER_ACTION_FORM_OPEN && Action != EFI_BROWSER_ACTION_FORM_CLOSE) {
    return FALSE;
  }
  return TRUE;
}
