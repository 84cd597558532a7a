// MemoryAllocationLib: boot-services pool memory (EfiBootServicesData) with EDK II's contracts
// (MdePkg/Include/Library/MemoryAllocationLib.h). Every allocator returns NULL when the pool cannot satisfy the
// request (or before the boot-services table is known).
#pragma once
#include <uefi/UefiBaseType.h>

VOID *AllocatePool(IN UINTN AllocationSize);
VOID *AllocateZeroPool(IN UINTN AllocationSize);
// A new buffer of AllocationSize bytes holding a copy of Buffer's first AllocationSize bytes.
VOID *AllocateCopyPool(IN UINTN AllocationSize, IN CONST VOID *Buffer);
// A new buffer of NewSize bytes holding the first min(OldSize, NewSize) bytes of OldBuffer (which may be NULL),
// the rest zeroed; OldBuffer is freed on success and kept on failure.
VOID *ReallocatePool(IN UINTN OldSize, IN UINTN NewSize, IN VOID *OldBuffer OPTIONAL);
// Returns the buffer to the pool; NULL is ignored.
VOID FreePool(IN VOID *Buffer);
