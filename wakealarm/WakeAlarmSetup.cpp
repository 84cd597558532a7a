// WakeAlarmSetup driver entry point.
#include <Library/UefiDriverEntryPoint.h>

EFI_STATUS EFIAPI WakeAlarmSetupEntryPoint(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
  (VOID) ImageHandle;
  (VOID) SystemTable;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ProcessModuleEntryPointList(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
  return WakeAlarmSetupEntryPoint(ImageHandle, SystemTable);
}
