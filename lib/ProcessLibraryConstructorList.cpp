// Walks the image's library constructor list (LibraryConstructors.cpp). Kept apart from the list so the list
// stays data that every image carries, and apart from the image entry so unit tests can run the constructors alone.
#include <Library/UefiDriverEntryPoint.h>

EFI_STATUS ProcessLibraryConstructorList(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
  for (const LIBRARY_CONSTRUCTOR *Constructor = gLibraryConstructorList; *Constructor != nullptr; Constructor++) {
    EFI_STATUS Status = (*Constructor)(ImageHandle, SystemTable);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_SUCCESS;
}
