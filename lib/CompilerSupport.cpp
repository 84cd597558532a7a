// The compiler may emit calls to memcpy and memset for copies and zero-fills of aggregates; a freestanding image
// has no C library to provide them. The host build uses the C library's.
#include <uefi/UefiBaseType.h>

#if defined(_WIN32)
extern "C" void *memcpy(void *Destination, const void *Source, UINTN Count) {
  auto *To = static_cast<volatile UINT8 *>(Destination);
  const auto *From = static_cast<const UINT8 *>(Source);
  for (UINTN I = 0; I < Count; I++) To[I] = From[I];
  return Destination;
}

extern "C" void *memset(void *Buffer, int Value, UINTN Count) {
  auto *To = static_cast<volatile UINT8 *>(Buffer);
  for (UINTN I = 0; I < Count; I++) To[I] = static_cast<UINT8>(Value);
  return Buffer;
}
#endif
