// The model's HII database and string tables (HiiDatabase.h). Package lists are copied in when registered; a
// driver's buffers are never kept.
#include <host/hii/HiiDatabase.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace host::hii {
namespace {

EFI_HII_PACKAGE_HEADER PackageHeaderAt(const uint8_t *Bytes) {
  EFI_HII_PACKAGE_HEADER Header;
  std::memcpy(&Header, Bytes, sizeof(Header));
  return Header;
}

uint8_t PackageType(const std::vector<uint8_t> &Package) { return Package[3]; }

bool SameLanguage(std::string_view A, std::string_view B) {
  return A.size() == B.size() && strncasecmp(A.data(), B.data(), A.size()) == 0;
}

size_t Utf16Length(const CHAR16 *Text) {
  size_t Length = 0;
  while (Text[Length] != 0) Length++;
  return Length;
}

// The order in which EDK II's database exports the packages of a list.
int ExportRank(uint8_t Type) {
  switch (Type) {
    case EFI_HII_PACKAGE_TYPE_GUID: return 0;
    case EFI_HII_PACKAGE_FORMS: return 1;
    case EFI_HII_PACKAGE_KEYBOARD_LAYOUT: return 2;
    case EFI_HII_PACKAGE_STRINGS: return 3;
    case EFI_HII_PACKAGE_FONTS: return 4;
    case EFI_HII_PACKAGE_IMAGES: return 5;
    case EFI_HII_PACKAGE_SIMPLE_FONTS: return 6;
    case EFI_HII_PACKAGE_DEVICE_PATH: return 7;
    default: return 8;
  }
}

}  // namespace

HiiDatabase::HiiDatabase(DevicePathReader ReadDevicePath) : mReadDevicePath(std::move(ReadDevicePath)) {}

PackageListRecord *HiiDatabase::FindMutable(EFI_HII_HANDLE Handle) {
  for (auto &Record : mRecords) {
    if (Record->Handle == Handle) return Record.get();
  }
  return nullptr;
}

const PackageListRecord *HiiDatabase::Find(EFI_HII_HANDLE Handle) const {
  return const_cast<HiiDatabase *>(this)->FindMutable(Handle);
}

EFI_STATUS HiiDatabase::AddPackages(PackageListRecord &Record, const EFI_HII_PACKAGE_LIST_HEADER *List) {
  const auto *Bytes = reinterpret_cast<const uint8_t *>(List);
  const size_t Total = List->PackageLength;
  size_t Pos = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  while (Pos + sizeof(EFI_HII_PACKAGE_HEADER) <= Total) {
    const EFI_HII_PACKAGE_HEADER Header = PackageHeaderAt(Bytes + Pos);
    if (Header.Type == EFI_HII_PACKAGE_END) return EFI_SUCCESS;
    if (Header.Length < sizeof(Header) || Header.Length > Total - Pos) return EFI_INVALID_PARAMETER;
    std::span<const uint8_t> Package(Bytes + Pos, Header.Length);
    if (Header.Type == EFI_HII_PACKAGE_STRINGS) {
      auto Strings = ParseStringPackage(Package);
      if (!Strings) return EFI_INVALID_PARAMETER;
      Record.StringPackages.push_back(std::move(*Strings));
    } else if (Header.Type == EFI_HII_PACKAGE_DEVICE_PATH) {
      Record.DevicePath.assign(Package.begin() + sizeof(Header), Package.end());
    } else {
      Record.Packages.emplace_back(Package.begin(), Package.end());
    }
    Pos += Header.Length;
  }
  return EFI_INVALID_PARAMETER;  // no end package inside the list
}

void HiiDatabase::ReadFormSets(PackageListRecord &Record) {
  Record.FormSets.clear();
  for (const auto &Package : Record.Packages) {
    if (PackageType(Package) != EFI_HII_PACKAGE_FORMS) continue;
    IfrParseResult Parsed = ParseFormPackage(Package);
    if (!Parsed.Ok()) {
      mProblems.push_back("form package not read: " + Parsed.Error);
      continue;
    }
    for (const std::string &Warning : Parsed.Warnings) mProblems.push_back("form package: " + Warning);
    for (IfrFormSet &Set : Parsed.FormSets) Record.FormSets.push_back(std::move(Set));
  }
  Record.Generation++;
}

EFI_STATUS HiiDatabase::NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER *List, EFI_HANDLE DriverHandle,
                                       EFI_HII_HANDLE *Handle) {
  if (List == nullptr || Handle == nullptr) return EFI_INVALID_PARAMETER;
  if (List->PackageLength < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) return EFI_INVALID_PARAMETER;
  // EDK II refuses a second list with the same GUID on the same driver handle.
  for (const auto &Record : mRecords) {
    if (Record->Guid == List->PackageListGuid && Record->DriverHandle == DriverHandle) return EFI_INVALID_PARAMETER;
  }
  auto Record = std::make_unique<PackageListRecord>();
  Record->Guid = List->PackageListGuid;
  Record->DriverHandle = DriverHandle;
  EFI_STATUS Status = AddPackages(*Record, List);
  if (EFI_ERROR(Status)) return Status;
  // The database adds the driver handle's device path as a package of the list.
  if (DriverHandle != nullptr && mReadDevicePath) Record->DevicePath = mReadDevicePath(DriverHandle);
  ReadFormSets(*Record);
  Record->Handle = reinterpret_cast<EFI_HII_HANDLE>(mNextHandle++);
  *Handle = Record->Handle;
  mRecords.push_back(std::move(Record));
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::RemovePackageList(EFI_HII_HANDLE Handle) {
  auto It = std::find_if(mRecords.begin(), mRecords.end(), [Handle](const auto &R) { return R->Handle == Handle; });
  if (It == mRecords.end()) return EFI_NOT_FOUND;
  mRecords.erase(It);
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::UpdatePackageList(EFI_HII_HANDLE Handle, const EFI_HII_PACKAGE_LIST_HEADER *List) {
  if (List == nullptr) return EFI_INVALID_PARAMETER;
  PackageListRecord *Record = FindMutable(Handle);
  if (Record == nullptr) return EFI_NOT_FOUND;
  PackageListRecord Incoming;
  EFI_STATUS Status = AddPackages(Incoming, List);
  if (EFI_ERROR(Status)) return Status;
  // Every package type the new list carries replaces the packages of that type; the others stay.
  auto Carries = [&Incoming](uint8_t Type) {
    return std::any_of(Incoming.Packages.begin(), Incoming.Packages.end(),
                       [Type](const auto &P) { return PackageType(P) == Type; });
  };
  std::erase_if(Record->Packages, [&Carries](const auto &P) { return Carries(PackageType(P)); });
  for (auto &Package : Incoming.Packages) Record->Packages.push_back(std::move(Package));
  if (!Incoming.StringPackages.empty()) Record->StringPackages = std::move(Incoming.StringPackages);
  if (!Incoming.DevicePath.empty()) Record->DevicePath = std::move(Incoming.DevicePath);
  ReadFormSets(*Record);
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::ListPackageLists(UINT8 PackageType, const EFI_GUID *PackageGuid, UINTN *HandleBufferLength,
                                         EFI_HII_HANDLE *Handles) const {
  if (HandleBufferLength == nullptr) return EFI_INVALID_PARAMETER;
  if (*HandleBufferLength > 0 && Handles == nullptr) return EFI_INVALID_PARAMETER;
  if ((PackageType == EFI_HII_PACKAGE_TYPE_GUID) != (PackageGuid != nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HII_HANDLE> Matches;
  for (const auto &Record : mRecords) {
    bool Match = PackageType == EFI_HII_PACKAGE_TYPE_ALL;
    if (PackageType == EFI_HII_PACKAGE_STRINGS) Match = !Record->StringPackages.empty();
    if (PackageType == EFI_HII_PACKAGE_DEVICE_PATH) Match = !Record->DevicePath.empty();
    for (const auto &Package : Record->Packages) {
      if (::host::hii::PackageType(Package) != PackageType) continue;
      if (PackageType == EFI_HII_PACKAGE_TYPE_GUID &&
          (Package.size() < 20 || std::memcmp(Package.data() + 4, PackageGuid, sizeof(EFI_GUID)) != 0)) {
        continue;
      }
      Match = true;
    }
    if (Match) Matches.push_back(Record->Handle);
  }
  if (Matches.empty()) return EFI_NOT_FOUND;
  const UINTN Needed = Matches.size() * sizeof(EFI_HII_HANDLE);
  if (*HandleBufferLength < Needed) {
    *HandleBufferLength = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::copy(Matches.begin(), Matches.end(), Handles);
  *HandleBufferLength = Needed;
  return EFI_SUCCESS;
}

std::vector<uint8_t> HiiDatabase::Export(const PackageListRecord &Record) const {
  std::vector<std::vector<uint8_t>> Packages = Record.Packages;
  for (const StringPackage &Strings : Record.StringPackages) Packages.push_back(BuildStringPackage(Strings));
  if (!Record.DevicePath.empty()) {
    std::vector<uint8_t> Package(sizeof(EFI_HII_PACKAGE_HEADER));
    Package.insert(Package.end(), Record.DevicePath.begin(), Record.DevicePath.end());
    const uint32_t Header = static_cast<uint32_t>(Package.size()) | uint32_t{EFI_HII_PACKAGE_DEVICE_PATH} << 24;
    std::memcpy(Package.data(), &Header, sizeof(Header));
    Packages.push_back(std::move(Package));
  }
  std::stable_sort(Packages.begin(), Packages.end(),
                   [](const auto &A, const auto &B) { return ExportRank(PackageType(A)) < ExportRank(PackageType(B)); });
  std::vector<uint8_t> Out(sizeof(EFI_HII_PACKAGE_LIST_HEADER));
  for (const auto &Package : Packages) Out.insert(Out.end(), Package.begin(), Package.end());
  const uint32_t End = sizeof(EFI_HII_PACKAGE_HEADER) | uint32_t{EFI_HII_PACKAGE_END} << 24;
  Out.resize(Out.size() + sizeof(End));
  std::memcpy(Out.data() + Out.size() - sizeof(End), &End, sizeof(End));
  EFI_HII_PACKAGE_LIST_HEADER Header{Record.Guid, static_cast<UINT32>(Out.size())};
  std::memcpy(Out.data(), &Header, sizeof(Header));
  return Out;
}

EFI_STATUS HiiDatabase::ExportPackageLists(EFI_HII_HANDLE Handle, UINTN *BufferSize,
                                           EFI_HII_PACKAGE_LIST_HEADER *Buffer) const {
  if (BufferSize == nullptr || (*BufferSize > 0 && Buffer == nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<uint8_t> Bytes;
  if (Handle == nullptr) {
    for (const auto &Record : mRecords) {
      std::vector<uint8_t> One = Export(*Record);
      Bytes.insert(Bytes.end(), One.begin(), One.end());
    }
  } else {
    const PackageListRecord *Record = Find(Handle);
    if (Record == nullptr) return EFI_NOT_FOUND;
    Bytes = Export(*Record);
  }
  if (*BufferSize < Bytes.size()) {
    *BufferSize = Bytes.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Buffer, Bytes.data(), Bytes.size());
  *BufferSize = Bytes.size();
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::GetPackageListHandle(EFI_HII_HANDLE Handle, EFI_HANDLE *DriverHandle) const {
  if (DriverHandle == nullptr) return EFI_INVALID_PARAMETER;
  const PackageListRecord *Record = Find(Handle);
  if (Record == nullptr) return EFI_INVALID_PARAMETER;
  *DriverHandle = Record->DriverHandle;
  return EFI_SUCCESS;
}

const PackageListRecord *HiiDatabase::FindByDevicePath(std::span<const uint8_t> Path) const {
  for (const auto &Record : mRecords) {
    const auto &Own = Record->DevicePath;
    if (!Own.empty() && Own.size() <= Path.size() && std::equal(Own.begin(), Own.end(), Path.begin())) {
      return Record.get();
    }
  }
  return nullptr;
}

std::pair<const PackageListRecord *, const IfrFormSet *> HiiDatabase::FindFormSet(const EFI_GUID &FormSetGuid) const {
  for (const auto &Record : mRecords) {
    for (const IfrFormSet &Set : Record->FormSets) {
      if (Set.Guid == FormSetGuid) return {Record.get(), &Set};
    }
  }
  return {nullptr, nullptr};
}

// ---- Strings --------------------------------------------------------------------------------------------------

std::optional<std::u16string> HiiDatabase::String(EFI_HII_HANDLE Handle, EFI_STRING_ID Id,
                                                  std::string_view Language) const {
  const PackageListRecord *Record = Find(Handle);
  if (Record == nullptr || Record->StringPackages.empty()) return std::nullopt;
  const StringPackage *Chosen = &Record->StringPackages.front();
  for (const StringPackage &Strings : Record->StringPackages) {
    if (SameLanguage(Strings.Language, Language)) Chosen = &Strings;
  }
  auto It = Chosen->Strings.find(Id);
  if (It == Chosen->Strings.end()) return std::nullopt;
  return It->second;
}

EFI_STATUS HiiDatabase::NewString(EFI_HII_HANDLE Handle, EFI_STRING_ID *StringId, const CHAR8 *Language,
                                  const CHAR16 *LanguageName, const CHAR16 *String) {
  if (StringId == nullptr || Language == nullptr || String == nullptr) return EFI_INVALID_PARAMETER;
  PackageListRecord *Record = FindMutable(Handle);
  if (Record == nullptr) return EFI_NOT_FOUND;
  EFI_STRING_ID Next = 1;
  for (const StringPackage &Strings : Record->StringPackages) Next = std::max<EFI_STRING_ID>(Next, Strings.MaxStringId + 1);
  if (Next == 0) return EFI_OUT_OF_RESOURCES;
  auto Own = std::find_if(Record->StringPackages.begin(), Record->StringPackages.end(),
                          [Language](const StringPackage &S) { return SameLanguage(S.Language, Language); });
  if (Own == Record->StringPackages.end()) {
    if (LanguageName == nullptr) return EFI_INVALID_PARAMETER;
    StringPackage Added;
    Added.Language = Language;
    Added.LanguageName = Next++;
    Added.Strings[Added.LanguageName] = std::u16string(LanguageName, Utf16Length(LanguageName));
    Record->StringPackages.push_back(std::move(Added));
  }
  // The new ID is taken in every language; the text goes into each, as EDK II's database does.
  const std::u16string Text(String, Utf16Length(String));
  for (StringPackage &Strings : Record->StringPackages) {
    Strings.Strings[Next] = Text;
    Strings.MaxStringId = Next;
  }
  *StringId = Next;
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::GetString(const CHAR8 *Language, EFI_HII_HANDLE Handle, EFI_STRING_ID StringId,
                                  CHAR16 *String, UINTN *StringSize) const {
  if (Language == nullptr || StringId == 0 || StringSize == nullptr) return EFI_INVALID_PARAMETER;
  if (String == nullptr && *StringSize != 0) return EFI_INVALID_PARAMETER;
  const PackageListRecord *Record = Find(Handle);
  if (Record == nullptr) return EFI_NOT_FOUND;
  for (const StringPackage &Strings : Record->StringPackages) {
    if (!SameLanguage(Strings.Language, Language)) continue;
    auto It = Strings.Strings.find(StringId);
    if (It == Strings.Strings.end()) return EFI_NOT_FOUND;
    const UINTN Needed = (It->second.size() + 1) * sizeof(CHAR16);
    if (*StringSize < Needed) {
      *StringSize = Needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(String, It->second.c_str(), Needed);
    *StringSize = Needed;
    return EFI_SUCCESS;
  }
  // Not in this language: EFI_INVALID_LANGUAGE when another language has the string.
  for (const StringPackage &Strings : Record->StringPackages) {
    if (Strings.Strings.count(StringId) != 0) return EFI_INVALID_LANGUAGE;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS HiiDatabase::SetString(EFI_HII_HANDLE Handle, EFI_STRING_ID StringId, const CHAR8 *Language,
                                  const CHAR16 *String) {
  if (Language == nullptr || String == nullptr) return EFI_INVALID_PARAMETER;
  PackageListRecord *Record = FindMutable(Handle);
  if (Record == nullptr) return EFI_NOT_FOUND;
  for (StringPackage &Strings : Record->StringPackages) {
    if (!SameLanguage(Strings.Language, Language)) continue;
    if (StringId == 0 || Strings.Strings.count(StringId) == 0) return EFI_NOT_FOUND;
    Strings.Strings[StringId] = std::u16string(String, Utf16Length(String));
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS HiiDatabase::GetLanguages(EFI_HII_HANDLE Handle, CHAR8 *Languages, UINTN *LanguagesSize) const {
  if (LanguagesSize == nullptr || (Languages == nullptr && *LanguagesSize != 0)) return EFI_INVALID_PARAMETER;
  const PackageListRecord *Record = Find(Handle);
  if (Record == nullptr) return EFI_NOT_FOUND;
  std::string List;
  for (const StringPackage &Strings : Record->StringPackages) {
    if (!List.empty()) List += ';';
    List += Strings.Language;
  }
  if (*LanguagesSize < List.size() + 1) {
    *LanguagesSize = List.size() + 1;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Languages, List.c_str(), List.size() + 1);
  *LanguagesSize = List.size() + 1;
  return EFI_SUCCESS;
}

}  // namespace host::hii
