#pragma once
#include <uefi/Uefi.h>

extern EFI_RUNTIME_SERVICES *gRT;
