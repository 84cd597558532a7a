// Typed protocol lookup: the GUID comes from the interface type (EFI_PROTOCOL_GUID_TRAIT in the protocol's
// header), so an interface pointer can never be paired with another protocol's GUID.
#pragma once
#include <Library/UefiBootServicesTableLib.h>

// gBS->LocateProtocol for T's GUID. *Interface is NULL on failure.
template <typename T>
EFI_STATUS LocateProtocol(T **Interface) {
  if (Interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Interface = nullptr;
  if (gBS == nullptr) {
    return EFI_NOT_READY;
  }
  VOID *Found = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(EfiProtocolGuid<T>::Guid(), nullptr, &Found);
  if (!EFI_ERROR(Status)) {
    *Interface = static_cast<T *>(Found);
  }
  return Status;
}

// gBS->HandleProtocol for T's GUID on Handle. *Interface is NULL on failure.
template <typename T>
EFI_STATUS HandleProtocol(EFI_HANDLE Handle, T **Interface) {
  if (Interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Interface = nullptr;
  if (gBS == nullptr) {
    return EFI_NOT_READY;
  }
  VOID *Found = nullptr;
  EFI_STATUS Status = gBS->HandleProtocol(Handle, EfiProtocolGuid<T>::Guid(), &Found);
  if (!EFI_ERROR(Status)) {
    *Interface = static_cast<T *>(Found);
  }
  return Status;
}
