// The board shim: an EFI application that the virtual board boots as \EFI\BOOT\BOOTX64.EFI. It stands in for the
// platform components of a real board that the drivers rely on (the DXE dispatcher that starts them, the
// protocols that mark the boot moments, the checkpoint dispatcher, platform data), following the scenario file
// \scenario.txt on the ESP, and reports what happened on the debug console port (ReportChannel.h).
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiDriverEntryPoint.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "EspFiles.h"
#include "ShimCommands.h"

namespace {

constexpr CHAR16 kScenarioPath[] = u"\\scenario.txt";
// Without a scenario file the shim offers its (empty) menu, so the board is still usable by hand.
constexpr CHAR8 kFallbackScenario[] = "menu\n";

VOID RunScenario(const CHAR8 *Text, UINTN Size) {
  ScenarioReader Reader(Text, Size);
  ScenarioLine Line;
  while (!gShimStopRequested && Reader.Next(Line)) RunScenarioLine(Line);
}

const CHAR8 *ResetName(EFI_RESET_TYPE Type) {
  switch (Type) {
    case EfiResetCold: return "cold";
    case EfiResetWarm: return "warm";
    default: return "shutdown";
  }
}

}  // namespace

EFI_STATUS EFIAPI ProcessModuleEntryPointList(IN EFI_HANDLE, IN EFI_SYSTEM_TABLE *) {
  // The boot manager arms a five-minute watchdog before it starts a boot option; a person in the menu or the
  // form browser may take longer.
  gBS->SetWatchdogTimer(0, 0, 0, nullptr);
  ReportLine("shim start").End();

  UINT8 *Scenario = nullptr;
  UINTN ScenarioSize = 0;
  EFI_STATUS Status = ReadEspFile(kScenarioPath, &Scenario, &ScenarioSize);
  ReportLine("scenario size=").Decimal(ScenarioSize).Text(" status=").Status(Status).End();
  if (EFI_ERROR(Status)) {
    RunScenario(kFallbackScenario, sizeof(kFallbackScenario) - 1);
  } else {
    RunScenario(reinterpret_cast<const CHAR8 *>(Scenario), ScenarioSize);
    gBS->FreePool(Scenario);
  }

  if (gShimReturnToFirmware) {
    ReportLine("end return").End();
    return EFI_SUCCESS;
  }
  ReportLine("end reset=").Text(ResetName(gShimResetType)).End();
  gRT->ResetSystem(gShimResetType, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
