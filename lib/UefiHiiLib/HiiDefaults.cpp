// HiiSetToDefaults and HiiValidateSettings: both extract the settings with their alternative configurations
// through the config routing, then walk the <ConfigResp> sections of the answer. Defaults are picked with
// GetAltConfig and routed back to their owner; validation converts the current section to bytes and checks
// them against the owner's form package.
#include <Library/DevicePathLib.h>
#include <Library/PoolOwner.h>
#include <Library/UefiBootServicesTableLib.h>

#include "HiiIfrValidate.h"
#include "InternalHiiLib.h"

namespace {

enum class IfrValueAction { SetDefaults, Validate };

// The GUID=, NAME= and PATH= values of one <ConfigResp> section, decoded.
struct ConfigHeader {
  PoolOwner<UINT8> Guid;
  PoolOwner<CHAR16> Name;
  PoolOwner<UINT8> Path;
  UINTN PathSize = 0;
};

// Decodes the value that follows Key in Section; NULL when the key is absent.
CONST CHAR16 *FindValue(CONST CHAR16 *Section, CONST CHAR16 *Key) {
  CONST CHAR16 *Found = StrStr(Section, Key);
  return Found == nullptr ? nullptr : Found + StrLen(Key);
}

bool ParseHeader(CONST CHAR16 *Section, ConfigHeader *Header) {
  CONST CHAR16 *Guid = FindValue(Section, u"GUID=");
  CONST CHAR16 *Name = FindValue(Section, u"&NAME=");
  CONST CHAR16 *Path = FindValue(Section, u"&PATH=");
  if (Guid != Section + 5 || Name == nullptr || Path == nullptr) {
    return false;
  }
  UINTN GuidLength = InternalHiiValueLength(Guid);
  UINTN PathLength = InternalHiiValueLength(Path);
  if (GuidLength != 2 * sizeof(EFI_GUID)) {
    return false;
  }
  Header->Guid.Reset(InternalHiiHexToBytes(Guid, GuidLength));
  Header->Name.Reset(InternalHiiHexToName(Name, InternalHiiValueLength(Name)));
  Header->Path.Reset(InternalHiiHexToBytes(Path, PathLength));
  Header->PathSize = PathLength / 2;
  // A path shorter than an end node is malformed; checking it first also keeps an empty PATH= away from
  // IsDevicePathValid, which reads without bound when given a size of 0.
  return Header->Guid && Header->Name && Header->Path && Header->PathSize >= END_DEVICE_PATH_LENGTH &&
         IsDevicePathValid(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Header->Path.Get()), Header->PathSize);
}

// The package list registered for the driver handle whose device path is Path, or NULL.
EFI_HII_HANDLE FindHiiHandle(EFI_HII_DATABASE_PROTOCOL *Database, CONST UINT8 *Path, UINTN PathSize) {
  UINTN Size = 0;
  if (Database->ListPackageLists(Database, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, nullptr) !=
      EFI_BUFFER_TOO_SMALL) {
    return nullptr;
  }
  PoolOwner<EFI_HII_HANDLE> Handles(static_cast<EFI_HII_HANDLE *>(AllocateZeroPool(Size)));
  if (!Handles || EFI_ERROR(Database->ListPackageLists(Database, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size,
                                                       Handles.Get()))) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < Size / sizeof(EFI_HII_HANDLE); Index++) {
    EFI_HANDLE DriverHandle = nullptr;
    if (EFI_ERROR(Database->GetPackageListHandle(Database, Handles[Index], &DriverHandle)) ||
        DriverHandle == nullptr) {
      continue;
    }
    EFI_DEVICE_PATH_PROTOCOL *DriverPath = DevicePathFromHandle(DriverHandle);
    if (DriverPath != nullptr && GetDevicePathSize(DriverPath) == PathSize &&
        CompareMem(DriverPath, Path, PathSize) == 0) {
      return Handles[Index];
    }
  }
  return nullptr;
}

// Reads the current section's bytes into a block of the varstore's size and marks the bytes it covers.
bool SectionToBlock(EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing, CHAR16 *Section, UINTN BlockSize, UINT8 *Block,
                    UINT8 *Covered) {
  for (CONST CHAR16 *Element = StrStr(Section, u"&OFFSET="); Element != nullptr;
       Element = StrStr(Element + 1, u"&OFFSET=")) {
    UINTN Offset = 0;
    UINTN Width = 0;
    CONST CHAR16 *WidthValue = FindValue(Element, u"&WIDTH=");
    if (!InternalHiiReadHexNumber(Element + 8, &Offset) || WidthValue == nullptr ||
        !InternalHiiReadHexNumber(WidthValue, &Width) || Offset > BlockSize || Width > BlockSize - Offset) {
      return false;
    }
    SetMem(Covered + Offset, Width, 1);
  }
  EFI_STRING Progress = nullptr;
  UINTN Size = BlockSize;
  return !EFI_ERROR(Routing->ConfigToBlock(Routing, Section, Block, &Size, &Progress));
}

bool ValidateSection(EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing, CHAR16 *Section, const ConfigHeader &Header) {
  auto *Database = InternalHiiProtocol<EFI_HII_DATABASE_PROTOCOL>();
  if (Database == nullptr) {
    return false;
  }
  EFI_HII_HANDLE HiiHandle = FindHiiHandle(Database, Header.Path.Get(), Header.PathSize);
  if (HiiHandle == nullptr) {
    return true;  // no form package describes these settings: nothing to check them against
  }
  UINTN ListSize = 0;
  if (Database->ExportPackageLists(Database, HiiHandle, &ListSize, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return false;
  }
  PoolOwner<UINT8> List(static_cast<UINT8 *>(AllocateZeroPool(ListSize)));
  if (!List || EFI_ERROR(Database->ExportPackageLists(Database, HiiHandle, &ListSize,
                                                      reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.Get())))) {
    return false;
  }
  const ByteSpan Packages(List.Get(), ListSize);
  HII_VARSTORE_MATCH Store;
  if (!InternalHiiFindVarStore(Packages, reinterpret_cast<EFI_GUID *>(Header.Guid.Get()), Header.Name.Get(),
                               &Store)) {
    return true;
  }
  PoolOwner<UINT8> Block(static_cast<UINT8 *>(AllocateZeroPool(Store.Size + 1)));
  PoolOwner<UINT8> Covered(static_cast<UINT8 *>(AllocateZeroPool(Store.Size + 1)));
  if (!Block || !Covered || !SectionToBlock(Routing, Section, Store.Size, Block.Get(), Covered.Get())) {
    return false;
  }
  return InternalHiiValidateBlock(Packages, Store.VarStoreId, Block.Get(), Covered.Get(), Store.Size);
}

bool SetSectionDefaults(EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing, CHAR16 *AltResp, const ConfigHeader &Header,
                        UINT16 DefaultId) {
  EFI_STRING Defaults = nullptr;
  EFI_STATUS Status = Routing->GetAltConfig(Routing, AltResp, reinterpret_cast<EFI_GUID *>(Header.Guid.Get()),
                                            Header.Name.Get(),
                                            reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Header.Path.Get()),
                                            &DefaultId, &Defaults);
  if (EFI_ERROR(Status) || Defaults == nullptr) {
    return true;  // this varstore has no defaults of that store: nothing to set
  }
  PoolOwner<CHAR16> Owner(Defaults);
  if (StrStr(Defaults, u"OFFSET=") == nullptr) {
    return true;
  }
  EFI_STRING Progress = nullptr;
  return !EFI_ERROR(Routing->RouteConfig(Routing, Defaults, &Progress));
}

BOOLEAN IfrValueAction(CONST EFI_STRING Request, UINT16 DefaultId, IfrValueAction Action) {
  auto *Routing = InternalHiiProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL>();
  if (Routing == nullptr) {
    return FALSE;
  }
  EFI_STRING AltResp = nullptr;
  EFI_STRING Progress = nullptr;
  EFI_STATUS Status = Request == nullptr ? Routing->ExportConfig(Routing, &AltResp)
                                         : Routing->ExtractConfig(Routing, Request, &Progress, &AltResp);
  if (EFI_ERROR(Status) || AltResp == nullptr) {
    return FALSE;
  }
  PoolOwner<CHAR16> Owner(AltResp);
  // A pool copy to cut the current section out of, keeping AltResp whole for GetAltConfig.
  PoolOwner<CHAR16> Work(static_cast<CHAR16 *>(AllocateCopyPool(StrSize(AltResp), AltResp)));
  if (!Work) {
    return FALSE;
  }
  CHAR16 *Section = Work.Get();
  while (Section != nullptr && *Section != u'\0') {
    CHAR16 *Next = StrStr(Section, u"&GUID=");
    if (Next != nullptr) {
      *Next = u'\0';  // the section ends where the next one starts
      Next++;
    }
    // Alternative configurations are read by GetAltConfig, not walked as sections of their own.
    if (StrStr(Section, u"&ALTCFG=") == nullptr) {
      ConfigHeader Header;
      if (!ParseHeader(Section, &Header)) {
        return FALSE;
      }
      bool Done = Action == IfrValueAction::SetDefaults ? SetSectionDefaults(Routing, AltResp, Header, DefaultId)
                                                        : ValidateSection(Routing, Section, Header);
      if (!Done) {
        return FALSE;
      }
    }
    Section = Next;
  }
  return TRUE;
}

}  // namespace

BOOLEAN EFIAPI HiiSetToDefaults(IN CONST EFI_STRING Request OPTIONAL, IN UINT16 DefaultId) {
  return IfrValueAction(Request, DefaultId, IfrValueAction::SetDefaults);
}

BOOLEAN EFIAPI HiiValidateSettings(IN CONST EFI_STRING Request OPTIONAL) {
  return IfrValueAction(Request, 0, IfrValueAction::Validate);
}
