// The compiler may emit calls to memcpy, memmove, memset and memcmp (copies and zero-fills of aggregates,
// BaseMemoryLib's builtins, merged comparisons); a freestanding image has no C library to provide them. The host
// build uses the C library's. The volatile accesses keep the optimiser from turning these loops back into calls
// to themselves.
#include <uefi/UefiBaseType.h>

#if defined(_WIN32)
extern "C" void *memcpy(void *Destination, const void *Source, UINTN Count) {
  auto *To = static_cast<volatile UINT8 *>(Destination);
  const auto *From = static_cast<const UINT8 *>(Source);
  for (UINTN I = 0; I < Count; I++) To[I] = From[I];
  return Destination;
}

// Copies backwards when the destination starts inside the source, so overlapping bytes are read before they
// are overwritten.
extern "C" void *memmove(void *Destination, const void *Source, UINTN Count) {
  auto *To = static_cast<volatile UINT8 *>(Destination);
  const auto *From = static_cast<const UINT8 *>(Source);
  if (To > From && To < From + Count) {
    for (UINTN I = Count; I > 0; I--) To[I - 1] = From[I - 1];
  } else {
    for (UINTN I = 0; I < Count; I++) To[I] = From[I];
  }
  return Destination;
}

extern "C" void *memset(void *Buffer, int Value, UINTN Count) {
  auto *To = static_cast<volatile UINT8 *>(Buffer);
  for (UINTN I = 0; I < Count; I++) To[I] = static_cast<UINT8>(Value);
  return Buffer;
}

extern "C" int memcmp(const void *First, const void *Second, UINTN Count) {
  const auto *A = static_cast<const volatile UINT8 *>(First);
  const auto *B = static_cast<const volatile UINT8 *>(Second);
  for (UINTN I = 0; I < Count; I++) {
    if (A[I] != B[I]) return A[I] < B[I] ? -1 : 1;
  }
  return 0;
}

extern "C" int bcmp(const void *First, const void *Second, UINTN Count) { return memcmp(First, Second, Count); }
#endif
