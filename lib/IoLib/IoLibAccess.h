// The four primitive accesses IoLib is built on; the firmware image and the host image each provide them.
// Private to lib/IoLib. Width is 1, 2, 4 or 8 bytes.
#pragma once
#include <uefi/UefiBaseType.h>

namespace IoLibAccess {

UINT64 PortRead(UINTN Port, UINTN Width);
VOID PortWrite(UINTN Port, UINTN Width, UINT64 Value);
UINT64 MemoryRead(UINTN Address, UINTN Width);
VOID MemoryWrite(UINTN Address, UINTN Width, UINT64 Value);

}  // namespace IoLibAccess
