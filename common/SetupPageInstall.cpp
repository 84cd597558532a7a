// Installation of a setup page: record, handle with device path and config access, packages, settings.
#include "common/SetupPage.h"
#include "common/PageDevicePath.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PoolOwner.h>
#include <Library/UefiBootServicesTableLib.h>

SetupPagePrivate *mSetupPagePrivate = NULL;

namespace {

// Fills the record's own data: form identity, a pool copy of the variable name and the zero-filled settings
// buffer. On an allocation failure the record keeps NULL in that field, so it never looks complete.
EFI_STATUS FillPageRecord(SetupPagePrivate *Private, CONST EFI_GUID *FormSetGuid) {
  const SETUP_PAGE_CONSTANTS &Page = mSetupPageConstants;

  CopyMem(&Private->FormSetGuid, FormSetGuid, sizeof(EFI_GUID));
  Private->FormId = Page.FormId;
  Private->VarStoreId = Page.VarStoreId;

  UINTN NameChars = StrLen(Page.VariableName) + 1;
  PoolOwner<CHAR16> Name = AllocateZeroPoolOf<CHAR16>(NameChars);
  if (!Name) {
    return EFI_OUT_OF_RESOURCES;
  }
  StrCpyS(Name.Get(), NameChars, Page.VariableName);

  CopyMem(&Private->VariableGuid, &Page.VariableGuid, sizeof(EFI_GUID));
  PoolOwner<UINT8> Buffer = AllocateZeroPoolOf<UINT8>(Page.VariableSize);
  if (!Buffer) {
    return EFI_OUT_OF_RESOURCES;
  }
  Private->VariableName = Name.Release();
  Private->VariableSize = Page.VariableSize;
  Private->VariableBuffer = Buffer.Release();
  return EFI_SUCCESS;
}

EFI_STATUS InstallPageProtocols(SetupPagePrivate *Private) {
  return gBS->InstallMultipleProtocolInterfaces(&Private->DriverHandle, &gEfiDevicePathProtocolGuid,
                                                &mSetupPageDevicePath, &gEfiHiiConfigAccessProtocolGuid,
                                                &Private->ConfigAccess, NULL);
}

}  // namespace

EFI_STATUS InstallSetupPage(IN CONST EFI_GUID *FormSetGuid, OUT SetupPagePrivate **Attempt) {
  const SETUP_PAGE_CONSTANTS &Page = mSetupPageConstants;
  if (Attempt != NULL) {
    *Attempt = NULL;
  }

  SetupPagePrivate *Private = static_cast<SetupPagePrivate *>(AllocateZeroPool(sizeof(SetupPagePrivate)));
  if (Private == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  Private->Signature = SETUP_PAGE_PRIVATE_SIGNATURE;
  Private->ConfigAccess.ExtractConfig = PageExtractConfig;
  Private->ConfigAccess.RouteConfig = PageRouteConfig;
  Private->ConfigAccess.Callback = Page.PageCallback;

  EFI_STATUS Status = gBS->LocateProtocol(&gEfiHiiConfigRoutingProtocolGuid, NULL,
                                          reinterpret_cast<VOID **>(&Private->HiiConfigRouting));
  if (!EFI_ERROR(Status)) {
    if (&mSetupPageDevicePath.Vendor.Guid != FormSetGuid) {
      CopyMem(&mSetupPageDevicePath.Vendor.Guid, FormSetGuid, sizeof(EFI_GUID));
    }
    Status = InstallPageProtocols(Private);
  }
  if (EFI_ERROR(Status)) {
    // Nothing refers to the record: a repeated installation refused by the protocol database leaves the page
    // installed before it (and the driver's global) as they were.
    FreePool(Private);
    return Status;
  }
  // From here on the handle's config access interface lives in the record: only RemoveSetupPage may free it.
  if (Attempt != NULL) {
    *Attempt = Private;
  }

  Private->HiiHandle = HiiAddPackages(FormSetGuid, Private->DriverHandle, Page.FormPackage, Page.StringPackage, NULL);
  if (Private->HiiHandle == NULL) {
    return EFI_NOT_FOUND;
  }

  Status = FillPageRecord(Private, FormSetGuid);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  mSetupPagePrivate = Private;

  if (Page.PreparePage != NULL) {
    Status = Page.PreparePage(&Private->HiiHandle);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return LoadPageSettings();
}

EFI_STATUS RemoveSetupPage(IN SetupPagePrivate *Private) {
  if (Private == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  if (Private->HiiHandle != NULL) {
    EFI_HII_DATABASE_PROTOCOL *HiiDatabase = NULL;
    EFI_STATUS Status =
        gBS->LocateProtocol(&gEfiHiiDatabaseProtocolGuid, NULL, reinterpret_cast<VOID **>(&HiiDatabase));
    if (!EFI_ERROR(Status)) {
      Status = HiiDatabase->RemovePackageList(HiiDatabase, Private->HiiHandle);
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Private->HiiHandle = NULL;
  }
  if (Private->DriverHandle != NULL) {
    EFI_STATUS Status = gBS->UninstallMultipleProtocolInterfaces(
        Private->DriverHandle, &gEfiDevicePathProtocolGuid, &mSetupPageDevicePath, &gEfiHiiConfigAccessProtocolGuid,
        &Private->ConfigAccess, NULL);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Private->DriverHandle = NULL;
  }
  if (mSetupPagePrivate == Private) {
    mSetupPagePrivate = NULL;
  }
  if (Private->VariableName != NULL) {
    FreePool(Private->VariableName);
  }
  if (Private->VariableBuffer != NULL) {
    FreePool(Private->VariableBuffer);
  }
  FreePool(Private);
  return EFI_SUCCESS;
}
