// A small driver image for host-model tests: what its entry point does is chosen by the test through
// HOST_PROBE_CONTROL, so one image shows image loading, resets, Exit and pool attribution from a real image's
// frames.
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiDriverEntryPoint.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "ProbeControl.h"

namespace {

UINT32 mStarts = 0;
HOST_PROBE_CONTROL *mControl = nullptr;
EFI_EVENT mNotifyEvent = nullptr;
VOID *mRegistration = nullptr;
UINT64 mInterfaceInsideImage = 0;

VOID EFIAPI ResetOnNotify(IN EFI_EVENT, IN VOID *) {
  gRT->ResetSystem(mControl->ResetType, mControl->Status, 0, nullptr);
  mControl->ReturnedAfterReset = TRUE;
}

EFI_STATUS RunAction(EFI_HANDLE ImageHandle) {
  switch (mControl->Action) {
    case ProbeCountStarts:
      mStarts++;
      mControl->StartCounter = &mStarts;
      mControl->StartCount = mStarts;
      return EFI_SUCCESS;
    case ProbeResetInEntry:
      gRT->ResetSystem(mControl->ResetType, mControl->Status, 0, nullptr);
      mControl->ReturnedAfterReset = TRUE;
      return EFI_SUCCESS;
    case ProbeResetOnNotify: {
      EFI_STATUS Status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ResetOnNotify, nullptr, &mNotifyEvent);
      if (EFI_ERROR(Status)) return Status;
      return gBS->RegisterProtocolNotify(&mControl->Protocol, mNotifyEvent, &mRegistration);
    }
    case ProbeExitInEntry:
      gBS->Exit(ImageHandle, mControl->Status, 0, nullptr);
      mControl->ReturnedAfterReset = TRUE;
      return EFI_SUCCESS;
    case ProbeLeakPool: {
      VOID *Buffer = nullptr;
      return gBS->AllocatePool(EfiBootServicesData, mControl->LeakSize, &Buffer);
    }
    case ProbeFailLeavingInterface: {
      EFI_HANDLE Handle = nullptr;
      EFI_STATUS Status = gBS->InstallProtocolInterface(&Handle, &mControl->Protocol, EFI_NATIVE_INTERFACE,
                                                        &mInterfaceInsideImage);
      return EFI_ERROR(Status) ? Status : mControl->Status;
    }
  }
  return EFI_UNSUPPORTED;
}

}  // namespace

EFI_STATUS EFIAPI ProcessModuleEntryPointList(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *) {
  EFI_STATUS Status = gBS->LocateProtocol(&gHostProbeControlGuid, nullptr, reinterpret_cast<VOID **>(&mControl));
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return RunAction(ImageHandle);
}
