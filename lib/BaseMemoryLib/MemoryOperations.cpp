// BaseMemoryLib copy, fill, compare and scan. The copies and fills go through the compiler's builtins, which are
// the C library's on the host (checked by the sanitizers) and lib/CompilerSupport.cpp's in the firmware image.
#include <Library/BaseMemoryLib.h>

VOID *CopyMem(OUT VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length) {
  if (Length == 0 || DestinationBuffer == SourceBuffer) {
    return DestinationBuffer;
  }
  return __builtin_memmove(DestinationBuffer, SourceBuffer, Length);
}

VOID *SetMem(OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value) {
  if (Length == 0) {
    return Buffer;
  }
  return __builtin_memset(Buffer, Value, Length);
}

VOID *SetMem16(OUT VOID *Buffer, IN UINTN Length, IN UINT16 Value) {
  auto *Bytes = static_cast<UINT8 *>(Buffer);
  for (UINTN Offset = 0; Offset + sizeof(Value) <= Length; Offset += sizeof(Value)) {
    __builtin_memcpy(Bytes + Offset, &Value, sizeof(Value));
  }
  return Buffer;
}

VOID *SetMem32(OUT VOID *Buffer, IN UINTN Length, IN UINT32 Value) {
  auto *Bytes = static_cast<UINT8 *>(Buffer);
  for (UINTN Offset = 0; Offset + sizeof(Value) <= Length; Offset += sizeof(Value)) {
    __builtin_memcpy(Bytes + Offset, &Value, sizeof(Value));
  }
  return Buffer;
}

VOID *ZeroMem(OUT VOID *Buffer, IN UINTN Length) { return SetMem(Buffer, Length, 0); }

INTN CompareMem(IN CONST VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length) {
  if (Length == 0 || DestinationBuffer == SourceBuffer) {
    return 0;
  }
  const auto *Destination = static_cast<const UINT8 *>(DestinationBuffer);
  const auto *Source = static_cast<const UINT8 *>(SourceBuffer);
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Destination[Index] != Source[Index]) {
      return static_cast<INTN>(Destination[Index]) - static_cast<INTN>(Source[Index]);
    }
  }
  return 0;
}

VOID *ScanMem8(IN CONST VOID *Buffer, IN UINTN Length, IN UINT8 Value) {
  const auto *Bytes = static_cast<const UINT8 *>(Buffer);
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Bytes[Index] == Value) {
      return const_cast<UINT8 *>(Bytes + Index);
    }
  }
  return nullptr;
}

BOOLEAN IsZeroBuffer(IN CONST VOID *Buffer, IN UINTN Length) {
  const auto *Bytes = static_cast<const UINT8 *>(Buffer);
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Bytes[Index] != 0) {
      return FALSE;
    }
  }
  return TRUE;
}
