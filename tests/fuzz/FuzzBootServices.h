// The few boot services the library layer reaches, for fuzz targets that run UefiHiiLib without the host model:
// pool allocation with exact sizes (so the sanitizers see any access past a buffer), a record of live buffers
// (so a leak on any path is a finding) and protocol lookup over a small table.
#pragma once
#include <Library/UefiBootServicesTableLib.h>

#include <cstddef>
#include <vector>

namespace fuzz {

class FuzzBootServices {
 public:
  struct Protocol {
    EFI_HANDLE Handle;  // NULL: found by LocateProtocol only
    EFI_GUID Guid;
    VOID *Interface;
  };

  // Installs the table into gST/gBS; the previous globals come back on destruction.
  FuzzBootServices();
  ~FuzzBootServices();
  FuzzBootServices(const FuzzBootServices &) = delete;
  FuzzBootServices &operator=(const FuzzBootServices &) = delete;

  void Install(EFI_HANDLE Handle, const EFI_GUID &Guid, VOID *Interface) { Protocols.push_back({Handle, Guid, Interface}); }
  size_t LiveBuffers() const { return mLive.size(); }
  // The pool buffer's size, or SIZE_MAX when Buffer is not a live pool buffer.
  size_t PoolSize(const VOID *Buffer) const;

  std::vector<Protocol> Protocols;

 private:
  static EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer);
  static EFI_STATUS EFIAPI FreePool(VOID *Buffer);
  static EFI_STATUS EFIAPI LocateProtocol(EFI_GUID *Protocol, VOID *Registration, VOID **Interface);
  static EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface);

  struct Allocation {
    VOID *Buffer;
    size_t Size;
  };
  std::vector<Allocation> mLive;
  EFI_BOOT_SERVICES mBootServices{};
  EFI_SYSTEM_TABLE mSystemTable{};
  EFI_SYSTEM_TABLE *mSavedSystemTable = nullptr;
  EFI_BOOT_SERVICES *mSavedBootServices = nullptr;

  static FuzzBootServices *mCurrent;
};

}  // namespace fuzz
