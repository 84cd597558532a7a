// The library constructors every image runs before its driver entry point, in this order, as a build tool would
// list them for an EDK II module.
#include <Library/HobLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiDriverEntryPoint.h>
#include <Library/UefiRuntimeServicesTableLib.h>

EFI_HANDLE gImageHandle = nullptr;
EFI_SYSTEM_TABLE *gST = nullptr;
EFI_BOOT_SERVICES *gBS = nullptr;
EFI_RUNTIME_SERVICES *gRT = nullptr;

namespace {

using LibraryConstructor = EFI_STATUS (*)(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

EFI_STATUS UefiBootServicesTableLibConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  gImageHandle = ImageHandle;
  gST = SystemTable;
  gBS = SystemTable->BootServices;
  return EFI_SUCCESS;
}

EFI_STATUS UefiRuntimeServicesTableLibConstructor(EFI_HANDLE, EFI_SYSTEM_TABLE *SystemTable) {
  gRT = SystemTable->RuntimeServices;
  return EFI_SUCCESS;
}

constexpr LibraryConstructor mLibraryConstructors[] = {
    UefiBootServicesTableLibConstructor,
    UefiRuntimeServicesTableLibConstructor,
    HobLibConstructor,
};

}  // namespace

EFI_STATUS ProcessLibraryConstructorList(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
  for (LibraryConstructor Constructor : mLibraryConstructors) {
    EFI_STATUS Status = Constructor(ImageHandle, SystemTable);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_SUCCESS;
}

VOID ProcessLibraryDestructorList(IN EFI_HANDLE, IN EFI_SYSTEM_TABLE *) {}
