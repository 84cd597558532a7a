#include <host/Pool.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// Larger requests than this fail as a real board's memory would; it also keeps a corrupt size from reaching the
// host allocator.
constexpr UINTN kLargestAllocation = UINTN(1) << 30;

}  // namespace

PoolAllocator::~PoolAllocator() {
  for (auto &[Address, Block] : mBlocks) {
    std::free(Address);
  }
}

bool PoolAllocator::IsValidType(EFI_MEMORY_TYPE Type) {
  // Types from EfiMaxMemoryType up to 0x6FFFFFFF are reserved; the OEM and OS ranges above are allowed.
  UINT32 Value = static_cast<UINT32>(Type);
  if (Value == EfiConventionalMemory || Value == EfiPersistentMemory || Value == EfiUnacceptedMemoryType) {
    return false;
  }
  return Value < EfiMaxMemoryType || Value >= 0x70000000u;
}

bool PoolAllocator::TakeInjectedFailure() {
  mSequence++;
  if (mFailAt != 0 && mSequence == mFailAt) {
    mFailAt = 0;
    return true;
  }
  return false;
}

void PoolAllocator::FailAllocation(uint64_t N) { mFailAt = N == 0 ? 0 : mSequence + N; }

void PoolAllocator::Track(void *Address, size_t Size, EFI_MEMORY_TYPE Type, EFI_HANDLE Owner, bool Pages) {
  mBlocks[Address] = PoolBlock{Address, Size, Type, Owner, mSequence, Pages};
}

EFI_STATUS PoolAllocator::Allocate(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) {
  return Allocate(Type, Size, Buffer, mCaller);
}

EFI_STATUS PoolAllocator::Allocate(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer, EFI_HANDLE Owner) {
  if (Buffer == nullptr || !IsValidType(Type)) {
    return EFI_INVALID_PARAMETER;
  }
  *Buffer = nullptr;
  if (TakeInjectedFailure() || Size > kLargestAllocation) {
    return EFI_OUT_OF_RESOURCES;
  }
  // Pool memory is 8-byte aligned, as on firmware; malloc gives at least that.
  void *Address = std::malloc(Size == 0 ? 1 : Size);
  if (Address == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  std::memset(Address, kFreshFill, Size);
  Track(Address, Size, Type, Owner, false);
  *Buffer = Address;
  return EFI_SUCCESS;
}

EFI_STATUS PoolAllocator::Free(VOID *Buffer) {
  auto Found = mBlocks.find(Buffer);
  if (Buffer == nullptr || Found == mBlocks.end() || Found->second.Pages) {
    mBadFrees++;
    return EFI_INVALID_PARAMETER;
  }
  std::free(Buffer);
  mBlocks.erase(Found);
  return EFI_SUCCESS;
}

EFI_STATUS PoolAllocator::AllocatePages(EFI_ALLOCATE_TYPE AllocType, EFI_MEMORY_TYPE Type, UINTN Pages,
                                        EFI_PHYSICAL_ADDRESS *Memory) {
  if (Memory == nullptr || !IsValidType(Type) || AllocType >= MaxAllocateType) {
    return EFI_INVALID_PARAMETER;
  }
  if (AllocType == AllocateAddress) {
    // Host memory cannot be placed at a chosen physical address.
    return EFI_NOT_FOUND;
  }
  if (TakeInjectedFailure() || Pages == 0 || Pages > kLargestAllocation / EFI_PAGE_SIZE) {
    return EFI_OUT_OF_RESOURCES;
  }
  size_t Size = Pages * EFI_PAGE_SIZE;
  void *Address = std::aligned_alloc(EFI_PAGE_SIZE, Size);
  if (Address == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (AllocType == AllocateMaxAddress && reinterpret_cast<uintptr_t>(Address) + Size - 1 > *Memory) {
    std::free(Address);
    return EFI_NOT_FOUND;
  }
  std::memset(Address, kFreshFill, Size);
  Track(Address, Size, Type, mCaller, true);
  *Memory = reinterpret_cast<uintptr_t>(Address);
  return EFI_SUCCESS;
}

EFI_STATUS PoolAllocator::FreePages(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages) {
  if ((Memory & (EFI_PAGE_SIZE - 1)) != 0) {
    mBadFrees++;
    return EFI_INVALID_PARAMETER;
  }
  auto Found = mBlocks.find(reinterpret_cast<void *>(Memory));
  if (Found == mBlocks.end() || !Found->second.Pages || Found->second.Size != Pages * EFI_PAGE_SIZE) {
    mBadFrees++;
    return EFI_NOT_FOUND;
  }
  std::free(Found->first);
  mBlocks.erase(Found);
  return EFI_SUCCESS;
}

size_t PoolAllocator::OutstandingCount() const {
  size_t Count = 0;
  for (const auto &[Address, Block] : mBlocks) Count += Block.Pages ? 0 : 1;
  return Count;
}

size_t PoolAllocator::OutstandingBytes() const {
  size_t Bytes = 0;
  for (const auto &[Address, Block] : mBlocks) Bytes += Block.Pages ? 0 : Block.Size;
  return Bytes;
}

size_t PoolAllocator::OutstandingCount(EFI_HANDLE Owner) const {
  size_t Count = 0;
  for (const auto &[Address, Block] : mBlocks) Count += (!Block.Pages && Block.Owner == Owner) ? 1 : 0;
  return Count;
}

size_t PoolAllocator::OutstandingBytes(EFI_HANDLE Owner) const {
  size_t Bytes = 0;
  for (const auto &[Address, Block] : mBlocks) Bytes += (!Block.Pages && Block.Owner == Owner) ? Block.Size : 0;
  return Bytes;
}

size_t PoolAllocator::OutstandingPages() const {
  size_t Pages = 0;
  for (const auto &[Address, Block] : mBlocks) Pages += Block.Pages ? Block.Size / EFI_PAGE_SIZE : 0;
  return Pages;
}

std::vector<PoolBlock> PoolAllocator::Outstanding() const {
  std::vector<PoolBlock> Blocks;
  for (const auto &[Address, Block] : mBlocks) Blocks.push_back(Block);
  std::sort(Blocks.begin(), Blocks.end(),
            [](const PoolBlock &A, const PoolBlock &B) { return A.Sequence < B.Sequence; });
  return Blocks;
}

}  // namespace host
