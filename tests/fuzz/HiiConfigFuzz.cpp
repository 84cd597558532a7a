// UefiHiiLib's readers of config strings: the <ConfigHdr> builder and matcher, the hex value readers, the
// section walk of HiiValidateSettings/HiiSetToDefaults over what the config routing answers, and the browser data
// helpers over what the form browser holds. The strings come
// from the routing (that is, from other drivers) and the form package from the HII database: whatever they hold,
// the library must stay inside them, free what it allocates, and agree with the host model's reading of the
// same grammar.
#include <Library/DevicePathLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <host/hii/ConfigString.h>
#include <uefi/Protocol/FormBrowser2.h>
#include <lib/UefiHiiLib/InternalHiiLib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzBootServices.h"
#include "FuzzPackageList.h"

namespace {

using fuzz::Bytes;

void Check(bool Condition) {
  if (!Condition) std::abort();
}

constexpr EFI_VARSTORE_ID kVarStoreId = 0x1000;
const CHAR16 kStoreName[] = u"S";

// An exactly sized, terminated copy, so that a read past the terminator is reported.
std::vector<CHAR16> Terminated(const std::u16string &Text) {
  std::vector<CHAR16> Copy(Text.begin(), Text.end());
  Copy.push_back(u'\0');
  return Copy;
}

std::u16string Lower(std::u16string Text) {
  for (char16_t &C : Text) {
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C - u'A' + u'a');
  }
  return Text;
}

bool AllHex(const std::u16string &Text) {
  for (char16_t C : Text) {
    if (!((C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F'))) return false;
  }
  return true;
}

// ---- Value readers -------------------------------------------------------------------------------------------

void CheckValueReaders(const std::u16string &Text) {
  std::vector<CHAR16> Copy = Terminated(Text);
  const UINTN Length = InternalHiiValueLength(Copy.data());
  Check(Length <= Text.size() && (Length == Text.size() || Text[Length] == u'&'));
  const std::u16string Value = Text.substr(0, Length);

  UINT8 *Bytes = InternalHiiHexToBytes(Copy.data(), Length);
  Check((Bytes != nullptr) == (Length % 2 == 0 && AllHex(Value)));
  FreePool(Bytes);
  CHAR16 *Name = InternalHiiHexToName(Copy.data(), Length);
  Check((Name != nullptr) == (Length % 4 == 0 && AllHex(Value)));
  if (Name != nullptr) Check(StrLen(Name) <= Length / 4);
  FreePool(Name);

  // A number the library accepts is the number the host model reads from the same digits.
  UINTN Number = 0;
  if (InternalHiiReadHexNumber(Copy.data(), &Number)) {
    Check(Length >= 1 && Length <= 16 && AllHex(Value));
    Check(Number == host::hii::ReadHexNumber(Text).AsUint64());
  } else {
    Check(Length == 0 || Length > 16 || !AllHex(Value));
  }
}

// ---- <ConfigHdr> builder and matcher ----------------------------------------------------------------------------

void CheckHeaderMatch(const std::u16string &Text, const EFI_GUID &Guid) {
  std::vector<CHAR16> Copy = Terminated(Text);
  EFI_GUID Wanted = Guid;
  const bool Matches = HiiIsConfigHdrMatch(Copy.data(), &Wanted, kStoreName) != FALSE;
  (void)HiiIsConfigHdrMatch(Copy.data(), nullptr, kStoreName);
  const bool GuidMatches = HiiIsConfigHdrMatch(Copy.data(), &Wanted, nullptr) != FALSE;
  const std::u16string GuidPrefix = host::hii::ConfigHeader(Guid, u"", {}).substr(0, 5 + 32);
  Check(GuidMatches == Text.starts_with(GuidPrefix));
  if (Matches) Check(GuidMatches);
  // A header in lower case that the host model reads as this varstore's is matched.
  auto Fields = host::hii::ParseConfigHeader(Text);
  if (Fields && Fields->Name && *Fields->Name == kStoreName && std::memcmp(&Fields->Guid, &Guid, sizeof(Guid)) == 0 &&
      Lower(Text.substr(0, Fields->End)) == Text.substr(0, Fields->End)) {
    Check(Matches);
  }
}

void CheckHeaderBuilder(const EFI_GUID &Guid, const std::u16string &NameText) {
  std::u16string Name;
  for (char16_t C : NameText) {
    if (C != u'\0' && Name.size() < 16) Name.push_back(C);
  }
  std::vector<CHAR16> NameCopy = Terminated(Name);
  EFI_GUID Source = Guid;
  CHAR16 *Header = HiiConstructConfigHdr(&Source, NameCopy.data(), nullptr);
  Check(Header != nullptr);
  const std::u16string Built(Header);
  auto Fields = host::hii::ParseConfigHeader(Built);
  Check(Fields && Fields->End == Built.size());
  Check(std::memcmp(&Fields->Guid, &Guid, sizeof(Guid)) == 0);
  Check(Fields->Name && *Fields->Name == Name && Fields->DevicePath.empty());
  Check(HiiIsConfigHdrMatch(Header, &Source, NameCopy.data()));
  FreePool(Header);
}

// ---- HiiValidateSettings and HiiSetToDefaults over a fake config routing and database ---------------------------

// The driver handle whose device path the section headers name: an end node only, "PATH=7fff0400".
EFI_HANDLE const kDriverHandle = reinterpret_cast<EFI_HANDLE>(0x100);
EFI_HII_HANDLE const kHiiHandle = reinterpret_cast<EFI_HII_HANDLE>(0x200);
EFI_DEVICE_PATH_PROTOCOL mEndPath = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};

struct Fakes {
  EFI_HII_CONFIG_ROUTING_PROTOCOL Routing{};
  EFI_HII_DATABASE_PROTOCOL Database{};
  std::u16string Answer;       // what ExtractConfig/ExportConfig answer
  std::u16string Defaults;     // what GetAltConfig answers
  Bytes List;                  // what ExportPackageLists answers
  std::vector<std::u16string> Routed;
};
Fakes *mFakes = nullptr;

EFI_STRING PoolCopy(const std::u16string &Text) {
  std::vector<CHAR16> Copy = Terminated(Text);
  return static_cast<EFI_STRING>(AllocateCopyPool(Copy.size() * sizeof(CHAR16), Copy.data()));
}

EFI_STATUS EFIAPI Extract(CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *, CONST EFI_STRING Request, EFI_STRING *Progress,
                          EFI_STRING *Results) {
  *Progress = Request;
  *Results = PoolCopy(mFakes->Answer);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExportAll(CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *, EFI_STRING *Results) {
  *Results = PoolCopy(mFakes->Answer);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Route(CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *, CONST EFI_STRING Config, EFI_STRING *Progress) {
  mFakes->Routed.emplace_back(Config);
  *Progress = Config + StrLen(Config);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ToBlock(CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *, CONST EFI_STRING Resp, UINT8 *Block,
                          UINTN *BlockSize, EFI_STRING *Progress) {
  const std::u16string_view Text(Resp);
  host::hii::ConfigToBlockResult Result =
      host::hii::ConfigToBlock(Text, std::span<uint8_t>(Block, Block == nullptr ? 0 : *BlockSize), Block != nullptr);
  *BlockSize = Result.BlockSize;
  *Progress = Resp + Result.Progress;
  return Result.Status;
}

EFI_STATUS EFIAPI AltConfig(CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *, CONST EFI_STRING, CONST EFI_GUID *,
                            CONST EFI_STRING, CONST EFI_DEVICE_PATH_PROTOCOL *, CONST UINT16 *,
                            EFI_STRING *AltCfgResp) {
  if (mFakes->Defaults.empty()) return EFI_NOT_FOUND;
  *AltCfgResp = PoolCopy(mFakes->Defaults);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ListLists(CONST EFI_HII_DATABASE_PROTOCOL *, UINT8, CONST EFI_GUID *, UINTN *Length,
                            EFI_HII_HANDLE *Handles) {
  if (*Length < sizeof(EFI_HII_HANDLE) || Handles == nullptr) {
    *Length = sizeof(EFI_HII_HANDLE);
    return EFI_BUFFER_TOO_SMALL;
  }
  *Handles = kHiiHandle;
  *Length = sizeof(EFI_HII_HANDLE);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DriverOf(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE, EFI_HANDLE *DriverHandle) {
  *DriverHandle = kDriverHandle;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExportList(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE, UINTN *Size,
                             EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
  const Bytes &List = mFakes->List;
  if (*Size < List.size() || Buffer == nullptr) {
    *Size = List.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Buffer, List.data(), List.size());
  *Size = List.size();
  return EFI_SUCCESS;
}

void CheckSectionWalk(const std::u16string &Text, const Bytes &Ifr, uint8_t Control) {
  Fakes Fake;
  Fake.Routing.ExtractConfig = Extract;
  Fake.Routing.ExportConfig = ExportAll;
  Fake.Routing.RouteConfig = Route;
  Fake.Routing.ConfigToBlock = ToBlock;
  Fake.Routing.GetAltConfig = AltConfig;
  Fake.Database.ListPackageLists = ListLists;
  Fake.Database.GetPackageListHandle = DriverOf;
  Fake.Database.ExportPackageLists = ExportList;
  mFakes = &Fake;
  fuzz::FuzzBootServices Services;
  Services.Install(nullptr, gEfiHiiConfigRoutingProtocolGuid, &Fake.Routing);
  Services.Install(nullptr, gEfiHiiDatabaseProtocolGuid, &Fake.Database);
  Services.Install(kDriverHandle, gEfiDevicePathProtocolGuid, &mEndPath);

  // The answer starts with this varstore's header so that the walk reaches the form package at once; the
  // fuzzed text supplies its elements and any further sections.
  const std::u16string Header = host::hii::ConfigHeader(fuzz::kFormSetGuid, kStoreName, std::span<const uint8_t>(
      reinterpret_cast<const uint8_t *>(&mEndPath), sizeof(mEndPath)));
  Fake.Answer = (Control & 1) != 0 ? Text : Header + Text;
  Fake.Defaults = Text;
  Bytes Forms = fuzz::FormSetOp(fuzz::kFormSetGuid);
  fuzz::Append(Forms, fuzz::VarStoreOp(fuzz::kFormSetGuid, kVarStoreId, static_cast<uint16_t>(Control >> 3), 'S'));
  fuzz::Append(Forms, fuzz::FormOp(1));
  fuzz::Append(Forms, Ifr);
  Fake.List = fuzz::PackageList(Forms);

  std::vector<CHAR16> Request = Terminated(Header);
  (void)HiiValidateSettings((Control & 2) != 0 ? nullptr : Request.data());
  (void)HiiSetToDefaults((Control & 2) != 0 ? nullptr : Request.data(), EFI_HII_DEFAULT_CLASS_STANDARD);
  // Defaults are routed only when they carry a block.
  for (const std::u16string &Routed : Fake.Routed) Check(Routed.find(u"OFFSET=") != std::u16string::npos);
  Check(Services.LiveBuffers() == 0);
  mFakes = nullptr;
}

// ---- HiiGetBrowserData / HiiSetBrowserData over a fake form browser ----------------------------------------------

// The header the library puts in front of the browser's results (they carry none) before converting them.
constexpr char16_t kTemplateHeader[] = u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00";

struct BrowserFake {
  EFI_FORM_BROWSER2_PROTOCOL Protocol{};
  EFI_HII_CONFIG_ROUTING_PROTOCOL Routing{};
  std::u16string Results;   // what the browser holds for the varstore
  bool OddSizeClaim = false;  // the size probe answers one byte more than the results need
  std::optional<std::u16string> Received;
};
BrowserFake *mBrowser = nullptr;

EFI_STATUS EFIAPI BrowserCallback(CONST EFI_FORM_BROWSER2_PROTOCOL *, UINTN *Size, EFI_STRING Data, BOOLEAN Retrieve,
                                  CONST EFI_GUID *, CONST CHAR16 *) {
  if (!Retrieve) {
    Check(*Size == StrSize(Data));
    mBrowser->Received = std::u16string(Data);
    return EFI_SUCCESS;
  }
  const UINTN Needed = (mBrowser->Results.size() + 1) * sizeof(CHAR16);
  if (*Size < Needed) {
    *Size = Needed + (mBrowser->OddSizeClaim ? 1 : 0);
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Data, mBrowser->Results.c_str(), Needed);
  *Size = Needed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FromBlock(CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *, CONST EFI_STRING Request, CONST UINT8 *Block,
                            CONST UINTN BlockSize, EFI_STRING *Config, EFI_STRING *Progress) {
  host::hii::BlockToConfigResult Result =
      host::hii::BlockToConfig(std::u16string_view(Request), std::span<const uint8_t>(Block, BlockSize));
  *Progress = Request + Result.Progress;
  *Config = EFI_ERROR(Result.Status) ? nullptr : PoolCopy(Result.Config);
  return Result.Status;
}

void CheckBrowserData(const std::u16string &Text, uint8_t Control) {
  BrowserFake Fake;
  Fake.Protocol.BrowserCallback = BrowserCallback;
  Fake.Routing.ConfigToBlock = ToBlock;
  Fake.Routing.BlockToConfig = FromBlock;
  Fake.Results = Text;
  Fake.OddSizeClaim = (Control & 8) != 0;
  mBrowser = &Fake;
  fuzz::FuzzBootServices Services;
  Services.Install(nullptr, gEfiFormBrowser2ProtocolGuid, &Fake.Protocol);
  Services.Install(nullptr, gEfiHiiConfigRoutingProtocolGuid, &Fake.Routing);

  // An exactly sized buffer, so that a conversion writing past it is reported (one byte for an empty one: the
  // library refuses a NULL buffer).
  const size_t BufferSize = Control >> 4;
  Bytes Buffer(BufferSize == 0 ? 1 : BufferSize, 0x5A);
  EFI_GUID Guid = fuzz::kFormSetGuid;
  (void)HiiGetBrowserData(&Guid, kStoreName, BufferSize, Buffer.data());

  // Writing: the browser gets exactly what the routing answers for the element, without the template header.
  const bool WholeBuffer = (Control & 1) != 0;
  std::vector<CHAR16> Element = Terminated(Text);
  const BOOLEAN Written =
      HiiSetBrowserData(&Guid, kStoreName, BufferSize, Buffer.data(), WholeBuffer ? nullptr : Element.data());
  std::u16string Request = kTemplateHeader;
  if (WholeBuffer) {
    char Width[40];
    std::snprintf(Width, sizeof(Width), "&OFFSET=0&WIDTH=%016zX", BufferSize);
    Request.append(Width, Width + std::strlen(Width));
  } else {
    Request += Text;
  }
  host::hii::BlockToConfigResult Expected =
      host::hii::BlockToConfig(Request, std::span<const uint8_t>(Buffer.data(), BufferSize));
  const size_t HeaderLength = std::char_traits<char16_t>::length(kTemplateHeader);
  const bool Deliverable = !EFI_ERROR(Expected.Status) && Expected.Config.size() > HeaderLength;
  Check((Written != FALSE) == Deliverable);
  if (Deliverable) Check(Fake.Received == Expected.Config.substr(HeaderLength + 1));
  Check(Services.LiveBuffers() == 0);
  mBrowser = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 1) return 0;
  // Control byte, then the text up to the first NUL (one character per byte), then IFR bytes.
  const uint8_t Control = Data[0];
  const uint8_t *TextEnd = static_cast<const uint8_t *>(std::memchr(Data + 1, 0, Size - 1));
  if (TextEnd == nullptr) TextEnd = Data + Size;
  const std::u16string Text(Data + 1, TextEnd);
  const Bytes Ifr(TextEnd == Data + Size ? TextEnd : TextEnd + 1, Data + Size);

  EFI_GUID Guid = fuzz::kFormSetGuid;
  if (Ifr.size() >= sizeof(EFI_GUID) && (Control & 4) != 0) std::memcpy(&Guid, Ifr.data(), sizeof(Guid));
  {
    fuzz::FuzzBootServices Services;
    CheckValueReaders(Text);
    CheckHeaderMatch(Text, Guid);
    CheckHeaderBuilder(Guid, Text);
    Check(Services.LiveBuffers() == 0);
  }
  CheckSectionWalk(Text, Ifr, Control);
  CheckBrowserData(Text, Control);
  return 0;
}
