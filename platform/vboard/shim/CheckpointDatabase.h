// This test platform's checkpoint database and dispatcher.
//
// The database is a doubly linked list head (forward, back) published as the interface of protocol
// gCheckpointDatabaseGuid. Drivers append a 224-byte entry per checkpoint GUID ("HPCH") and a 96-byte handler
// record per registration ("HPCP") to lists inside it; the layout is fixed because drivers and the platform both
// read it (docs/shim-scenarios.md has the table). A real board's dispatcher is its own code; this one calls the
// handlers of the first set of level lists in level-table order (16, 9, 8, 7, 6) and then marks the entry as
// fired (the state field at 184 becomes 1, so a later registration gets EFI_WARN_STALE_DATA).
#pragma once
#include <uefi/Uefi.h>

inline constexpr UINTN kCheckpointEntrySize = 224;
inline constexpr UINTN kCheckpointHandlerSize = 96;
inline constexpr UINTN kCheckpointEntryStateOffset = 184;
inline constexpr UINTN kCheckpointEntryLevelOffset = 192;
inline constexpr UINTN kCheckpointEntryGuidOffset = 196;
inline constexpr UINTN kCheckpointEntryFirstListsOffset = 24;
inline constexpr UINTN kCheckpointHandlerGuidOffset = 40;
inline constexpr UINTN kCheckpointHandlerFunctionOffset = 64;
inline constexpr UINTN kCheckpointLevelCount = 5;
// Bound on the links followed in one list, so a corrupted list cannot hang the boot.
inline constexpr UINTN kCheckpointMaxLinks = 4096;

// Installs an empty database head unless one is installed already (FoundExisting tells which).
EFI_STATUS PublishCheckpointDatabase(BOOLEAN *FoundExisting);
// Calls every handler registered under Checkpoint; HandlerCount receives how many ran.
EFI_STATUS DispatchCheckpoint(const EFI_GUID &Checkpoint, UINTN *HandlerCount);
