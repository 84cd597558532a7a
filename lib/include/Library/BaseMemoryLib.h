// BaseMemoryLib: byte-buffer copy, fill, compare and GUID helpers with EDK II's contracts
// (MdePkg/Include/Library/BaseMemoryLib.h). Length 0 is always allowed and touches nothing.
#pragma once
#include <uefi/UefiBaseType.h>

// Copies Length bytes; the buffers may overlap (the copy behaves as if through a temporary buffer).
VOID *CopyMem(OUT VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length);
VOID *SetMem(OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value);
VOID *SetMem16(OUT VOID *Buffer, IN UINTN Length, IN UINT16 Value);  // Length in bytes, a multiple of 2
VOID *SetMem32(OUT VOID *Buffer, IN UINTN Length, IN UINT32 Value);  // Length in bytes, a multiple of 4
VOID *ZeroMem(OUT VOID *Buffer, IN UINTN Length);
// 0 when equal, else the difference of the first differing bytes (Destination - Source), as unsigned bytes.
INTN CompareMem(IN CONST VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length);
// First byte equal to Value within Length bytes, or NULL.
VOID *ScanMem8(IN CONST VOID *Buffer, IN UINTN Length, IN UINT8 Value);
BOOLEAN IsZeroBuffer(IN CONST VOID *Buffer, IN UINTN Length);

GUID *CopyGuid(OUT GUID *DestinationGuid, IN CONST GUID *SourceGuid);
BOOLEAN CompareGuid(IN CONST GUID *Guid1, IN CONST GUID *Guid2);
BOOLEAN IsZeroGuid(IN CONST GUID *Guid);
