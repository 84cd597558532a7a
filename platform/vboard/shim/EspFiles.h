// Files on the volume the shim was loaded from (the ESP of the virtual board).
#pragma once
#include <uefi/Uefi.h>

inline constexpr UINTN kEspFileMaxSize = 32 * 1024 * 1024;

// Reads the whole file Path (e.g. u"\\scenario.txt") into a new boot-services pool buffer that the caller frees
// with gBS->FreePool. A file larger than kEspFileMaxSize is refused with EFI_BAD_BUFFER_SIZE.
EFI_STATUS ReadEspFile(const CHAR16 *Path, UINT8 **Data, UINTN *Size);
