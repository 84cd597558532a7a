// MemoryAllocationLib over the boot-services pool, and PoolOwner, the RAII owner the drivers use for buffers
// that one operation allocates and frees.
#include <Library/MemoryAllocationLib.h>
#include <Library/PoolOwner.h>

#include <cstring>

#include "FakeBootServices.h"

namespace {

using MemoryAllocationLib = BootServicesTest;

TEST_F(MemoryAllocationLib, AllocatesBootServicesData) {
  VOID *Buffer = AllocatePool(24);
  ASSERT_NE(Buffer, nullptr);
  ASSERT_EQ(Fake.Live.count(Buffer), 1u);
  EXPECT_EQ(Fake.Live[Buffer].Type, EfiBootServicesData);
  EXPECT_EQ(Fake.Live[Buffer].Size, 24u);
  FreePool(Buffer);
  EXPECT_TRUE(Fake.Live.empty());
}

TEST_F(MemoryAllocationLib, ZeroPoolIsZeroedAndCopyPoolIsACopy) {
  auto *Zeroed = static_cast<UINT8 *>(AllocateZeroPool(64));
  ASSERT_NE(Zeroed, nullptr);
  for (UINTN Index = 0; Index < 64; Index++) {
    ASSERT_EQ(Zeroed[Index], 0) << Index;  // the fake fills new pool with 0xAA
  }
  const char Text[] = "backup.cfg";
  auto *Copy = static_cast<char *>(AllocateCopyPool(sizeof(Text), Text));
  ASSERT_NE(Copy, nullptr);
  EXPECT_NE(Copy, Text);
  EXPECT_STREQ(Copy, Text);
  FreePool(Zeroed);
  FreePool(Copy);
}

TEST_F(MemoryAllocationLib, ReturnsNullWhenThePoolIsExhausted) {
  Fake.FailAfter = 0;
  EXPECT_EQ(AllocatePool(8), nullptr);
  EXPECT_EQ(AllocateZeroPool(8), nullptr);
  EXPECT_EQ(AllocateCopyPool(4, "abc"), nullptr);
  EXPECT_EQ(Fake.AllocateCalls, 3u);
}

TEST_F(MemoryAllocationLib, ReallocateKeepsTheContentsAndTheOldBufferOnFailure) {
  auto *Old = static_cast<UINT8 *>(AllocateCopyPool(4, "\x01\x02\x03\x04"));
  auto *Grown = static_cast<UINT8 *>(ReallocatePool(4, 8, Old));
  ASSERT_NE(Grown, nullptr);
  EXPECT_EQ(std::memcmp(Grown, "\x01\x02\x03\x04\x00\x00\x00\x00", 8), 0);
  EXPECT_EQ(Fake.Live.count(Old), 0u);  // the old buffer went back to the pool

  auto *Shrunk = static_cast<UINT8 *>(ReallocatePool(8, 2, Grown));
  ASSERT_NE(Shrunk, nullptr);
  EXPECT_EQ(std::memcmp(Shrunk, "\x01\x02", 2), 0);

  Fake.FailAfter = 0;
  EXPECT_EQ(ReallocatePool(2, 100, Shrunk), nullptr);
  EXPECT_EQ(Fake.Live.count(Shrunk), 1u);  // still the caller's
  FreePool(Shrunk);
}

TEST_F(MemoryAllocationLib, FreePoolIgnoresNull) {
  FreePool(nullptr);
  EXPECT_EQ(Fake.FreeCalls, 0u);
}

TEST(MemoryAllocationLibWithoutBootServices, ReturnsNull) {
  EFI_BOOT_SERVICES *Saved = gBS;
  gBS = nullptr;
  EXPECT_EQ(AllocatePool(8), nullptr);
  FreePool(reinterpret_cast<VOID *>(0x1000));  // nothing to call: must not crash
  gBS = Saved;
}

struct Record {
  UINT32 Id;
  UINT32 Size;
};

using PoolOwnerTest = BootServicesTest;

TEST_F(PoolOwnerTest, FreesOnEveryWayOut) {
  {
    PoolOwner<Record> Owner = AllocateZeroPoolOf<Record>(3);
    ASSERT_TRUE(Owner);
    Owner[2].Id = 7;
    EXPECT_EQ(Owner.Get()[2].Id, 7u);
    EXPECT_EQ(Fake.Live.size(), 1u);
  }
  EXPECT_TRUE(Fake.Live.empty());
}

TEST_F(PoolOwnerTest, ReleaseHandsTheBufferOver) {
  Record *Kept = nullptr;
  {
    PoolOwner<Record> Owner = AllocateZeroPoolOf<Record>();
    Owner->Id = 1;
    Kept = Owner.Release();
    EXPECT_FALSE(Owner);
  }
  ASSERT_EQ(Fake.Live.count(Kept), 1u);
  EXPECT_EQ(Kept->Id, 1u);
  FreePool(Kept);
}

TEST_F(PoolOwnerTest, OutPointerAndResetFreeWhatWasHeld) {
  PoolOwner<EFI_HANDLE> Handles(static_cast<EFI_HANDLE *>(AllocatePool(16)));
  VOID *First = Handles.Get();
  EFI_HANDLE **Out = Handles.OutPointer();  // as LocateHandleBuffer would receive it
  EXPECT_EQ(Fake.Live.count(First), 0u);
  *Out = static_cast<EFI_HANDLE *>(AllocatePool(32));
  EXPECT_EQ(Fake.Live.size(), 1u);
  Handles.Reset(static_cast<EFI_HANDLE *>(AllocatePool(8)));
  EXPECT_EQ(Fake.Live.size(), 1u);
  PoolOwner<EFI_HANDLE> Moved(static_cast<PoolOwner<EFI_HANDLE> &&>(Handles));
  EXPECT_FALSE(Handles);
  EXPECT_TRUE(Moved);
}

TEST_F(PoolOwnerTest, SizeOverflowGivesAnEmptyOwner) {
  PoolOwner<Record> Owner = AllocateZeroPoolOf<Record>(MAX_UINTN / 4);
  EXPECT_FALSE(Owner);
  EXPECT_EQ(Fake.AllocateCalls, 0u);
  Fake.FailAfter = 0;
  EXPECT_FALSE(AllocateZeroPoolOf<Record>(1));
}

}  // namespace
