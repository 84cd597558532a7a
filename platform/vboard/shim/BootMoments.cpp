// The boot moments a board's DXE and BDS phases mark by installing protocols, in the order a boot reaches them:
// variables writable, setup pages wanted, boot checkpoint, update check. A real board installs these from its
// own platform drivers and boot manager; the shim installs each when the scenario says so.
#include <Library/UefiBootServicesTableLib.h>
#include <uefi/Pi/PiHob.h>
#include <uefi/Protocol/VariableWrite.h>

#include "CheckpointDatabase.h"
#include "PlatformGuids.h"
#include "ShimCommands.h"

namespace {

// Installs Protocol with no interface on a new handle, as the platform announces a moment.
EFI_STATUS InstallOnNewHandle(EFI_GUID *Protocol) {
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, Protocol, EFI_NATIVE_INTERFACE, nullptr);
}

EFI_HOB_HANDOFF_INFO_TABLE *FindHandoffHob() {
  for (UINTN Index = 0; Index < gST->NumberOfTableEntries; Index++) {
    EFI_CONFIGURATION_TABLE &Table = gST->ConfigurationTable[Index];
    if (Table.VendorGuid == gEfiHobListGuid) {
      auto *Hob = static_cast<EFI_HOB_HANDOFF_INFO_TABLE *>(Table.VendorTable);
      return Hob != nullptr && Hob->Header.HobType == EFI_HOB_TYPE_HANDOFF ? Hob : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

EFI_STATUS CmdBootMode(const ScenarioLine &Line, ReportLine &Report) {
  UINT64 Mode;
  if (!ParseUnsigned(Line.Words[1], &Mode) || Mode > MAX_UINT32) return EFI_INVALID_PARAMETER;
  EFI_HOB_HANDOFF_INFO_TABLE *Handoff = FindHandoffHob();
  if (Handoff == nullptr) return EFI_NOT_FOUND;
  Report.Text(" previous=").Hex(Handoff->BootMode);
  Handoff->BootMode = static_cast<EFI_BOOT_MODE>(Mode);
  return EFI_SUCCESS;
}

EFI_STATUS CmdVariableWrite(const ScenarioLine &, ReportLine &) {
  return InstallOnNewHandle(&gEfiVariableWriteArchProtocolGuid);
}

EFI_STATUS CmdPageTrigger(const ScenarioLine &, ReportLine &) { return InstallOnNewHandle(&gPageInstallTriggerGuid); }

EFI_STATUS CmdUpdateTrigger(const ScenarioLine &, ReportLine &) { return InstallOnNewHandle(&gUpdateTriggerGuid); }

EFI_STATUS CmdCheckpointDatabase(const ScenarioLine &, ReportLine &Report) {
  BOOLEAN FoundExisting = FALSE;
  EFI_STATUS Status = PublishCheckpointDatabase(&FoundExisting);
  Report.Text(FoundExisting ? " head=existing" : " head=new");
  return Status;
}

EFI_STATUS CmdCheckpoint(const ScenarioLine &, ReportLine &Report) {
  UINTN HandlerCount = 0;
  EFI_STATUS Status = DispatchCheckpoint(gBootManagerCheckpointGuid, &HandlerCount);
  Report.Text(" handlers=").Decimal(HandlerCount);
  return Status;
}

EFI_STATUS CmdBootMoments(const ScenarioLine &, ReportLine &) {
  static constexpr CHAR8 kMoments[] = "varwrite\npagetrigger\ncheckpoint\nupdatetrigger\n";
  RunCommandText(kMoments, sizeof(kMoments) - 1);
  return EFI_SUCCESS;
}
