#include <host/HobList.h>

#include <cstring>

namespace host {

HobList::HobList() : mStorageWords(kCapacity / sizeof(uint64_t), 0) {
  mStorage = std::span<uint8_t>(reinterpret_cast<uint8_t *>(mStorageWords.data()), kCapacity);
  EFI_HOB_HANDOFF_INFO_TABLE &Table = Handoff();
  Table.Header.HobType = EFI_HOB_TYPE_HANDOFF;
  Table.Header.HobLength = sizeof(EFI_HOB_HANDOFF_INFO_TABLE);
  Table.Version = EFI_HOB_HANDOFF_TABLE_VERSION;
  Table.BootMode = BOOT_WITH_FULL_CONFIGURATION;
  mUsed = sizeof(EFI_HOB_HANDOFF_INFO_TABLE);
  WriteEnd();
}

EFI_HOB_HANDOFF_INFO_TABLE &HobList::Handoff() {
  return *reinterpret_cast<EFI_HOB_HANDOFF_INFO_TABLE *>(mStorage.data());
}

const EFI_HOB_HANDOFF_INFO_TABLE &HobList::Handoff() const {
  return *reinterpret_cast<const EFI_HOB_HANDOFF_INFO_TABLE *>(mStorage.data());
}

EFI_BOOT_MODE HobList::BootMode() const { return Handoff().BootMode; }

void HobList::SetBootMode(EFI_BOOT_MODE Mode) { Handoff().BootMode = Mode; }

void HobList::WriteEnd() {
  // mUsed counts everything before the end HOB here; afterwards it includes it.
  auto *End = reinterpret_cast<EFI_HOB_GENERIC_HEADER *>(mStorage.data() + mUsed);
  End->HobType = EFI_HOB_TYPE_END_OF_HOB_LIST;
  End->HobLength = sizeof(EFI_HOB_GENERIC_HEADER);
  End->Reserved = 0;
  Handoff().EfiEndOfHobList = reinterpret_cast<uintptr_t>(End);
  mUsed += sizeof(EFI_HOB_GENERIC_HEADER);
}

bool HobList::AddGuidHob(const EFI_GUID &Name, std::span<const uint8_t> Data) {
  size_t Length = (sizeof(EFI_HOB_GUID_TYPE) + Data.size() + 7) & ~size_t(7);
  size_t Start = mUsed - sizeof(EFI_HOB_GENERIC_HEADER);  // where the end HOB is now
  if (Length > 0xFFF8 || Start + Length + sizeof(EFI_HOB_GENERIC_HEADER) > kCapacity) {
    return false;
  }
  auto *Hob = reinterpret_cast<EFI_HOB_GUID_TYPE *>(mStorage.data() + Start);
  std::memset(Hob, 0, Length);
  Hob->Header.HobType = EFI_HOB_TYPE_GUID_EXTENSION;
  Hob->Header.HobLength = static_cast<UINT16>(Length);
  Hob->Name = Name;
  if (!Data.empty()) {
    std::memcpy(reinterpret_cast<uint8_t *>(Hob) + sizeof(EFI_HOB_GUID_TYPE), Data.data(), Data.size());
  }
  mUsed = Start + Length;
  WriteEnd();
  return true;
}

}  // namespace host
