#include "CheckpointDatabase.h"

#include <Library/UefiBootServicesTableLib.h>

#include "PlatformGuids.h"

namespace {

struct ListLink {
  ListLink *Forward;
  ListLink *Back;
};
static_assert(sizeof(ListLink) == 16);

using CheckpointHandlerFunction = VOID(EFIAPI *)(VOID *Event, VOID *Context);

constexpr UINT32 kEntrySignature = SIGNATURE_32('H', 'P', 'C', 'H');
constexpr UINT32 kHandlerSignature = SIGNATURE_32('H', 'P', 'C', 'P');
// Records are linked through the list link at offset 8 of each record.
constexpr UINTN kRecordLinkOffset = 8;

UINT8 *RecordOf(ListLink *Link) { return reinterpret_cast<UINT8 *>(Link) - kRecordLinkOffset; }

UINT32 ReadUint32(const UINT8 *Record, UINTN Offset) {
  UINT32 Value;
  gBS->CopyMem(&Value, const_cast<UINT8 *>(Record + Offset), sizeof(Value));
  return Value;
}

BOOLEAN GuidAt(const UINT8 *Record, UINTN Offset, const EFI_GUID &Guid) {
  EFI_GUID Stored;
  gBS->CopyMem(&Stored, const_cast<UINT8 *>(Record + Offset), sizeof(Stored));
  return Stored == Guid;
}

// Calls the handlers of one level list; returns FALSE if the list is longer than the bound or malformed.
BOOLEAN RunLevelList(ListLink *Head, const EFI_GUID &Checkpoint, UINTN *HandlerCount) {
  UINTN Links = 0;
  for (ListLink *Link = Head->Forward; Link != Head; Link = Link->Forward) {
    if (Link == nullptr || ++Links > kCheckpointMaxLinks) return FALSE;
    UINT8 *Handler = RecordOf(Link);
    if (ReadUint32(Handler, 0) != kHandlerSignature || !GuidAt(Handler, kCheckpointHandlerGuidOffset, Checkpoint)) {
      continue;
    }
    CheckpointHandlerFunction Function;
    gBS->CopyMem(&Function, Handler + kCheckpointHandlerFunctionOffset, sizeof(Function));
    if (Function != nullptr) {
      Function(nullptr, nullptr);
      (*HandlerCount)++;
    }
  }
  return TRUE;
}

}  // namespace

EFI_STATUS PublishCheckpointDatabase(BOOLEAN *FoundExisting) {
  VOID *Existing = nullptr;
  *FoundExisting = !EFI_ERROR(gBS->LocateProtocol(&gCheckpointDatabaseGuid, nullptr, &Existing));
  if (*FoundExisting) return EFI_SUCCESS;
  ListLink *Head = nullptr;
  EFI_STATUS Status = gBS->AllocatePool(EfiBootServicesData, sizeof(ListLink), reinterpret_cast<VOID **>(&Head));
  if (EFI_ERROR(Status)) return Status;
  Head->Forward = Head;
  Head->Back = Head;
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &gCheckpointDatabaseGuid, EFI_NATIVE_INTERFACE, Head);
}

EFI_STATUS DispatchCheckpoint(const EFI_GUID &Checkpoint, UINTN *HandlerCount) {
  *HandlerCount = 0;
  ListLink *Head = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gCheckpointDatabaseGuid, nullptr, reinterpret_cast<VOID **>(&Head));
  if (EFI_ERROR(Status)) return Status;
  UINTN Links = 0;
  for (ListLink *Link = Head->Forward; Link != Head; Link = Link->Forward) {
    if (Link == nullptr || ++Links > kCheckpointMaxLinks) return EFI_VOLUME_CORRUPTED;
    UINT8 *Entry = RecordOf(Link);
    if (ReadUint32(Entry, 0) != kEntrySignature || !GuidAt(Entry, kCheckpointEntryGuidOffset, Checkpoint)) {
      continue;
    }
    for (UINTN Level = 0; Level < kCheckpointLevelCount; Level++) {
      auto *LevelHead = reinterpret_cast<ListLink *>(Entry + kCheckpointEntryFirstListsOffset + Level * 16);
      if (!RunLevelList(LevelHead, Checkpoint, HandlerCount)) return EFI_VOLUME_CORRUPTED;
    }
    UINT64 Fired = 1;
    gBS->CopyMem(Entry + kCheckpointEntryStateOffset, &Fired, sizeof(Fired));
  }
  return EFI_SUCCESS;
}
