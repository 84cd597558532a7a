// The variable-service cases drivers depend on, run against a runtime services table: on the virtual board the
// firmware's own (the shim's `varprobe`), on the host the model's (its parity test). Both print or compare the
// same results, so the host model can be held to what the firmware really answers.
//
// Every case works on variables of a private vendor GUID, removes them before and after, and reports one result:
// the status of the call under test and two numbers whose meaning the case table documents (mostly the data size
// and attributes a GetVariable finds afterwards, 0 and 0 when the variable does not exist).
#pragma once
#include <uefi/Uefi.h>

// {5A554C00-7A9B-4D1E-8F3C-0B1D2E3F4A5B}: nothing but the probe uses it.
inline constexpr EFI_GUID gVariableProbeGuid = {0x5A554C00, 0x7A9B, 0x4D1E,
                                                {0x8F, 0x3C, 0x0B, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B}};

struct VariableProbeResult {
  const CHAR8 *Case;
  EFI_STATUS Status;
  UINT64 Size;
  UINT64 Attributes;
};

using VariableProbeSink = VOID (*)(const VariableProbeResult &Result, VOID *Context);

// Runs every case in table order, handing each result to Sink. Afterwards LeftOver receives how many variables
// of the probe's vendor GUID still exist (0 when the probe cleaned up after itself).
VOID RunVariableProbe(EFI_RUNTIME_SERVICES &Services, VariableProbeSink Sink, VOID *Context, UINTN *LeftOver);

// Number of cases RunVariableProbe reports.
UINTN VariableProbeCaseCount();

// The runtime table: creates four variables (non-volatile boot-service only, non-volatile runtime, volatile
// runtime, volatile boot-service only), calls EnterRuntime (ExitBootServices on the firmware; on failure its
// status is returned and no case runs), then runs cases that build on each other in table order, as a runtime
// caller (an OS) sees the services. LeftOver: the probe's variables still visible. The boot-service-only
// variable cannot be deleted at runtime; the next boot's RunVariableProbe removes it.
using VariableProbeHook = EFI_STATUS (*)(VOID *Context);
EFI_STATUS RunVariableRuntimeProbe(EFI_RUNTIME_SERVICES &Services, VariableProbeHook EnterRuntime,
                                   VariableProbeSink Sink, VOID *Context, UINTN *LeftOver);
UINTN VariableRuntimeProbeCaseCount();
