// varprobe: runs the variable-service case table on the firmware's own services and reports one line per case,
// "varprobe <case> status=0x... size=N attributes=0x...", then "varprobe left=N" for the probe's variables still
// present (0: it cleaned up). The host model's parity test expects the same table.
#include <Library/UefiRuntimeServicesTableLib.h>

#include "ShimCommands.h"
#include "VariableProbeCases.h"

namespace {

VOID ReportCase(const VariableProbeResult &Result, VOID *) {
  ReportLine("varprobe ")
      .Text(Result.Case)
      .Text(" status=")
      .Status(Result.Status)
      .Text(" size=")
      .Decimal(Result.Size)
      .Text(" attributes=")
      .Hex(Result.Attributes)
      .End();
}

}  // namespace

EFI_STATUS CmdVariableProbe(const ScenarioLine &, ReportLine &Report) {
  UINTN LeftOver = 0;
  RunVariableProbe(*gRT, ReportCase, nullptr, &LeftOver);
  Report.Text(" cases=").Decimal(VariableProbeCaseCount()).Text(" left=").Decimal(LeftOver);
  return LeftOver == 0 ? EFI_SUCCESS : EFI_ABORTED;
}
