// Boot-services memory of the model: pool and page allocations from ordinary heap memory (so the sanitizers see
// every overrun and use after free), with the accounting a test asserts on (what is still allocated, by whom) and
// fault injection (the Nth allocation from now fails with EFI_OUT_OF_RESOURCES).
#pragma once
#include <uefi/Uefi.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace host {

struct PoolBlock {
  void *Address = nullptr;
  size_t Size = 0;  // bytes asked for (pages: Pages * EFI_PAGE_SIZE)
  EFI_MEMORY_TYPE Type = EfiBootServicesData;
  EFI_HANDLE Owner = nullptr;  // image whose code asked, or NULL for the platform and the test itself
  uint64_t Sequence = 0;       // 1 for the first allocation of this pool, counting pool and page allocations
  bool Pages = false;
};

class PoolAllocator {
 public:
  // Fresh pool memory is filled with this byte, so code that forgets to zero a buffer reads garbage here too.
  static constexpr uint8_t kFreshFill = 0xAF;

  PoolAllocator() = default;
  PoolAllocator(const PoolAllocator &) = delete;
  PoolAllocator &operator=(const PoolAllocator &) = delete;
  ~PoolAllocator();  // returns everything still allocated to the heap

  // Owner defaults to the caller set by the innermost CallerScope (the image whose code called a boot service).
  EFI_STATUS Allocate(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer);
  EFI_STATUS Allocate(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer, EFI_HANDLE Owner);
  EFI_STATUS Free(VOID *Buffer);
  EFI_STATUS AllocatePages(EFI_ALLOCATE_TYPE AllocType, EFI_MEMORY_TYPE Type, UINTN Pages,
                           EFI_PHYSICAL_ADDRESS *Memory);
  EFI_STATUS FreePages(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages);

  // Names the image on whose behalf the boot services allocate while the scope lives (LocateHandleBuffer and
  // friends allocate the buffer their caller frees).
  class CallerScope {
   public:
    CallerScope(PoolAllocator &Pool, EFI_HANDLE Caller) : mPool(Pool), mSaved(Pool.mCaller) { Pool.mCaller = Caller; }
    ~CallerScope() { mPool.mCaller = mSaved; }
    CallerScope(const CallerScope &) = delete;
    CallerScope &operator=(const CallerScope &) = delete;

   private:
    PoolAllocator &mPool;
    EFI_HANDLE mSaved;
  };

  // Accounting of pool (not page) allocations still outstanding; with Owner, only that image's.
  size_t OutstandingCount() const;
  size_t OutstandingBytes() const;
  size_t OutstandingCount(EFI_HANDLE Owner) const;
  size_t OutstandingBytes(EFI_HANDLE Owner) const;
  size_t OutstandingPages() const;
  std::vector<PoolBlock> Outstanding() const;  // pool and pages, in allocation order
  bool Contains(const void *Address) const { return mBlocks.count(const_cast<void *>(Address)) != 0; }

  // The Nth allocation request from now (1 = the next one; pool and pages alike) fails with
  // EFI_OUT_OF_RESOURCES. 0 cancels a pending failure.
  void FailAllocation(uint64_t N);
  uint64_t AllocationCount() const { return mSequence; }
  // FreePool/FreePages calls with an address the pool never handed out (or handed out and already freed).
  size_t BadFrees() const { return mBadFrees; }

 private:
  bool TakeInjectedFailure();
  static bool IsValidType(EFI_MEMORY_TYPE Type);
  void Track(void *Address, size_t Size, EFI_MEMORY_TYPE Type, EFI_HANDLE Owner, bool Pages);

  std::map<void *, PoolBlock> mBlocks;
  uint64_t mSequence = 0;
  uint64_t mFailAt = 0;  // absolute sequence number that fails, 0 for none
  size_t mBadFrees = 0;
  EFI_HANDLE mCaller = nullptr;
};

}  // namespace host
