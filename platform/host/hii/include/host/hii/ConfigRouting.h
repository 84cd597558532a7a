// The model's EFI_HII_CONFIG_ROUTING_PROTOCOL behaviour. A config string is routed by its PATH= to the driver whose
// package list carries that device path (or, failing that, to the handle the boot services' LocateDevicePath
// finds); buffer varstores go to that handle's EFI_HII_CONFIG_ACCESS_PROTOCOL, EFI varstores to the UEFI variable
// of the same name and GUID. Like EDK II's routing, ExtractConfig completes a header-only request with the blocks
// of the varstore's questions and appends the form package's defaults as ALTCFG sections, so HiiSetToDefaults and
// HiiValidateSettings work unchanged.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Protocol/DevicePath.h>
#include <uefi/Protocol/HiiConfigAccess.h>

#include <host/hii/ConfigString.h>
#include <host/hii/HiiDatabase.h>

#include <string>
#include <string_view>

namespace host::hii {

struct RoutingResult {
  EFI_STATUS Status = EFI_SUCCESS;
  size_t Progress = 0;  // index into the string the caller passed
  std::u16string Text;  // the results, for the calls that have some
};

class ConfigRouting {
 public:
  ConfigRouting(HiiDatabase &Database, EFI_BOOT_SERVICES *BootServices, EFI_RUNTIME_SERVICES *RuntimeServices);

  RoutingResult ExtractConfig(std::u16string_view Request);
  RoutingResult ExportConfig();
  RoutingResult RouteConfig(std::u16string_view Configuration);
  // Guid, Name, DevicePath and AltCfgId each narrow the search when given (EDK II's GetAltConfig).
  RoutingResult GetAltConfig(std::u16string_view ConfigResp, const EFI_GUID *Guid, const CHAR16 *Name,
                             const EFI_DEVICE_PATH_PROTOCOL *DevicePath, const UINT16 *AltCfgId);

  // The request for every question of a varstore ("&OFFSET=..&WIDTH=.." elements, sorted by offset), and the
  // default sections ("&<header>&ALTCFG=xxxx&OFFSET=..&WIDTH=..&VALUE=..") for the form set's default stores.
  // Only blocks inside Limits count when Limits is not empty.
  static std::vector<BlockName> QuestionBlocks(const PackageListRecord &Record, const EFI_GUID &Guid,
                                               std::u16string_view Name);
  static std::u16string DefaultSections(const PackageListRecord &Record, const EFI_GUID &Guid,
                                        std::u16string_view Name, std::u16string_view Header,
                                        std::span<const BlockName> Limits);

 private:
  struct Target {
    const PackageListRecord *Record = nullptr;
    EFI_HANDLE DriverHandle = nullptr;
    const IfrVarStore *VarStore = nullptr;  // the varstore the header names, when the package list declares it
  };
  EFI_STATUS FindTarget(std::u16string_view Config, Target &Found);
  RoutingResult ExtractOne(std::u16string_view Request);
  RoutingResult RouteOne(std::u16string_view Config);
  // The page driver's config access protocol on its handle, or null.
  EFI_HII_CONFIG_ACCESS_PROTOCOL *ConfigAccessOf(EFI_HANDLE DriverHandle);
  RoutingResult CallExtract(EFI_HANDLE DriverHandle, const std::u16string &Request);
  RoutingResult CallRoute(EFI_HANDLE DriverHandle, const std::u16string &Config);
  RoutingResult ExtractFromVariable(const IfrVarStore &Store, const std::u16string &Request);
  RoutingResult RouteToVariable(const IfrVarStore &Store, const std::u16string &Config);

  HiiDatabase &mDatabase;
  EFI_BOOT_SERVICES *mBootServices;
  EFI_RUNTIME_SERVICES *mRuntimeServices;
};

// Appends DefaultSections' sections to a driver's response unless the response already has a section for that
// default store (EDK II's MergeDefaultString).
void MergeDefaults(std::u16string &Response, std::u16string_view Defaults);

// The default of a question for one default store, as EDK II's config routing computes it: the DEFAULT opcode
// for that store, else an option flagged for it, else the own default of the smallest store that has one, else
// the first option (one-of), the minimum (numeric) or FALSE (checkbox). Rank orders the sources (higher wins).
struct QuestionDefault {
  IfrValue Value;
  int Rank = 0;  // 0 none, 1 implicit, 2 from another store, 3 option flag, 4 DEFAULT opcode
};
QuestionDefault DefaultOf(const IfrStatement &Question, UINT16 DefaultId, std::span<const UINT16> DefaultStores);

}  // namespace host::hii
