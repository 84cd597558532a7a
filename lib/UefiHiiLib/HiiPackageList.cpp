// Registration of a driver's packages: HiiAddPackages builds one package list from the compiler's
// length-prefixed package arrays and hands it to the HII database.
#include "InternalHiiLib.h"

namespace {

// The bytes a length-prefixed package array contributes: its length minus the 4-byte prefix (0 for a
// prefix that claims less than itself).
UINTN PackageBytes(CONST UINT8 *Prefixed) {
  UINT32 Length;
  CopyMem(&Length, Prefixed, sizeof(Length));
  return Length > sizeof(UINT32) ? Length - sizeof(UINT32) : 0;
}

}  // namespace

EFI_HII_HANDLE EFIAPI HiiAddPackages(IN CONST EFI_GUID *PackageListGuid, IN EFI_HANDLE DeviceHandle OPTIONAL, ...) {
  if (PackageListGuid == nullptr) {
    return nullptr;
  }
  auto *Database = InternalHiiProtocol<EFI_HII_DATABASE_PROTOCOL>();
  if (Database == nullptr) {
    return nullptr;
  }

  VA_LIST Args;
  UINTN Length = 0;
  VA_START(Args, DeviceHandle);
  for (CONST UINT8 *Package = VA_ARG(Args, CONST UINT8 *); Package != nullptr; Package = VA_ARG(Args, CONST UINT8 *)) {
    Length += PackageBytes(Package);
  }
  VA_END(Args);
  if (Length == 0) {
    return nullptr;
  }
  Length += sizeof(EFI_HII_PACKAGE_LIST_HEADER) + sizeof(EFI_HII_PACKAGE_HEADER);
  if (Length > MAX_UINT32) {
    return nullptr;
  }

  auto *List = static_cast<UINT8 *>(AllocateZeroPool(Length));
  if (List == nullptr) {
    return nullptr;
  }
  EFI_HII_PACKAGE_LIST_HEADER Header;
  CopyMem(&Header.PackageListGuid, PackageListGuid, sizeof(EFI_GUID));
  Header.PackageLength = static_cast<UINT32>(Length);
  CopyMem(List, &Header, sizeof(Header));

  UINT8 *Data = List + sizeof(Header);
  VA_START(Args, DeviceHandle);
  for (CONST UINT8 *Package = VA_ARG(Args, CONST UINT8 *); Package != nullptr; Package = VA_ARG(Args, CONST UINT8 *)) {
    UINTN Bytes = PackageBytes(Package);
    CopyMem(Data, Package + sizeof(UINT32), Bytes);
    Data += Bytes;
  }
  VA_END(Args);

  EFI_HII_PACKAGE_HEADER End = {};
  End.Length = sizeof(End);
  End.Type = EFI_HII_PACKAGE_END;
  CopyMem(Data, &End, sizeof(End));

  EFI_HII_HANDLE HiiHandle = nullptr;
  EFI_STATUS Status = Database->NewPackageList(Database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List),
                                               DeviceHandle, &HiiHandle);
  FreePool(List);
  return EFI_ERROR(Status) ? nullptr : HiiHandle;
}

VOID EFIAPI HiiRemovePackages(IN EFI_HII_HANDLE HiiHandle) {
  auto *Database = InternalHiiProtocol<EFI_HII_DATABASE_PROTOCOL>();
  if (HiiHandle == nullptr || Database == nullptr) {
    return;
  }
  Database->RemovePackageList(Database, HiiHandle);
}
