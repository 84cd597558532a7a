// Pool memory through the boot-services table: what is outstanding, fault injection, and bad frees.
#include "BoardFixture.h"

#include <algorithm>

namespace host::test {
namespace {

class PoolTest : public BoardTest {
 protected:
  VOID *Allocate(UINTN Size, EFI_STATUS Expected = EFI_SUCCESS) {
    VOID *Buffer = reinterpret_cast<VOID *>(1);
    EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, Size, &Buffer), Expected);
    return Buffer;
  }
};

TEST_F(PoolTest, OutstandingAllocationsAreCountedUntilFreed) {
  size_t Count = Board.Pool().OutstandingCount();
  size_t Bytes = Board.Pool().OutstandingBytes();
  VOID *First = Allocate(10);
  VOID *Second = Allocate(300);
  EXPECT_EQ(Board.Pool().OutstandingCount(), Count + 2);
  EXPECT_EQ(Board.Pool().OutstandingBytes(), Bytes + 310);
  EXPECT_EQ(Bs->FreePool(First), EFI_SUCCESS);
  EXPECT_EQ(Board.Pool().OutstandingCount(), Count + 1);
  EXPECT_EQ(Board.Pool().OutstandingBytes(), Bytes + 300);
  // The test itself is no image: its allocations belong to nobody.
  EXPECT_EQ(Board.Pool().Outstanding().back().Owner, nullptr);
  EXPECT_EQ(Bs->FreePool(Second), EFI_SUCCESS);
  EXPECT_EQ(Board.Pool().BadFrees(), 0u);
}

TEST_F(PoolTest, TheNthAllocationFromNowFails) {
  Board.Pool().FailAllocation(2);
  VOID *First = Allocate(8);
  EXPECT_NE(First, nullptr);
  EXPECT_EQ(Allocate(8, EFI_OUT_OF_RESOURCES), nullptr) << "a failed allocation leaves the buffer NULL";
  VOID *Third = Allocate(8);
  EXPECT_NE(Third, nullptr) << "only one allocation fails";
  Bs->FreePool(First);
  Bs->FreePool(Third);
}

TEST_F(PoolTest, ServicesThatAllocateForTheCallerFailCleanly) {
  EFI_GUID Guid = TestGuid(50);
  UINT32 Interface = 0;
  Board.InstallProtocol(Guid, &Interface);
  size_t Before = Board.Pool().OutstandingCount();
  Board.Pool().FailAllocation(1);
  UINTN Count = 0;
  EFI_HANDLE *Handles = nullptr;
  EXPECT_EQ(Bs->LocateHandleBuffer(ByProtocol, &Guid, nullptr, &Count, &Handles), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Handles, nullptr);
  EXPECT_EQ(Board.Pool().OutstandingCount(), Before);
}

TEST_F(PoolTest, FreshPoolIsNotZeroed) {
  auto *Bytes = static_cast<UINT8 *>(Allocate(16));
  EXPECT_TRUE(std::all_of(Bytes, Bytes + 16, [](UINT8 Byte) { return Byte == PoolAllocator::kFreshFill; }));
  Bs->FreePool(Bytes);
}

TEST_F(PoolTest, BadFreesAndTypesAreRefused) {
  UINT64 NotFromPool = 0;
  EXPECT_EQ(Bs->FreePool(&NotFromPool), EFI_INVALID_PARAMETER);
  VOID *Buffer = Allocate(4);
  EXPECT_EQ(Bs->FreePool(Buffer), EFI_SUCCESS);
  EXPECT_EQ(Bs->FreePool(Buffer), EFI_INVALID_PARAMETER) << "double free";
  EXPECT_EQ(Board.Pool().BadFrees(), 2u);
  EXPECT_EQ(Bs->AllocatePool(EfiConventionalMemory, 4, &Buffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 4, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(PoolTest, PagesAreAlignedAndFreedByTheirExactCount) {
  EFI_PHYSICAL_ADDRESS Address = 0;
  ASSERT_EQ(Bs->AllocatePages(AllocateAnyPages, EfiBootServicesData, 3, &Address), EFI_SUCCESS);
  EXPECT_EQ(Address % EFI_PAGE_SIZE, 0u);
  EXPECT_EQ(Board.Pool().OutstandingPages(), 3u);
  EXPECT_EQ(Bs->FreePages(Address, 2), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->FreePages(Address, 3), EFI_SUCCESS);
  EXPECT_EQ(Board.Pool().OutstandingPages(), 0u);
  EXPECT_EQ(Bs->AllocatePages(AllocateAddress, EfiBootServicesData, 1, &Address), EFI_NOT_FOUND);
}

}  // namespace
}  // namespace host::test
