// The protocol through which a host-model test tells the probe image what its entry point does, and through which
// the probe reports back. The test installs it before starting the probe; each probe instance finds the newest.
#pragma once
#include <uefi/Uefi.h>

#define HOST_PROBE_CONTROL_GUID \
  {0x3f1c9a52, 0x7e0b, 0x4d61, {0xa8, 0x2e, 0x51, 0x9b, 0x0c, 0x64, 0xd7, 0x3a}}

typedef enum {
  ProbeCountStarts,          // count starts in a module global and report its address and value
  ProbeResetInEntry,         // ResetSystem(ResetType, Status) from the entry point
  ProbeResetOnNotify,        // return; ResetSystem from a notification on Protocol at TPL_CALLBACK
  ProbeExitInEntry,          // Exit(ImageHandle, Status) from the entry point
  ProbeLeakPool,             // allocate LeakSize bytes of pool and keep them
  ProbeFailLeavingInterface  // install Protocol with an interface inside the image, then fail with Status
} HOST_PROBE_ACTION;

typedef struct {
  HOST_PROBE_ACTION Action;
  EFI_STATUS Status;
  EFI_RESET_TYPE ResetType;
  EFI_GUID Protocol;
  UINTN LeakSize;
  // Written by the probe.
  UINT32 *StartCounter;
  UINT32 StartCount;
  BOOLEAN ReturnedAfterReset;  // set if ResetSystem or Exit ever returned to the probe
} HOST_PROBE_CONTROL;

inline EFI_GUID gHostProbeControlGuid = HOST_PROBE_CONTROL_GUID;
EFI_PROTOCOL_GUID_TRAIT(HOST_PROBE_CONTROL, gHostProbeControlGuid);
