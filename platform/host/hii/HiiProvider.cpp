// The EFIAPI side of the model's HII protocols (HiiProvider.h): parameter checks as the UEFI specification and
// EDK II have them, then the C++ model.
#include <host/hii/HiiProvider.h>

#include <host/Platform.h>

#include <cstring>

namespace host {
namespace {

template <typename Instance, typename Protocol>
HiiProvider &OwnerOf(const Protocol *This) {
  return *reinterpret_cast<const Instance *>(This)->Owner;
}

size_t Utf16Length(const CHAR16 *Text) {
  size_t Length = 0;
  while (Text[Length] != 0) Length++;
  return Length;
}

std::u16string_view View(const CHAR16 *Text) { return {Text, Utf16Length(Text)}; }

std::vector<uint8_t> DevicePathOf(Platform &Board, EFI_HANDLE Handle) {
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  if (EFI_ERROR(Board.BootServices()->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid,
                                                     reinterpret_cast<VOID **>(&Path))) ||
      Path == nullptr) {
    return {};
  }
  const auto *Bytes = reinterpret_cast<const uint8_t *>(Path);
  size_t Pos = 0;
  while (Pos < 0x10000) {
    const size_t Length = Bytes[Pos + 2] | Bytes[Pos + 3] << 8;
    if (Length < 4) return {};
    const bool End = Bytes[Pos] == END_DEVICE_PATH_TYPE && Bytes[Pos + 1] == END_ENTIRE_DEVICE_PATH_SUBTYPE;
    Pos += Length;
    if (End) return std::vector<uint8_t>(Bytes, Bytes + Pos);
  }
  return {};
}

// ---- EFI_HII_DATABASE_PROTOCOL ------------------------------------------------------------------------------------

using Db = HiiProvider::DatabaseInstance;

EFI_STATUS EFIAPI DbNewPackageList(const EFI_HII_DATABASE_PROTOCOL *This, const EFI_HII_PACKAGE_LIST_HEADER *List,
                                   EFI_HANDLE DriverHandle, EFI_HII_HANDLE *Handle) {
  return OwnerOf<Db>(This).Database().NewPackageList(List, DriverHandle, Handle);
}
EFI_STATUS EFIAPI DbRemovePackageList(const EFI_HII_DATABASE_PROTOCOL *This, EFI_HII_HANDLE Handle) {
  return OwnerOf<Db>(This).Database().RemovePackageList(Handle);
}
EFI_STATUS EFIAPI DbUpdatePackageList(const EFI_HII_DATABASE_PROTOCOL *This, EFI_HII_HANDLE Handle,
                                      const EFI_HII_PACKAGE_LIST_HEADER *List) {
  return OwnerOf<Db>(This).Database().UpdatePackageList(Handle, List);
}
EFI_STATUS EFIAPI DbListPackageLists(const EFI_HII_DATABASE_PROTOCOL *This, UINT8 PackageType,
                                     const EFI_GUID *PackageGuid, UINTN *HandleBufferLength, EFI_HII_HANDLE *Handle) {
  return OwnerOf<Db>(This).Database().ListPackageLists(PackageType, PackageGuid, HandleBufferLength, Handle);
}
EFI_STATUS EFIAPI DbExportPackageLists(const EFI_HII_DATABASE_PROTOCOL *This, EFI_HII_HANDLE Handle,
                                       UINTN *BufferSize, EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
  return OwnerOf<Db>(This).Database().ExportPackageLists(Handle, BufferSize, Buffer);
}
EFI_STATUS EFIAPI DbRegisterPackageNotify(const EFI_HII_DATABASE_PROTOCOL *, UINT8, const EFI_GUID *,
                                          EFI_HII_DATABASE_NOTIFY, EFI_HII_DATABASE_NOTIFY_TYPE, EFI_HANDLE *) {
  return EFI_UNSUPPORTED;  // no driver of this board registers package notifications
}
EFI_STATUS EFIAPI DbUnregisterPackageNotify(const EFI_HII_DATABASE_PROTOCOL *, EFI_HANDLE) { return EFI_NOT_FOUND; }
EFI_STATUS EFIAPI DbFindKeyboardLayouts(const EFI_HII_DATABASE_PROTOCOL *, UINT16 *, EFI_GUID *) {
  return EFI_NOT_FOUND;
}
EFI_STATUS EFIAPI DbGetKeyboardLayout(const EFI_HII_DATABASE_PROTOCOL *, const EFI_GUID *, UINT16 *,
                                      EFI_HII_KEYBOARD_LAYOUT *) {
  return EFI_NOT_FOUND;
}
EFI_STATUS EFIAPI DbSetKeyboardLayout(const EFI_HII_DATABASE_PROTOCOL *, const EFI_GUID *) { return EFI_NOT_FOUND; }
EFI_STATUS EFIAPI DbGetPackageListHandle(const EFI_HII_DATABASE_PROTOCOL *This, EFI_HII_HANDLE Handle,
                                         EFI_HANDLE *DriverHandle) {
  return OwnerOf<Db>(This).Database().GetPackageListHandle(Handle, DriverHandle);
}

// ---- EFI_HII_STRING_PROTOCOL --------------------------------------------------------------------------------------

using Str = HiiProvider::StringInstance;

EFI_STATUS EFIAPI StrNewString(const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE PackageList,
                               EFI_STRING_ID *StringId, const CHAR8 *Language, const CHAR16 *LanguageName,
                               const EFI_STRING String, const EFI_FONT_INFO *) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return OwnerOf<Str>(This).Database().NewString(PackageList, StringId, Language, LanguageName, String);
}
EFI_STATUS EFIAPI StrGetString(const EFI_HII_STRING_PROTOCOL *This, const CHAR8 *Language,
                               EFI_HII_HANDLE PackageList, EFI_STRING_ID StringId, EFI_STRING String,
                               UINTN *StringSize, EFI_FONT_INFO **StringFontInfo) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  if (StringFontInfo != nullptr) *StringFontInfo = nullptr;
  return OwnerOf<Str>(This).Database().GetString(Language, PackageList, StringId, String, StringSize);
}
EFI_STATUS EFIAPI StrSetString(const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE PackageList,
                               EFI_STRING_ID StringId, const CHAR8 *Language, const EFI_STRING String,
                               const EFI_FONT_INFO *) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return OwnerOf<Str>(This).Database().SetString(PackageList, StringId, Language, String);
}
EFI_STATUS EFIAPI StrGetLanguages(const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE PackageList,
                                  CHAR8 *Languages, UINTN *LanguagesSize) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return OwnerOf<Str>(This).Database().GetLanguages(PackageList, Languages, LanguagesSize);
}
EFI_STATUS EFIAPI StrGetSecondaryLanguages(const EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE, const CHAR8 *, CHAR8 *,
                                           UINTN *) {
  return EFI_NOT_FOUND;  // the model's string packages carry no secondary languages
}

// ---- EFI_HII_CONFIG_ROUTING_PROTOCOL ------------------------------------------------------------------------------

using Route = HiiProvider::RoutingInstance;

EFI_STATUS EFIAPI RouteExtractConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, const EFI_STRING Request,
                                     EFI_STRING *Progress, EFI_STRING *Results) {
  if (This == nullptr || Progress == nullptr || Results == nullptr) return EFI_INVALID_PARAMETER;
  *Results = nullptr;
  if (Request == nullptr) {
    *Progress = nullptr;
    return EFI_INVALID_PARAMETER;
  }
  HiiProvider &Owner = OwnerOf<Route>(This);
  hii::RoutingResult Result = Owner.Routing().ExtractConfig(View(Request));
  *Progress = Request + Result.Progress;
  if (EFI_ERROR(Result.Status)) return Result.Status;
  *Results = Owner.PoolString(Result.Text);
  return *Results == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}
EFI_STATUS EFIAPI RouteExportConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, EFI_STRING *Results) {
  if (This == nullptr || Results == nullptr) return EFI_INVALID_PARAMETER;
  HiiProvider &Owner = OwnerOf<Route>(This);
  hii::RoutingResult Result = Owner.Routing().ExportConfig();
  *Results = nullptr;
  if (EFI_ERROR(Result.Status)) return Result.Status;
  *Results = Owner.PoolString(Result.Text);
  return *Results == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}
EFI_STATUS EFIAPI RouteRouteConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, const EFI_STRING Configuration,
                                   EFI_STRING *Progress) {
  if (This == nullptr || Progress == nullptr) return EFI_INVALID_PARAMETER;
  if (Configuration == nullptr) {
    *Progress = nullptr;
    return EFI_INVALID_PARAMETER;
  }
  hii::RoutingResult Result = OwnerOf<Route>(This).Routing().RouteConfig(View(Configuration));
  *Progress = Configuration + Result.Progress;
  return Result.Status;
}
EFI_STATUS EFIAPI RouteBlockToConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, const EFI_STRING ConfigRequest,
                                     const UINT8 *Block, const UINTN BlockSize, EFI_STRING *Config,
                                     EFI_STRING *Progress) {
  if (This == nullptr || Progress == nullptr || Config == nullptr) return EFI_INVALID_PARAMETER;
  if (Block == nullptr || ConfigRequest == nullptr) {
    *Progress = ConfigRequest;
    return EFI_INVALID_PARAMETER;
  }
  hii::BlockToConfigResult Result = hii::BlockToConfig(View(ConfigRequest), {Block, BlockSize});
  *Progress = ConfigRequest + Result.Progress;
  if (EFI_ERROR(Result.Status)) return Result.Status;
  *Config = OwnerOf<Route>(This).PoolString(Result.Config);
  return *Config == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}
EFI_STATUS EFIAPI RouteConfigToBlock(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, const EFI_STRING ConfigResp,
                                     UINT8 *Block, UINTN *BlockSize, EFI_STRING *Progress) {
  if (This == nullptr || BlockSize == nullptr || ConfigResp == nullptr || Progress == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  hii::ConfigToBlockResult Result =
      hii::ConfigToBlock(View(ConfigResp), {Block, Block == nullptr ? 0 : *BlockSize}, Block != nullptr);
  *Progress = ConfigResp + Result.Progress;
  *BlockSize = Result.BlockSize;
  return Result.Status;
}
EFI_STATUS EFIAPI RouteGetAltConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, const EFI_STRING ConfigResp,
                                    const EFI_GUID *Guid, const EFI_STRING Name,
                                    const EFI_DEVICE_PATH_PROTOCOL *DevicePath, const UINT16 *AltCfgId,
                                    EFI_STRING *AltCfgResp) {
  if (This == nullptr || ConfigResp == nullptr || AltCfgResp == nullptr) return EFI_INVALID_PARAMETER;
  HiiProvider &Owner = OwnerOf<Route>(This);
  hii::RoutingResult Result = Owner.Routing().GetAltConfig(View(ConfigResp), Guid, Name, DevicePath, AltCfgId);
  *AltCfgResp = nullptr;
  if (EFI_ERROR(Result.Status)) return Result.Status;
  *AltCfgResp = Owner.PoolString(Result.Text);
  return *AltCfgResp == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

// ---- EFI_FORM_BROWSER2_PROTOCOL -----------------------------------------------------------------------------------

using Browse = HiiProvider::BrowserInstance;

EFI_STATUS EFIAPI BrowserSendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handle,
                                  UINTN HandleCount, EFI_GUID *FormSetGuid, EFI_FORM_ID FormId,
                                  const EFI_SCREEN_DESCRIPTOR *, EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return OwnerOf<Browse>(This).Browser().SendForm(Handle, HandleCount, FormSetGuid, FormId, ActionRequest);
}
EFI_STATUS EFIAPI BrowserBrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize,
                                         EFI_STRING ResultsData, BOOLEAN RetrieveData, const EFI_GUID *VariableGuid,
                                         const CHAR16 *VariableName) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return OwnerOf<Browse>(This).Browser().BrowserCallback(ResultsDataSize, ResultsData, RetrieveData != FALSE,
                                                         VariableGuid, VariableName);
}

}  // namespace

HiiProvider::HiiProvider() = default;
HiiProvider::~HiiProvider() = default;

void HiiProvider::Attach(Platform &Board) {
  mBoard = &Board;
  Platform *Owner = &Board;
  mDatabase = std::make_unique<hii::HiiDatabase>([Owner](EFI_HANDLE Handle) { return DevicePathOf(*Owner, Handle); });
  mRouting = std::make_unique<hii::ConfigRouting>(*mDatabase, Board.BootServices(), Board.RuntimeServices());
  mBrowser = std::make_unique<hii::FormBrowser>(*mDatabase, *mRouting, Board.BootServices());

  mDatabaseProtocol = {{DbNewPackageList, DbRemovePackageList, DbUpdatePackageList, DbListPackageLists,
                        DbExportPackageLists, DbRegisterPackageNotify, DbUnregisterPackageNotify,
                        DbFindKeyboardLayouts, DbGetKeyboardLayout, DbSetKeyboardLayout, DbGetPackageListHandle},
                       this};
  mStringProtocol = {{StrNewString, StrGetString, StrSetString, StrGetLanguages, StrGetSecondaryLanguages}, this};
  mRoutingProtocol = {{RouteExtractConfig, RouteExportConfig, RouteRouteConfig, RouteBlockToConfig,
                       RouteConfigToBlock, RouteGetAltConfig},
                      this};
  mBrowserProtocol = {{BrowserSendForm, BrowserBrowserCallback}, this};

  mHandle = Board.InstallProtocol(gEfiHiiDatabaseProtocolGuid, &mDatabaseProtocol.Protocol);
  Board.InstallProtocol(gEfiHiiStringProtocolGuid, &mStringProtocol.Protocol, mHandle);
  Board.InstallProtocol(gEfiHiiConfigRoutingProtocolGuid, &mRoutingProtocol.Protocol, mHandle);
  Board.InstallProtocol(gEfiFormBrowser2ProtocolGuid, &mBrowserProtocol.Protocol, mHandle);
}

CHAR16 *HiiProvider::PoolString(std::u16string_view Text) {
  VOID *Buffer = nullptr;
  const UINTN Size = (Text.size() + 1) * sizeof(CHAR16);
  if (EFI_ERROR(mBoard->BootServices()->AllocatePool(EfiBootServicesData, Size, &Buffer)) || Buffer == nullptr) {
    return nullptr;
  }
  std::memcpy(Buffer, Text.data(), Text.size() * sizeof(CHAR16));
  static_cast<CHAR16 *>(Buffer)[Text.size()] = 0;
  return static_cast<CHAR16 *>(Buffer);
}

}  // namespace host
