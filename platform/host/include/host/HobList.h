// The HOB list the PEI phase would hand to DXE: the phase hand-off information table first (its BootMode is what
// drivers read), optional GUID extension HOBs, the end-of-list HOB. The list lives in one fixed buffer so the
// address published in the configuration table stays valid while HOBs are added.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Pi/PiHob.h>

#include <cstdint>
#include <span>
#include <vector>

namespace host {

class HobList {
 public:
  static constexpr size_t kCapacity = 64 * 1024;

  HobList();
  VOID *Start() { return mStorage.data(); }
  EFI_BOOT_MODE BootMode() const;
  void SetBootMode(EFI_BOOT_MODE Mode);
  // Appends a GUID extension HOB before the end HOB; false when the list is full.
  bool AddGuidHob(const EFI_GUID &Name, std::span<const uint8_t> Data);
  size_t Size() const { return mUsed; }

 private:
  EFI_HOB_HANDOFF_INFO_TABLE &Handoff();
  const EFI_HOB_HANDOFF_INFO_TABLE &Handoff() const;
  void WriteEnd();

  std::vector<uint64_t> mStorageWords;  // 8-byte alignment for every HOB
  std::span<uint8_t> mStorage;
  size_t mUsed = 0;  // bytes up to and including the end HOB
};

}  // namespace host
