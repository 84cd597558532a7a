// BaseMemoryLib GUID helpers.
#include <Library/BaseMemoryLib.h>

GUID *CopyGuid(OUT GUID *DestinationGuid, IN CONST GUID *SourceGuid) {
  CopyMem(DestinationGuid, SourceGuid, sizeof(GUID));
  return DestinationGuid;
}

BOOLEAN CompareGuid(IN CONST GUID *Guid1, IN CONST GUID *Guid2) { return CompareMem(Guid1, Guid2, sizeof(GUID)) == 0; }

BOOLEAN IsZeroGuid(IN CONST GUID *Guid) { return IsZeroBuffer(Guid, sizeof(GUID)); }
