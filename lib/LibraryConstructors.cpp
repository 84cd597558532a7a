// The library constructors every image runs before its driver entry point, in this order, as a build tool would
// list them for an EDK II module. The list is data walked by the image entry (UefiDriverEntryPoint.cpp), so a
// library added later only adds a line here.
#include <Library/HobLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiDriverEntryPoint.h>
#include <Library/UefiRuntimeServicesTableLib.h>

EFI_HANDLE gImageHandle = nullptr;
EFI_SYSTEM_TABLE *gST = nullptr;
EFI_BOOT_SERVICES *gBS = nullptr;
EFI_RUNTIME_SERVICES *gRT = nullptr;

namespace {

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

}  // namespace

extern const LIBRARY_CONSTRUCTOR gLibraryConstructorList[] = {
    UefiBootServicesTableLibConstructor,
    UefiRuntimeServicesTableLibConstructor,
    HobLibConstructor,
    nullptr,
};

VOID ProcessLibraryDestructorList(IN EFI_HANDLE, IN EFI_SYSTEM_TABLE *) {}
