// The HII database of the host model: package lists registered per driver handle, with their string packages kept
// as editable tables (so the string protocol can add and change strings), their form packages read into form sets
// for the browser and the config routing, and the driver handle's device path, which the routing matches against
// the PATH= of a config string. Export rebuilds the package list in the order EDK II's database exports it.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Uefi/UefiHii.h>

#include <host/hii/IfrFormSet.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::hii {

struct StringPackage {
  std::string Language;  // RFC 4646 tag, e.g. "en-US"
  EFI_STRING_ID LanguageName = 0;
  std::array<CHAR16, 16> LanguageWindow{};
  EFI_STRING_ID MaxStringId = 0;  // IDs up to this one are taken in this package (some may have no text)
  std::map<EFI_STRING_ID, std::u16string> Strings;
};

struct PackageListRecord {
  EFI_HII_HANDLE Handle = nullptr;
  EFI_HANDLE DriverHandle = nullptr;
  EFI_GUID Guid{};
  std::vector<std::vector<uint8_t>> Packages;  // every package but strings, device path and end, as registered
  std::vector<StringPackage> StringPackages;
  std::vector<uint8_t> DevicePath;  // of DriverHandle at registration; empty when it had none
  std::vector<IfrFormSet> FormSets;  // read from the form packages
  uint64_t Generation = 0;           // counts updates, so a browser knows when to read the forms again
};

class HiiDatabase {
 public:
  // The device path (whole, end node included) installed on a handle, or empty.
  using DevicePathReader = std::function<std::vector<uint8_t>(EFI_HANDLE)>;
  explicit HiiDatabase(DevicePathReader ReadDevicePath = {});

  // ---- EFI_HII_DATABASE_PROTOCOL ------------------------------------------------------------------------------
  EFI_STATUS NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER *List, EFI_HANDLE DriverHandle,
                            EFI_HII_HANDLE *Handle);
  EFI_STATUS RemovePackageList(EFI_HII_HANDLE Handle);
  EFI_STATUS UpdatePackageList(EFI_HII_HANDLE Handle, const EFI_HII_PACKAGE_LIST_HEADER *List);
  EFI_STATUS ListPackageLists(UINT8 PackageType, const EFI_GUID *PackageGuid, UINTN *HandleBufferLength,
                              EFI_HII_HANDLE *Handles) const;
  EFI_STATUS ExportPackageLists(EFI_HII_HANDLE Handle, UINTN *BufferSize, EFI_HII_PACKAGE_LIST_HEADER *Buffer) const;
  EFI_STATUS GetPackageListHandle(EFI_HII_HANDLE Handle, EFI_HANDLE *DriverHandle) const;

  // ---- EFI_HII_STRING_PROTOCOL --------------------------------------------------------------------------------
  EFI_STATUS NewString(EFI_HII_HANDLE Handle, EFI_STRING_ID *StringId, const CHAR8 *Language,
                       const CHAR16 *LanguageName, const CHAR16 *String);
  EFI_STATUS GetString(const CHAR8 *Language, EFI_HII_HANDLE Handle, EFI_STRING_ID StringId, CHAR16 *String,
                       UINTN *StringSize) const;
  EFI_STATUS SetString(EFI_HII_HANDLE Handle, EFI_STRING_ID StringId, const CHAR8 *Language, const CHAR16 *String);
  EFI_STATUS GetLanguages(EFI_HII_HANDLE Handle, CHAR8 *Languages, UINTN *LanguagesSize) const;

  // ---- For the model and tests --------------------------------------------------------------------------------
  const PackageListRecord *Find(EFI_HII_HANDLE Handle) const;
  const std::vector<std::unique_ptr<PackageListRecord>> &Records() const { return mRecords; }
  // The package list whose device path the config string's path starts with (EDK II's comparison).
  const PackageListRecord *FindByDevicePath(std::span<const uint8_t> Path) const;
  // The first package list holding a form set with this GUID, and that form set.
  std::pair<const PackageListRecord *, const IfrFormSet *> FindFormSet(const EFI_GUID &FormSetGuid) const;
  // The text of a string, in Language or, when it has none there, in the package list's first language.
  std::optional<std::u16string> String(EFI_HII_HANDLE Handle, EFI_STRING_ID Id,
                                       std::string_view Language = "en-US") const;
  std::vector<uint8_t> Export(const PackageListRecord &Record) const;
  // Errors met while reading form packages (a form package the model cannot read is kept but has no form sets).
  const std::vector<std::string> &Problems() const { return mProblems; }

 private:
  PackageListRecord *FindMutable(EFI_HII_HANDLE Handle);
  EFI_STATUS AddPackages(PackageListRecord &Record, const EFI_HII_PACKAGE_LIST_HEADER *List);
  void ReadFormSets(PackageListRecord &Record);

  DevicePathReader mReadDevicePath;
  std::vector<std::unique_ptr<PackageListRecord>> mRecords;
  uintptr_t mNextHandle = 0x48490001;  // HII handles are opaque tokens, never memory a driver could reach
  std::vector<std::string> mProblems;
};

// Reads / writes one string package (header included). nullopt for a package the model cannot read.
std::optional<StringPackage> ParseStringPackage(std::span<const uint8_t> Package);
std::vector<uint8_t> BuildStringPackage(const StringPackage &Strings);

}  // namespace host::hii
