// The image's view of the firmware: set by _ModuleEntryPoint before any driver code runs.
#pragma once
#include <uefi/Uefi.h>

extern EFI_HANDLE gImageHandle;
extern EFI_SYSTEM_TABLE *gST;
extern EFI_BOOT_SERVICES *gBS;
