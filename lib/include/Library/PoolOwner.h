// PoolOwner<T>: the one owner of a boot-services pool buffer for the length of an operation, so that every early
// return frees it. Records that live for the whole boot are kept as plain pointers instead.
#pragma once
#include <Library/MemoryAllocationLib.h>

template <typename T = VOID>
class PoolOwner {
 public:
  constexpr PoolOwner() = default;
  explicit PoolOwner(T *Buffer) : mBuffer(Buffer) {}
  ~PoolOwner() { Reset(); }

  PoolOwner(const PoolOwner &) = delete;
  PoolOwner &operator=(const PoolOwner &) = delete;
  PoolOwner(PoolOwner &&Other) : mBuffer(Other.Release()) {}
  PoolOwner &operator=(PoolOwner &&Other) {
    if (this != &Other) {
      Reset(Other.Release());
    }
    return *this;
  }

  T *Get() const { return mBuffer; }
  explicit operator bool() const { return mBuffer != nullptr; }

  // Hands the buffer to a new owner (a record that keeps it, or the caller).
  [[nodiscard]] T *Release() {
    T *Buffer = mBuffer;
    mBuffer = nullptr;
    return Buffer;
  }

  // Frees what is held and takes Buffer.
  void Reset(T *Buffer = nullptr) {
    if (mBuffer != nullptr) {
      FreePool(const_cast<VOID *>(static_cast<const VOID *>(mBuffer)));
    }
    mBuffer = Buffer;
  }

  // For services that allocate and return a buffer through an OUT pointer (LocateHandleBuffer, ReadSection...):
  // frees what is held and lets the service fill the owner.
  T **OutPointer() {
    Reset();
    return &mBuffer;
  }

  template <typename U = T>
    requires(!__is_same(U, VOID))
  U *operator->() const {
    return mBuffer;
  }

  template <typename U = T>
    requires(!__is_same(U, VOID))
  U &operator[](UINTN Index) const {
    return mBuffer[Index];
  }

 private:
  T *mBuffer = nullptr;
};

// Count zeroed elements of T from the pool; an empty owner when the pool is exhausted or the byte size overflows.
template <typename T>
PoolOwner<T> AllocateZeroPoolOf(UINTN Count = 1) {
  if (Count != 0 && Count > MAX_UINTN / sizeof(T)) {
    return PoolOwner<T>();
  }
  return PoolOwner<T>(static_cast<T *>(AllocateZeroPool(Count * sizeof(T))));
}
