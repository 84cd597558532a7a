// The model's config routing (ConfigRouting.h).
#include <host/hii/ConfigRouting.h>

#include <uefi/Protocol/HiiConfigAccess.h>

#include <algorithm>
#include <cstring>

namespace host::hii {
namespace {

// "%04x": at least four lower-case hex digits.
std::u16string Hex4(uint64_t Value) {
  constexpr char16_t Digits[] = u"0123456789abcdef";
  std::u16string Out;
  do {
    Out.insert(Out.begin(), Digits[Value & 0xF]);
    Value >>= 4;
  } while (Value != 0);
  if (Out.size() < 4) Out.insert(0, 4 - Out.size(), u'0');
  return Out;
}

std::u16string ValueHex(const IfrValue &Value, uint64_t Width) {
  std::u16string Out;
  constexpr char16_t Digits[] = u"0123456789abcdef";
  for (uint64_t Index = Width; Index > 0; Index--) {
    const uint8_t Byte = Index <= 8 ? static_cast<uint8_t>(Value.Bits >> (8 * (Index - 1))) : 0;
    Out.push_back(Digits[Byte >> 4]);
    Out.push_back(Digits[Byte & 0xF]);
  }
  return Out;
}

// Bytes of a device path up to and including its end node; empty when it runs past Limit.
std::vector<uint8_t> DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL *Path, size_t Limit = 0x10000) {
  const auto *Bytes = reinterpret_cast<const uint8_t *>(Path);
  size_t Pos = 0;
  while (Pos + 4 <= Limit) {
    const size_t Length = Bytes[Pos + 2] | Bytes[Pos + 3] << 8;
    if (Length < 4) return {};
    const bool End = Bytes[Pos] == END_DEVICE_PATH_TYPE && Bytes[Pos + 1] == END_ENTIRE_DEVICE_PATH_SUBTYPE;
    Pos += Length;
    if (End) return std::vector<uint8_t>(Bytes, Bytes + Pos);
  }
  return {};
}

// A well-formed device path fills the bytes exactly and ends with an end-of-path node.
bool IsWholeDevicePath(std::span<const uint8_t> Bytes) {
  size_t Pos = 0;
  while (Pos + 4 <= Bytes.size()) {
    const size_t Length = Bytes[Pos + 2] | Bytes[Pos + 3] << 8;
    if (Length < 4 || Length > Bytes.size() - Pos) return false;
    if (Bytes[Pos] == END_DEVICE_PATH_TYPE && Bytes[Pos + 1] == END_ENTIRE_DEVICE_PATH_SUBTYPE) return true;
    Pos += Length;
  }
  return false;
}

size_t Utf16Length(const CHAR16 *Text) {
  size_t Length = 0;
  while (Text[Length] != 0) Length++;
  return Length;
}

bool EqualsIgnoringCase(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); I++) {
    char16_t X = A[I] >= u'A' && A[I] <= u'F' ? static_cast<char16_t>(A[I] + 32) : A[I];
    char16_t Y = B[I] >= u'A' && B[I] <= u'F' ? static_cast<char16_t>(B[I] + 32) : B[I];
    if (X != Y) return false;
  }
  return true;
}

// Index of the '&' that ends the header's PATH value (or the end).
size_t HeaderEnd(std::u16string_view Config) {
  size_t Path = Config.find(u"PATH=");
  if (Path == std::u16string_view::npos) return Config.size();
  size_t Amp = Config.find(u'&', Path);
  return Amp == std::u16string_view::npos ? Config.size() : Amp;
}

// The position a driver's Progress pointer stands for in Text, or 0 when it points elsewhere.
size_t ProgressIndex(const std::u16string &Text, const CHAR16 *Progress) {
  if (Progress == nullptr || Progress < Text.c_str() || Progress > Text.c_str() + Text.size()) return 0;
  return static_cast<size_t>(Progress - Text.c_str());
}

}  // namespace

ConfigRouting::ConfigRouting(HiiDatabase &Database, EFI_BOOT_SERVICES *BootServices,
                             EFI_RUNTIME_SERVICES *RuntimeServices)
    : mDatabase(Database), mBootServices(BootServices), mRuntimeServices(RuntimeServices) {}

// ---- Defaults from the form package ------------------------------------------------------------------------------

QuestionDefault DefaultOf(const IfrStatement &Question, UINT16 DefaultId, std::span<const UINT16> DefaultStores) {
  auto Own = [&Question](UINT16 Id) -> QuestionDefault {
    for (const IfrDefault &Default : Question.Defaults) {
      if (Default.DefaultId == Id) return {Default.Value, 4};
    }
    const UINT8 OptionFlag = Id == EFI_HII_DEFAULT_CLASS_STANDARD        ? EFI_IFR_OPTION_DEFAULT
                             : Id == EFI_HII_DEFAULT_CLASS_MANUFACTURING ? EFI_IFR_OPTION_DEFAULT_MFG
                                                                         : 0;
    for (const IfrOption &Option : Question.Options) {
      if ((Option.Flags & OptionFlag) != 0) return {Option.Value, 3};
    }
    if (Question.OpCode == EFI_IFR_CHECKBOX_OP) {
      const UINT8 Flag = Id == EFI_HII_DEFAULT_CLASS_STANDARD        ? EFI_IFR_CHECKBOX_DEFAULT
                         : Id == EFI_HII_DEFAULT_CLASS_MANUFACTURING ? EFI_IFR_CHECKBOX_DEFAULT_MFG
                                                                     : 0;
      if ((Question.Flags & Flag) != 0) return {{EFI_IFR_TYPE_BOOLEAN, 1}, 3};
    }
    return {};
  };
  QuestionDefault Found = Own(DefaultId);
  if (Found.Rank != 0) return Found;
  std::vector<UINT16> Stores(DefaultStores.begin(), DefaultStores.end());
  std::sort(Stores.begin(), Stores.end());
  for (UINT16 Other : Stores) {
    QuestionDefault FromOther = Own(Other);
    if (Other != DefaultId && FromOther.Rank != 0) return {FromOther.Value, 2};
  }
  if (Question.OpCode == EFI_IFR_ONE_OF_OP && !Question.Options.empty()) return {Question.Options.front().Value, 1};
  if (Question.OpCode == EFI_IFR_NUMERIC_OP) return {{Question.ValueType, Question.Minimum}, 1};
  if (Question.OpCode == EFI_IFR_CHECKBOX_OP) return {{EFI_IFR_TYPE_BOOLEAN, 0}, 1};
  return {};
}

std::vector<BlockName> ConfigRouting::QuestionBlocks(const PackageListRecord &Record, const EFI_GUID &Guid,
                                                     std::u16string_view Name) {
  std::vector<BlockName> Blocks;
  for (const IfrFormSet &Set : Record.FormSets) {
    const IfrVarStore *Store = Set.FindVarStore(Guid, Name);
    if (Store == nullptr) continue;
    for (const IfrStatement *Question : Set.QuestionsOf(Store->VarStoreId)) {
      BlockName Block{Question->VarOffset, Question->Width};
      auto Same = [&Block](const BlockName &B) { return B.Offset == Block.Offset && B.Width == Block.Width; };
      if (std::none_of(Blocks.begin(), Blocks.end(), Same)) Blocks.push_back(Block);
    }
  }
  std::stable_sort(Blocks.begin(), Blocks.end(), [](const BlockName &A, const BlockName &B) {
    return A.Offset != B.Offset ? A.Offset < B.Offset : A.Width > B.Width;
  });
  return Blocks;
}

std::u16string ConfigRouting::DefaultSections(const PackageListRecord &Record, const EFI_GUID &Guid,
                                              std::u16string_view Name, std::u16string_view Header,
                                              std::span<const BlockName> Limits) {
  auto Inside = [Limits](const BlockName &Block) {
    if (Limits.empty()) return true;
    return std::any_of(Limits.begin(), Limits.end(), [&Block](const BlockName &L) {
      return Block.Offset >= L.Offset && Block.Offset + Block.Width <= L.Offset + L.Width;
    });
  };
  std::u16string Out;
  for (const IfrFormSet &Set : Record.FormSets) {
    const IfrVarStore *Store = Set.FindVarStore(Guid, Name);
    if (Store == nullptr) continue;
    std::vector<UINT16> Stores = Set.DefaultStores;
    if (Stores.empty()) Stores.push_back(EFI_HII_DEFAULT_CLASS_STANDARD);
    const auto Questions = Set.QuestionsOf(Store->VarStoreId);
    for (UINT16 DefaultId : Stores) {
      Out += u"&";
      Out += Header;
      Out += u"&ALTCFG=" + Hex4(DefaultId);
      for (const BlockName &Block : QuestionBlocks(Record, Guid, Name)) {
        if (!Inside(Block)) continue;
        QuestionDefault Best;
        for (const IfrStatement *Question : Questions) {
          if (Question->VarOffset != Block.Offset || Question->Width != Block.Width) continue;
          QuestionDefault Candidate = DefaultOf(*Question, DefaultId, Stores);
          if (Candidate.Rank > Best.Rank) Best = Candidate;
        }
        if (Best.Rank == 0) continue;
        Out += u"&OFFSET=" + Hex4(Block.Offset) + u"&WIDTH=" + Hex4(Block.Width) + u"&VALUE=" +
               ValueHex(Best.Value, Block.Width);
      }
    }
    break;  // the first form set that declares the varstore gives the defaults
  }
  return Out;
}

void MergeDefaults(std::u16string &Response, std::u16string_view Defaults) {
  size_t Pos = 0;
  while (Pos < Defaults.size()) {
    size_t Next = Defaults.find(u"&GUID=", Pos + 1);
    if (Next == std::u16string_view::npos) Next = Defaults.size();
    std::u16string_view Section = Defaults.substr(Pos, Next - Pos);
    const size_t AltCfg = Section.find(u"&ALTCFG=");
    if (AltCfg != std::u16string_view::npos) {
      std::u16string_view Key = Section.substr(0, std::min(Section.size(), AltCfg + 12));
      if (Response.find(Key) == std::u16string::npos) Response += Section;
    }
    Pos = Next;
  }
}

// ---- Finding the driver ------------------------------------------------------------------------------------------

EFI_STATUS ConfigRouting::FindTarget(std::u16string_view Config, Target &Found) {
  const size_t PathStart = Config.find(u"PATH=");
  if (PathStart == std::u16string_view::npos) return EFI_INVALID_PARAMETER;
  size_t PathEnd = Config.find(u'&', PathStart);
  if (PathEnd == std::u16string_view::npos) PathEnd = Config.size();
  std::u16string_view PathHex = Config.substr(PathStart + 5, PathEnd - PathStart - 5);
  std::vector<uint8_t> Path;
  for (size_t I = 0; I + 1 < PathHex.size(); I += 2) {
    auto Byte = ReadHexNumber(PathHex.substr(I, 2));
    Path.push_back(Byte.Bytes.empty() ? 0 : Byte.Bytes[0]);
  }
  if (PathHex.size() % 2 != 0 || !IsWholeDevicePath(Path)) return EFI_NOT_FOUND;
  Found.Record = mDatabase.FindByDevicePath(Path);
  if (Found.Record != nullptr) {
    Found.DriverHandle = Found.Record->DriverHandle;
  } else {
    auto *Remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Path.data());
    EFI_HANDLE Device = nullptr;
    if (mBootServices == nullptr ||
        EFI_ERROR(mBootServices->LocateDevicePath(&gEfiDevicePathProtocolGuid, &Remaining, &Device)) ||
        Device == nullptr) {
      return EFI_NOT_FOUND;
    }
    Found.DriverHandle = Device;
  }
  auto Header = ParseConfigHeader(Config);
  if (Found.Record != nullptr && Header && Header->Name) {
    for (const IfrFormSet &Set : Found.Record->FormSets) {
      if (const IfrVarStore *Store = Set.FindVarStore(Header->Guid, *Header->Name)) {
        Found.VarStore = Store;
        break;
      }
    }
  }
  return EFI_SUCCESS;
}

// ---- Talking to drivers and variables ----------------------------------------------------------------------------

EFI_HII_CONFIG_ACCESS_PROTOCOL *ConfigRouting::ConfigAccessOf(EFI_HANDLE DriverHandle) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = nullptr;
  if (EFI_ERROR(mBootServices->HandleProtocol(DriverHandle, &gEfiHiiConfigAccessProtocolGuid,
                                              reinterpret_cast<VOID **>(&Access)))) {
    return nullptr;
  }
  return Access;
}

RoutingResult ConfigRouting::CallExtract(EFI_HANDLE DriverHandle, const std::u16string &Request) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = ConfigAccessOf(DriverHandle);
  if (Access == nullptr) return {EFI_NOT_FOUND, 0, {}};
  std::u16string Copy = Request;
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  RoutingResult Result;
  Result.Status = Access->ExtractConfig(Access, Copy.data(), &Progress, &Results);
  Result.Progress = ProgressIndex(Copy, Progress);
  if (Results != nullptr) {
    if (!EFI_ERROR(Result.Status)) Result.Text.assign(Results, Utf16Length(Results));
    mBootServices->FreePool(Results);
  }
  if (!EFI_ERROR(Result.Status) && Result.Text.empty()) Result.Status = EFI_DEVICE_ERROR;
  return Result;
}

RoutingResult ConfigRouting::CallRoute(EFI_HANDLE DriverHandle, const std::u16string &Config) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = ConfigAccessOf(DriverHandle);
  if (Access == nullptr) return {EFI_NOT_FOUND, 0, {}};
  std::u16string Copy = Config;
  EFI_STRING Progress = nullptr;
  RoutingResult Result;
  Result.Status = Access->RouteConfig(Access, Copy.data(), &Progress);
  Result.Progress = EFI_ERROR(Result.Status) ? ProgressIndex(Copy, Progress) : Copy.size();
  return Result;
}

RoutingResult ConfigRouting::ExtractFromVariable(const IfrVarStore &Store, const std::u16string &Request) {
  std::u16string Name = Store.Name;
  EFI_GUID Guid = Store.Guid;
  UINTN Size = 0;
  EFI_STATUS Status = mRuntimeServices->GetVariable(Name.data(), &Guid, nullptr, &Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) return {EFI_ERROR(Status) ? Status : EFI_NOT_FOUND, 0, {}};
  std::vector<uint8_t> Data(Size);
  Status = mRuntimeServices->GetVariable(Name.data(), &Guid, nullptr, &Size, Data.data());
  if (EFI_ERROR(Status)) return {Status, 0, {}};
  BlockToConfigResult Config = BlockToConfig(Request, std::span<const uint8_t>(Data.data(), Size));
  return {Config.Status, Config.Progress, std::move(Config.Config)};
}

RoutingResult ConfigRouting::RouteToVariable(const IfrVarStore &Store, const std::u16string &Config) {
  std::u16string Name = Store.Name;
  EFI_GUID Guid = Store.Guid;
  UINTN Size = 0;
  EFI_STATUS Status = mRuntimeServices->GetVariable(Name.data(), &Guid, nullptr, &Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) return {EFI_ERROR(Status) ? Status : EFI_NOT_FOUND, 0, {}};
  std::vector<uint8_t> Data(Size);
  Status = mRuntimeServices->GetVariable(Name.data(), &Guid, nullptr, &Size, Data.data());
  if (EFI_ERROR(Status)) return {Status, 0, {}};
  ConfigToBlockResult Block = ConfigToBlock(Config, std::span<uint8_t>(Data.data(), Size));
  if (EFI_ERROR(Block.Status)) return {Block.Status, Block.Progress, {}};
  Status = mRuntimeServices->SetVariable(Name.data(), &Guid, Store.Attributes, Size, Data.data());
  return {Status, EFI_ERROR(Status) ? 0 : Config.size(), {}};
}

// ---- The protocol's operations ------------------------------------------------------------------------------------

RoutingResult ConfigRouting::ExtractOne(std::u16string_view RequestView) {
  Target Found;
  EFI_STATUS Status = FindTarget(RequestView, Found);
  if (EFI_ERROR(Status)) return {Status, 0, {}};
  std::u16string Request(RequestView);
  auto Header = ParseConfigHeader(Request);
  const bool Described = Found.Record != nullptr && Found.VarStore != nullptr && Header && Header->Name;
  if (Described && !HasRequestElements(Request)) {
    auto Blocks = QuestionBlocks(*Found.Record, Header->Guid, *Header->Name);
    if (Blocks.empty()) {
      HiiToLower(Request);
      return {EFI_SUCCESS, RequestView.size(), Request};
    }
    Request = Request.substr(0, HeaderEnd(Request)) + BlockRequestElements(Blocks);
  }
  RoutingResult Result = Described && Found.VarStore->Kind == VarStoreKind::Efi
                             ? ExtractFromVariable(*Found.VarStore, Request)
                             : CallExtract(Found.DriverHandle, Request);
  if (EFI_ERROR(Result.Status)) {
    // A driver's Progress points into the request it was given; it only maps back when that was ours unchanged.
    Result.Progress = Request == RequestView ? Result.Progress : 0;
    return Result;
  }
  if (Described) {
    const std::u16string_view OwnHeader = std::u16string_view(Result.Text).substr(0, HeaderEnd(Result.Text));
    const auto Limits = RequestBlocks(Request);
    MergeDefaults(Result.Text, DefaultSections(*Found.Record, Header->Guid, *Header->Name, OwnHeader, Limits));
  }
  Result.Progress = RequestView.size();
  return Result;
}

RoutingResult ConfigRouting::ExtractConfig(std::u16string_view Request) {
  RoutingResult Total;
  if (!Request.starts_with(u"GUID=")) return {EFI_INVALID_PARAMETER, 0, {}};
  size_t Pos = 0;
  while (Pos < Request.size() && Request.substr(Pos).starts_with(u"GUID=")) {
    const size_t Length = ConfigStringLength(Request.substr(Pos));
    RoutingResult One = ExtractOne(Request.substr(Pos, Length));
    if (EFI_ERROR(One.Status)) return {One.Status, Pos + One.Progress, {}};
    if (!Total.Text.empty()) Total.Text += u"&";
    Total.Text += One.Text;
    Pos += Length;
    if (Pos >= Request.size()) break;
    Pos++;  // the '&' before the next GUID=
  }
  Total.Progress = Pos;
  return Total;
}

RoutingResult ConfigRouting::ExportConfig() {
  RoutingResult Total;
  for (const auto &Record : mDatabase.Records()) {
    if (Record->DevicePath.empty()) continue;
    for (const IfrFormSet &Set : Record->FormSets) {
      for (const IfrVarStore &Store : Set.VarStores) {
        if (Store.Kind == VarStoreKind::NameValue) continue;
        RoutingResult One = ExtractOne(ConfigHeader(Store.Guid, Store.Name, Record->DevicePath));
        if (EFI_ERROR(One.Status)) continue;
        if (!Total.Text.empty()) Total.Text += u"&";
        Total.Text += One.Text;
      }
    }
  }
  if (Total.Text.empty()) Total.Status = EFI_NOT_FOUND;
  return Total;
}

RoutingResult ConfigRouting::RouteOne(std::u16string_view ConfigView) {
  Target Found;
  EFI_STATUS Status = FindTarget(ConfigView, Found);
  if (EFI_ERROR(Status)) return {Status, 0, {}};
  std::u16string Config(ConfigView);
  if (Found.VarStore != nullptr && Found.VarStore->Kind == VarStoreKind::Efi) {
    return RouteToVariable(*Found.VarStore, Config);
  }
  return CallRoute(Found.DriverHandle, Config);
}

RoutingResult ConfigRouting::RouteConfig(std::u16string_view Configuration) {
  if (!Configuration.starts_with(u"GUID=")) return {EFI_INVALID_PARAMETER, 0, {}};
  size_t Pos = 0;
  while (Pos < Configuration.size() && Configuration.substr(Pos).starts_with(u"GUID=")) {
    const size_t Length = ConfigStringLength(Configuration.substr(Pos));
    RoutingResult One = RouteOne(Configuration.substr(Pos, Length));
    if (EFI_ERROR(One.Status)) return {One.Status, Pos + One.Progress, {}};
    Pos += Length;
    if (Pos >= Configuration.size()) break;
    Pos++;
  }
  return {EFI_SUCCESS, Configuration.size(), {}};
}

RoutingResult ConfigRouting::GetAltConfig(std::u16string_view ConfigResp, const EFI_GUID *Guid, const CHAR16 *Name,
                                          const EFI_DEVICE_PATH_PROTOCOL *DevicePath, const UINT16 *AltCfgId) {
  std::u16string GuidHex, NameHex, PathHex;
  if (Guid != nullptr) GuidHex = HexOfBytes({reinterpret_cast<const uint8_t *>(Guid), sizeof(EFI_GUID)});
  if (Name != nullptr) NameHex = HexOfName({Name, Utf16Length(Name)});
  if (DevicePath != nullptr) PathHex = HexOfBytes(DevicePathBytes(DevicePath));
  auto Value = [](std::u16string_view Section, std::u16string_view Key) -> std::optional<std::u16string_view> {
    size_t At = Section.find(Key);
    if (At == std::u16string_view::npos) return std::nullopt;
    At += Key.size();
    size_t End = Section.find(u'&', At);
    return Section.substr(At, (End == std::u16string_view::npos ? Section.size() : End) - At);
  };
  size_t Pos = 0;
  while (Pos < ConfigResp.size()) {
    size_t Next = ConfigResp.find(u"&GUID=", Pos);
    if (Next == std::u16string_view::npos) Next = ConfigResp.size();
    std::u16string_view Section = ConfigResp.substr(Pos, Next - Pos);
    if (Section.starts_with(u"GUID=")) {
      const size_t HdrEnd = HeaderEnd(Section);
      std::u16string_view Header = Section.substr(0, HdrEnd);
      std::u16string_view Rest = Section.substr(HdrEnd);
      auto Matches = [&](std::u16string_view Key, const std::u16string &Want) {
        if (Want.empty()) return true;
        auto Got = Value(Header, Key);
        return Got && EqualsIgnoringCase(*Got, Want);
      };
      const bool HeaderMatch =
          Matches(u"GUID=", GuidHex) && Matches(u"NAME=", NameHex) && Matches(u"PATH=", PathHex);
      const bool IsAlt = Rest.starts_with(u"&ALTCFG=");
      if (HeaderMatch && AltCfgId == nullptr && !IsAlt) {
        return {EFI_SUCCESS, 0, std::u16string(Section)};
      }
      if (HeaderMatch && AltCfgId != nullptr && IsAlt) {
        auto Id = Value(Rest, u"&ALTCFG=");
        if (Id && EqualsIgnoringCase(*Id, Hex4(*AltCfgId))) {
          std::u16string_view Body = Rest.substr(8 + Id->size());
          return {EFI_SUCCESS, 0, std::u16string(Header) + std::u16string(Body)};
        }
      }
    }
    Pos = Next + 1;
  }
  return {EFI_NOT_FOUND, 0, {}};
}

}  // namespace host::hii
