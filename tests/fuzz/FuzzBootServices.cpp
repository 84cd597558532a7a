#include "FuzzBootServices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fuzz {

FuzzBootServices *FuzzBootServices::mCurrent = nullptr;

FuzzBootServices::FuzzBootServices() {
  mBootServices.AllocatePool = AllocatePool;
  mBootServices.FreePool = FreePool;
  mBootServices.LocateProtocol = LocateProtocol;
  mBootServices.HandleProtocol = HandleProtocol;
  mSystemTable.BootServices = &mBootServices;
  mSavedSystemTable = gST;
  mSavedBootServices = gBS;
  gST = &mSystemTable;
  gBS = &mBootServices;
  mCurrent = this;
}

FuzzBootServices::~FuzzBootServices() {
  for (const Allocation &Live : mLive) std::free(Live.Buffer);
  gST = mSavedSystemTable;
  gBS = mSavedBootServices;
  mCurrent = nullptr;
}

size_t FuzzBootServices::PoolSize(const VOID *Buffer) const {
  for (const Allocation &Live : mLive) {
    if (Live.Buffer == Buffer) return Live.Size;
  }
  return SIZE_MAX;
}

EFI_STATUS EFIAPI FuzzBootServices::AllocatePool(EFI_MEMORY_TYPE, UINTN Size, VOID **Buffer) {
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  // Exactly Size bytes (one for a zero-sized request), filled with a pattern so that reliance on zeroed pool shows.
  VOID *Memory = std::malloc(Size == 0 ? 1 : Size);
  if (Memory == nullptr) return EFI_OUT_OF_RESOURCES;
  std::memset(Memory, 0xAA, Size == 0 ? 1 : Size);
  mCurrent->mLive.push_back({Memory, Size});
  *Buffer = Memory;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FuzzBootServices::FreePool(VOID *Buffer) {
  std::vector<Allocation> &Live = mCurrent->mLive;
  for (size_t Index = 0; Index < Live.size(); Index++) {
    if (Live[Index].Buffer == Buffer) {
      Live.erase(Live.begin() + static_cast<std::ptrdiff_t>(Index));
      std::free(Buffer);
      return EFI_SUCCESS;
    }
  }
  std::abort();  // freeing what the pool never handed out
}

EFI_STATUS EFIAPI FuzzBootServices::LocateProtocol(EFI_GUID *Protocol, VOID *, VOID **Interface) {
  for (const auto &Entry : mCurrent->Protocols) {
    if (std::memcmp(&Entry.Guid, Protocol, sizeof(EFI_GUID)) == 0) {
      *Interface = Entry.Interface;
      return EFI_SUCCESS;
    }
  }
  *Interface = nullptr;
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI FuzzBootServices::HandleProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface) {
  for (const auto &Entry : mCurrent->Protocols) {
    if (Entry.Handle == Handle && std::memcmp(&Entry.Guid, Protocol, sizeof(EFI_GUID)) == 0) {
      *Interface = Entry.Interface;
      return EFI_SUCCESS;
    }
  }
  return EFI_UNSUPPORTED;
}

}  // namespace fuzz
