// Platform protocols and data that later driver behaviours look for, provided when a scenario asks for them:
//  - "pcdname": the preferred loader names, pointer PCDs of token space {D5EAC930-E571-4A98-A8B8-1D7999B01CBF}.
//    OVMF's PCD driver already installs EFI_PCD_PROTOCOL, and a driver's LocateProtocol finds that instance, so the
//    shim reinstalls the interface on OVMF's handle with one that answers this token space itself and passes every
//    other call to OVMF's. A real board lists these names in its platform DSC; its PCD driver answers them.
//  - "legacybios"/"bbsentry"/"bbsreport": a legacy BIOS protocol whose GetBbsInfo returns a BBS table of the
//    scenario's devices (a real board's CSM builds this table from the option ROMs it ran); every other service
//    answers EFI_UNSUPPORTED. "bbsreport" shows the BootPriority values the drivers wrote into the table.
//  - "flashservice": the running firmware's flash service (FlashImageProtocol); it records the call in the report
//    and returns the scenario's status instead of writing flash.
#include <Library/UefiBootServicesTableLib.h>
#include <uefi/IndustryStandard/Bbs.h>
#include <uefi/Protocol/LegacyBios.h>
#include <uefi/Protocol/PiPcd.h>

#include "ShimCommands.h"

namespace {

// ---- Preferred loader names ---------------------------------------------------------------------------------

EFI_GUID mLoaderNameTokenSpace = {0xD5EAC930, 0xE571, 0x4A98, {0xA8, 0xB8, 0x1D, 0x79, 0x99, 0x1B, 0x01, 0xCB}};
constexpr UINTN kMaxLoaderNames = 8;
constexpr UINTN kLoaderNameChars = 96;
CHAR16 mLoaderNames[kMaxLoaderNames][kLoaderNameChars];
UINTN mLoaderNameCount = 0;
EFI_PCD_PROTOCOL *mFirmwarePcd = nullptr;  // OVMF's instance, for every other token space
EFI_PCD_PROTOCOL mPlatformPcd;

BOOLEAN IsLoaderNameSpace(CONST EFI_GUID *Guid) { return Guid != nullptr && *Guid == mLoaderNameTokenSpace; }

// Tokens 1..N of the token space are the names; token 0 starts and ends the walk, as EFI_PCD_PROTOCOL defines.
EFI_STATUS EFIAPI PlatformGetNextToken(IN CONST EFI_GUID *Guid, IN OUT UINTN *TokenNumber) {
  if (!IsLoaderNameSpace(Guid)) return mFirmwarePcd->GetNextToken(Guid, TokenNumber);
  if (*TokenNumber >= mLoaderNameCount) {
    if (*TokenNumber > mLoaderNameCount) return EFI_NOT_FOUND;
    *TokenNumber = 0;
  } else {
    (*TokenNumber)++;
  }
  return EFI_SUCCESS;
}

VOID *EFIAPI PlatformGetPtr(IN CONST EFI_GUID *Guid, IN UINTN TokenNumber) {
  if (!IsLoaderNameSpace(Guid)) return mFirmwarePcd->GetPtr(Guid, TokenNumber);
  return TokenNumber >= 1 && TokenNumber <= mLoaderNameCount ? mLoaderNames[TokenNumber - 1] : nullptr;
}

UINTN EFIAPI PlatformGetSize(IN CONST EFI_GUID *Guid, IN UINTN TokenNumber) {
  if (!IsLoaderNameSpace(Guid)) return mFirmwarePcd->GetSize(Guid, TokenNumber);
  if (TokenNumber < 1 || TokenNumber > mLoaderNameCount) return 0;
  UINTN Length = 0;
  while (mLoaderNames[TokenNumber - 1][Length] != 0) Length++;
  return (Length + 1) * sizeof(CHAR16);
}

EFI_STATUS InstallPlatformPcd() {
  if (mFirmwarePcd != nullptr) return EFI_SUCCESS;
  EFI_HANDLE Handle = nullptr;
  UINTN Size = sizeof(Handle);
  EFI_STATUS Status = gBS->LocateHandle(ByProtocol, &gEfiPcdProtocolGuid, nullptr, &Size, &Handle);
  if (Status == EFI_BUFFER_TOO_SMALL) {
    // More than one instance: the first is the one LocateProtocol returns, and the one replaced.
    EFI_HANDLE *Handles = nullptr;
    Status = gBS->LocateHandleBuffer(ByProtocol, &gEfiPcdProtocolGuid, nullptr, &Size, &Handles);
    if (EFI_ERROR(Status)) return Status;
    Handle = Handles[0];
    gBS->FreePool(Handles);
  }
  if (EFI_ERROR(Status)) {
    // No PCD driver at all: install the names alone.
    static EFI_PCD_PROTOCOL Empty{};
    mFirmwarePcd = &Empty;
    mPlatformPcd = Empty;
    mPlatformPcd.GetNextToken = PlatformGetNextToken;
    mPlatformPcd.GetPtr = PlatformGetPtr;
    mPlatformPcd.GetSize = PlatformGetSize;
    EFI_HANDLE NewHandle = nullptr;
    return gBS->InstallProtocolInterface(&NewHandle, &gEfiPcdProtocolGuid, EFI_NATIVE_INTERFACE, &mPlatformPcd);
  }
  Status = gBS->HandleProtocol(Handle, &gEfiPcdProtocolGuid, reinterpret_cast<VOID **>(&mFirmwarePcd));
  if (EFI_ERROR(Status)) return Status;
  mPlatformPcd = *mFirmwarePcd;
  mPlatformPcd.GetNextToken = PlatformGetNextToken;
  mPlatformPcd.GetPtr = PlatformGetPtr;
  mPlatformPcd.GetSize = PlatformGetSize;
  Status = gBS->ReinstallProtocolInterface(Handle, &gEfiPcdProtocolGuid, mFirmwarePcd, &mPlatformPcd);
  if (EFI_ERROR(Status)) mFirmwarePcd = nullptr;
  return Status;
}

// ---- Legacy BIOS with a BBS table ---------------------------------------------------------------------------

constexpr UINTN kMaxBbsEntries = 32;
BBS_TABLE mBbsTable[kMaxBbsEntries];
UINT16 mBbsCount = 0;
BOOLEAN mLegacyBiosInstalled = FALSE;

EFI_STATUS EFIAPI LegacyGetBbsInfo(IN EFI_LEGACY_BIOS_PROTOCOL *, OUT UINT16 *HddCount, OUT HDD_INFO **HddInfo,
                                   OUT UINT16 *BbsCount, IN OUT BBS_TABLE **BbsTable) {
  static HDD_INFO NoDisks[MAX_IDE_CONTROLLER];
  if (HddCount != nullptr) *HddCount = 0;
  if (HddInfo != nullptr) *HddInfo = NoDisks;
  if (BbsCount != nullptr) *BbsCount = mBbsCount;
  if (BbsTable != nullptr) *BbsTable = mBbsTable;
  return EFI_SUCCESS;
}

// Every other legacy service is absent on this board; the slots share one "unsupported" answer of the right
// calling convention (EFIAPI functions that return EFI_STATUS and whose arguments are ignored).
EFI_STATUS EFIAPI LegacyUnsupported() { return EFI_UNSUPPORTED; }

template <typename Slot>
Slot Unsupported() {
  return reinterpret_cast<Slot>(reinterpret_cast<VOID *>(&LegacyUnsupported));
}

EFI_LEGACY_BIOS_PROTOCOL mLegacyBios;

// ---- Flash service ----------------------------------------------------------------------------------------

EFI_GUID mFlashImageProtocolGuid = {0xADAAB2E6, 0x7757, 0x4F3E, {0x92, 0xDB, 0x21, 0x7D, 0x73, 0x77, 0x85, 0x8A}};
using FLASH_IMAGE = EFI_STATUS(EFIAPI *)(IN VOID *Image, IN OUT UINTN *ImageSize);
struct FLASH_IMAGE_PROTOCOL {
  FLASH_IMAGE FlashImage;
};
EFI_STATUS mFlashResult = EFI_SUCCESS;

EFI_STATUS EFIAPI PlatformFlashImage(IN VOID *Image, IN OUT UINTN *ImageSize) {
  ReportLine("flashimage size=")
      .Decimal(ImageSize == nullptr ? 0 : *ImageSize)
      .Text(" first=")
      .Bytes(Image, Image == nullptr || ImageSize == nullptr || *ImageSize < 8 ? 0 : 8)
      .Text(" returns=")
      .Status(mFlashResult)
      .End();
  return mFlashResult;
}

FLASH_IMAGE_PROTOCOL mFlashService = {PlatformFlashImage};

}  // namespace

EFI_STATUS CmdPcdName(const ScenarioLine &Line, ReportLine &Report) {
  if (mLoaderNameCount == kMaxLoaderNames) return EFI_OUT_OF_RESOURCES;
  if (!WordToWide(Line.Words[1], mLoaderNames[mLoaderNameCount], kLoaderNameChars)) return EFI_BAD_BUFFER_SIZE;
  mLoaderNameCount++;
  Report.Text(" token=").Decimal(mLoaderNameCount);
  return InstallPlatformPcd();
}

EFI_STATUS CmdLegacyBios(const ScenarioLine &, ReportLine &) {
  if (mLegacyBiosInstalled) return EFI_ALREADY_STARTED;
  mLegacyBios.Int86 = Unsupported<EFI_LEGACY_BIOS_INT86>();
  mLegacyBios.FarCall86 = Unsupported<EFI_LEGACY_BIOS_FARCALL86>();
  mLegacyBios.CheckPciRom = Unsupported<EFI_LEGACY_BIOS_CHECK_ROM>();
  mLegacyBios.InstallPciRom = Unsupported<EFI_LEGACY_BIOS_INSTALL_ROM>();
  mLegacyBios.LegacyBoot = Unsupported<EFI_LEGACY_BIOS_BOOT>();
  mLegacyBios.UpdateKeyboardLedStatus = Unsupported<EFI_LEGACY_BIOS_UPDATE_KEYBOARD_LED_STATUS>();
  mLegacyBios.GetBbsInfo = LegacyGetBbsInfo;
  mLegacyBios.ShadowAllLegacyOproms = Unsupported<EFI_LEGACY_BIOS_SHADOW_ALL_LEGACY_OPROMS>();
  mLegacyBios.PrepareToBootEfi = Unsupported<EFI_LEGACY_BIOS_PREPARE_TO_BOOT_EFI>();
  mLegacyBios.GetLegacyRegion = Unsupported<EFI_LEGACY_BIOS_GET_LEGACY_REGION>();
  mLegacyBios.CopyLegacyRegion = Unsupported<EFI_LEGACY_BIOS_COPY_LEGACY_REGION>();
  mLegacyBios.BootUnconventionalDevice = Unsupported<EFI_LEGACY_BIOS_BOOT_UNCONVENTIONAL_DEVICE>();
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = gBS->InstallProtocolInterface(&Handle, &gEfiLegacyBiosProtocolGuid, EFI_NATIVE_INTERFACE,
                                                    &mLegacyBios);
  mLegacyBiosInstalled = !EFI_ERROR(Status);
  return Status;
}

EFI_STATUS CmdBbsEntry(const ScenarioLine &Line, ReportLine &) {
  UINT64 Index, DeviceType, Priority = 0;
  if (!ParseUnsigned(Line.Words[1], &Index) || Index >= kMaxBbsEntries || !ParseUnsigned(Line.Words[2], &DeviceType) ||
      DeviceType > MAX_UINT16 || (Line.WordCount == 4 && (!ParseUnsigned(Line.Words[3], &Priority) || Priority > MAX_UINT16))) {
    return EFI_INVALID_PARAMETER;
  }
  BBS_TABLE &Entry = mBbsTable[Index];
  Entry.DeviceType = static_cast<UINT16>(DeviceType);
  Entry.BootPriority = static_cast<UINT16>(Priority);
  if (Index >= mBbsCount) mBbsCount = static_cast<UINT16>(Index + 1);
  return EFI_SUCCESS;
}

EFI_STATUS CmdBbsReport(const ScenarioLine &, ReportLine &Report) {
  Report.Text(" priorities=");
  for (UINT16 Index = 0; Index < mBbsCount; Index++) {
    if (Index > 0) Report.Text(",");
    Report.Hex(mBbsTable[Index].BootPriority);
  }
  return EFI_SUCCESS;
}

EFI_STATUS CmdFlashService(const ScenarioLine &Line, ReportLine &) {
  UINT64 Result = EFI_SUCCESS;
  if (Line.WordCount == 2 && !ParseUnsigned(Line.Words[1], &Result)) return EFI_INVALID_PARAMETER;
  mFlashResult = static_cast<EFI_STATUS>(Result);
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &mFlashImageProtocolGuid, EFI_NATIVE_INTERFACE, &mFlashService);
}

// "probe": looks at the platform services the way a driver does (LocateProtocol, then the protocol's own calls)
// and reports what it sees, so a scenario can show they answer before any driver relies on them.
EFI_STATUS CmdProbe(const ScenarioLine &Line, ReportLine &Report) {
  if (WordIs(Line.Words[1], "pcd")) {
    EFI_PCD_PROTOCOL *Pcd = nullptr;
    EFI_STATUS Status = gBS->LocateProtocol(&gEfiPcdProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Pcd));
    if (EFI_ERROR(Status)) return Status;
    UINTN Token = 0;
    for (UINTN Count = 0; Count <= kMaxLoaderNames; Count++) {
      Status = Pcd->GetNextToken(&mLoaderNameTokenSpace, &Token);
      if (EFI_ERROR(Status) || Token == 0) break;
      Report.Text(" \"").Wide(static_cast<CHAR16 *>(Pcd->GetPtr(&mLoaderNameTokenSpace, Token))).Text("\"");
    }
    return Status;
  }
  if (WordIs(Line.Words[1], "legacybios")) {
    EFI_LEGACY_BIOS_PROTOCOL *LegacyBios = nullptr;
    EFI_STATUS Status =
        gBS->LocateProtocol(&gEfiLegacyBiosProtocolGuid, nullptr, reinterpret_cast<VOID **>(&LegacyBios));
    if (EFI_ERROR(Status)) return Status;
    UINT16 HddCount = 0, BbsCount = 0;
    HDD_INFO *HddInfo = nullptr;
    BBS_TABLE *Table = nullptr;
    Status = LegacyBios->GetBbsInfo(LegacyBios, &HddCount, &HddInfo, &BbsCount, &Table);
    Report.Text(" entries=").Decimal(BbsCount);
    for (UINT16 Index = 0; !EFI_ERROR(Status) && Index < BbsCount; Index++) {
      Report.Text(Index == 0 ? " types=" : ",").Hex(Table[Index].DeviceType);
    }
    return Status;
  }
  if (WordIs(Line.Words[1], "flash")) {
    FLASH_IMAGE_PROTOCOL *Flash = nullptr;
    EFI_STATUS Status = gBS->LocateProtocol(&mFlashImageProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Flash));
    if (EFI_ERROR(Status)) return Status;
    UINT8 Image[16] = {'P', 'R', 'O', 'B', 'E'};
    UINTN Size = sizeof(Image);
    return Flash->FlashImage(Image, &Size);
  }
  return EFI_INVALID_PARAMETER;
}
