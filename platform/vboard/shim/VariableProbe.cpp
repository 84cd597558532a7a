// varprobe: runs the variable-service case table on the firmware's own services and reports one line per case,
// "varprobe <case> status=0x... size=N attributes=0x...", then "varprobe cases=N left=N" for the probe's
// variables still present (0: it cleaned up). The host model's parity test expects the same table.
//
// "varprobe runtime" runs the runtime table instead: it leaves boot services (ExitBootServices) halfway, so it
// ends the run itself: its lines go to the report channel only (the console belongs to boot services), then
// "end reset=shutdown" and ResetSystem. Use it as a scenario's last command.
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "ShimCommands.h"
#include "VariableProbeCases.h"

namespace {

constexpr UINTN kMapSlack = 8;  // descriptors of room for what allocating the map buffer itself adds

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

// A report line written straight to the report channel, for use after ExitBootServices. Same number formats as
// ReportLine (hexadecimal in capitals without leading zeros).
class ChannelLine {
 public:
  ChannelLine &Text(const CHAR8 *Text) {
    for (UINTN Index = 0; Text[Index] != 0; Index++) Put(Text[Index]);
    return *this;
  }
  ChannelLine &Number(UINT64 Value, UINT32 Base) {
    if (Base == 16) Text("0x");
    CHAR8 Digits[24];
    UINTN Count = 0;
    do {
      Digits[Count++] = "0123456789ABCDEF"[Value % Base];
      Value /= Base;
    } while (Value != 0);
    while (Count > 0) Put(Digits[--Count]);
    return *this;
  }
  VOID End() {
    Put('\n');
    ReportWriteBytes(mBuffer, mLength);
  }

 private:
  VOID Put(CHAR8 Character) {
    if (mLength < sizeof(mBuffer)) mBuffer[mLength++] = Character;
  }
  CHAR8 mBuffer[200];
  UINTN mLength = 0;
};

VOID ReportRuntimeCase(const VariableProbeResult &Result, VOID *) {
  ChannelLine()
      .Text("varprobe ")
      .Text(Result.Case)
      .Text(" status=")
      .Number(Result.Status, 16)
      .Text(" size=")
      .Number(Result.Size, 10)
      .Text(" attributes=")
      .Number(Result.Attributes, 16)
      .End();
}

// ExitBootServices with a fresh map key; a map that changed between the two calls gets another try.
EFI_STATUS LeaveBootServices(VOID *) {
  UINTN MapSize = 0, MapKey = 0, DescriptorSize = 0;
  UINT32 DescriptorVersion = 0;
  EFI_STATUS Status = gBS->GetMemoryMap(&MapSize, nullptr, &MapKey, &DescriptorSize, &DescriptorVersion);
  if (Status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(Status) ? Status : EFI_DEVICE_ERROR;
  UINTN Capacity = MapSize + kMapSlack * DescriptorSize;
  VOID *Map = nullptr;
  Status = gBS->AllocatePool(EfiLoaderData, Capacity, &Map);
  if (EFI_ERROR(Status)) return Status;
  for (UINTN Attempt = 0; Attempt < 4; Attempt++) {
    MapSize = Capacity;
    Status = gBS->GetMemoryMap(&MapSize, static_cast<EFI_MEMORY_DESCRIPTOR *>(Map), &MapKey, &DescriptorSize,
                               &DescriptorVersion);
    if (EFI_ERROR(Status)) break;
    Status = gBS->ExitBootServices(gImageHandle, MapKey);
    if (!EFI_ERROR(Status)) return EFI_SUCCESS;
  }
  return Status;  // the pool is left: after a failed ExitBootServices only the memory map calls are allowed
}

EFI_STATUS RunRuntimeProbe(ReportLine &Report) {
  UINTN LeftOver = 0;
  EFI_STATUS Status = RunVariableRuntimeProbe(*gRT, LeaveBootServices, ReportRuntimeCase, nullptr, &LeftOver);
  if (EFI_ERROR(Status)) {
    Report.Text(" step=ExitBootServices");
    return Status;
  }
  ChannelLine()
      .Text("varprobe runtime cases=")
      .Number(VariableRuntimeProbeCaseCount(), 10)
      .Text(" left=")
      .Number(LeftOver, 10)
      .Text(" status=0x0")
      .End();
  ChannelLine().Text("end reset=shutdown").End();
  gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_DEVICE_ERROR;  // ResetSystem does not return
}

}  // namespace

EFI_STATUS CmdVariableProbe(const ScenarioLine &Line, ReportLine &Report) {
  if (Line.WordCount == 2) {
    if (!WordIs(Line.Words[1], "runtime")) return EFI_INVALID_PARAMETER;
    return RunRuntimeProbe(Report);
  }
  UINTN LeftOver = 0;
  RunVariableProbe(*gRT, ReportCase, nullptr, &LeftOver);
  Report.Text(" cases=").Decimal(VariableProbeCaseCount()).Text(" left=").Decimal(LeftOver);
  return LeftOver == 0 ? EFI_SUCCESS : EFI_ABORTED;
}
