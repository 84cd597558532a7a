// The shim's checkpoint dispatcher (platform/vboard/shim/CheckpointDatabase.cpp) against databases built by hand
// in the shared record layout, with a small fake of the boot services it uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <Library/UefiBootServicesTableLib.h>

#include "CheckpointDatabase.h"
#include "PlatformGuids.h"

namespace {

struct Link {
  Link *Forward;
  Link *Back;
};

// ---- fake boot services: one protocol slot for the database, pool from the C heap ----
VOID *mInstalledDatabase = nullptr;

EFI_STATUS EFIAPI FakeLocateProtocol(EFI_GUID *Protocol, VOID *, VOID **Interface) {
  if (!(*Protocol == gCheckpointDatabaseGuid) || mInstalledDatabase == nullptr) return EFI_NOT_FOUND;
  *Interface = mInstalledDatabase;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI FakeInstallProtocolInterface(EFI_HANDLE *Handle, EFI_GUID *Protocol, EFI_INTERFACE_TYPE,
                                               VOID *Interface) {
  if (!(*Protocol == gCheckpointDatabaseGuid)) return EFI_UNSUPPORTED;
  static int NewHandle;
  *Handle = &NewHandle;
  mInstalledDatabase = Interface;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI FakeAllocatePool(EFI_MEMORY_TYPE, UINTN Size, VOID **Buffer) {
  *Buffer = std::malloc(Size);
  return *Buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}
EFI_STATUS EFIAPI FakeFreePool(VOID *Buffer) {
  std::free(Buffer);
  return EFI_SUCCESS;
}
VOID EFIAPI FakeCopyMem(VOID *Destination, VOID *Source, UINTN Length) { std::memmove(Destination, Source, Length); }

// ---- handlers record the order they were called in ----
std::string mCalls;
VOID EFIAPI HandlerA(VOID *Event, VOID *Context) { mCalls += (Event == nullptr && Context == nullptr) ? "A" : "a?"; }
VOID EFIAPI HandlerB(VOID *, VOID *) { mCalls += "B"; }
VOID EFIAPI HandlerC(VOID *, VOID *) { mCalls += "C"; }
VOID EFIAPI HandlerOther(VOID *, VOID *) { mCalls += "X"; }

void LinkTail(Link *Head, Link *Node) {
  Node->Forward = Head;
  Node->Back = Head->Back;
  Head->Back->Forward = Node;
  Head->Back = Node;
}
void InitHead(Link *Head) { Head->Forward = Head->Back = Head; }

// A database built the way drivers build it: entries of 224 bytes, handler records of 96 bytes.
class CheckpointDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&mBootServices, 0, sizeof(mBootServices));
    mBootServices.LocateProtocol = FakeLocateProtocol;
    mBootServices.InstallProtocolInterface = FakeInstallProtocolInterface;
    mBootServices.AllocatePool = FakeAllocatePool;
    mBootServices.FreePool = FakeFreePool;
    mBootServices.CopyMem = FakeCopyMem;
    gBS = &mBootServices;
    mInstalledDatabase = nullptr;
    mCalls.clear();
    InitHead(&mHead);
  }
  void TearDown() override { gBS = nullptr; }

  UINT8 *AddEntry(const EFI_GUID &Checkpoint, const char *Signature = "HPCH") {
    mRecords.emplace_back(kCheckpointEntrySize, 0);
    UINT8 *Entry = mRecords.back().data();
    std::memcpy(Entry, Signature, 4);
    for (UINTN Level = 0; Level < 2 * kCheckpointLevelCount; Level++) {
      InitHead(reinterpret_cast<Link *>(Entry + kCheckpointEntryFirstListsOffset + 16 * Level));
    }
    std::memcpy(Entry + kCheckpointEntryGuidOffset, &Checkpoint, sizeof(EFI_GUID));
    LinkTail(&mHead, reinterpret_cast<Link *>(Entry + 8));
    return Entry;
  }

  void AddHandler(UINT8 *Entry, UINTN LevelIndex, const EFI_GUID &Checkpoint, VOID(EFIAPI *Function)(VOID *, VOID *),
                  const char *Signature = "HPCP") {
    mRecords.emplace_back(kCheckpointHandlerSize, 0);
    UINT8 *Handler = mRecords.back().data();
    std::memcpy(Handler, Signature, 4);
    std::memcpy(Handler + kCheckpointHandlerGuidOffset, &Checkpoint, sizeof(EFI_GUID));
    std::memcpy(Handler + kCheckpointHandlerFunctionOffset, &Function, sizeof(Function));
    LinkTail(reinterpret_cast<Link *>(Entry + kCheckpointEntryFirstListsOffset + 16 * LevelIndex),
             reinterpret_cast<Link *>(Handler + 8));
  }

  UINT64 State(const UINT8 *Entry) {
    UINT64 Value;
    std::memcpy(&Value, Entry + kCheckpointEntryStateOffset, sizeof(Value));
    return Value;
  }

  void Publish() { mInstalledDatabase = &mHead; }

  EFI_BOOT_SERVICES mBootServices;
  Link mHead;
  std::vector<std::vector<UINT8>> mRecords;  // each record keeps its address: only the outer vector moves
  const EFI_GUID mOtherCheckpoint = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
};

TEST_F(CheckpointDatabaseTest, CallsEveryHandlerOfTheCheckpointInLevelTableOrderOnce) {
  mRecords.reserve(16);
  UINT8 *Other = AddEntry(mOtherCheckpoint);
  AddHandler(Other, 0, mOtherCheckpoint, HandlerOther);
  UINT8 *Boot = AddEntry(gBootManagerCheckpointGuid);
  AddHandler(Boot, 4, gBootManagerCheckpointGuid, HandlerC);  // level 6
  AddHandler(Boot, 0, gBootManagerCheckpointGuid, HandlerA);  // level 16
  AddHandler(Boot, 1, gBootManagerCheckpointGuid, HandlerB);  // level 9
  Publish();
  UINTN Count = 0;
  EXPECT_EQ(DispatchCheckpoint(gBootManagerCheckpointGuid, &Count), EFI_SUCCESS);
  EXPECT_EQ(mCalls, "ABC");
  EXPECT_EQ(Count, 3u);
  EXPECT_EQ(State(Boot), 1u);   // fired: later registrations get the stale-data warning
  EXPECT_EQ(State(Other), 0u);  // another checkpoint is untouched
}

TEST_F(CheckpointDatabaseTest, SkipsRecordsWithoutTheirSignature) {
  mRecords.reserve(16);
  UINT8 *Forged = AddEntry(gBootManagerCheckpointGuid, "XXXX");
  AddHandler(Forged, 0, gBootManagerCheckpointGuid, HandlerOther);
  UINT8 *Boot = AddEntry(gBootManagerCheckpointGuid);
  AddHandler(Boot, 0, gBootManagerCheckpointGuid, HandlerOther, "HPCX");
  AddHandler(Boot, 0, mOtherCheckpoint, HandlerOther);  // right list, wrong GUID in the record
  AddHandler(Boot, 0, gBootManagerCheckpointGuid, HandlerA);
  Publish();
  UINTN Count = 0;
  EXPECT_EQ(DispatchCheckpoint(gBootManagerCheckpointGuid, &Count), EFI_SUCCESS);
  EXPECT_EQ(mCalls, "A");
  EXPECT_EQ(Count, 1u);
}

TEST_F(CheckpointDatabaseTest, DamagedListsEndTheDispatchInsteadOfLooping) {
  mRecords.reserve(16);
  UINT8 *Boot = AddEntry(gBootManagerCheckpointGuid);
  AddHandler(Boot, 0, gBootManagerCheckpointGuid, HandlerA);
  Publish();
  // The handler's forward link points back at itself: the list never returns to its head.
  Link *HandlerLink = reinterpret_cast<Link *>(Boot + kCheckpointEntryFirstListsOffset)->Forward;
  HandlerLink->Forward = HandlerLink;
  UINTN Count = 0;
  EXPECT_EQ(DispatchCheckpoint(gBootManagerCheckpointGuid, &Count), EFI_VOLUME_CORRUPTED);
  EXPECT_EQ(Count, kCheckpointMaxLinks);  // the bound, not forever

  // A null forward link in the database list itself.
  reinterpret_cast<Link *>(Boot + 8)->Forward = nullptr;
  EXPECT_EQ(DispatchCheckpoint(gBootManagerCheckpointGuid, &Count), EFI_VOLUME_CORRUPTED);
}

TEST_F(CheckpointDatabaseTest, WithoutDatabaseNothingRuns) {
  UINTN Count = 7;
  EXPECT_EQ(DispatchCheckpoint(gBootManagerCheckpointGuid, &Count), EFI_NOT_FOUND);
  EXPECT_EQ(Count, 0u);
}

TEST_F(CheckpointDatabaseTest, PublishInstallsAnEmptyHeadOnceAndFindsItAfterwards) {
  BOOLEAN Existing = TRUE;
  ASSERT_EQ(PublishCheckpointDatabase(&Existing), EFI_SUCCESS);
  EXPECT_FALSE(Existing);
  auto *Head = static_cast<Link *>(mInstalledDatabase);
  ASSERT_NE(Head, nullptr);
  EXPECT_EQ(Head->Forward, Head);
  EXPECT_EQ(Head->Back, Head);
  ASSERT_EQ(PublishCheckpointDatabase(&Existing), EFI_SUCCESS);
  EXPECT_TRUE(Existing);
  EXPECT_EQ(mInstalledDatabase, Head);
  UINTN Count = 7;
  EXPECT_EQ(DispatchCheckpoint(gBootManagerCheckpointGuid, &Count), EFI_SUCCESS);
  EXPECT_EQ(Count, 0u);
  std::free(Head);
}

}  // namespace
