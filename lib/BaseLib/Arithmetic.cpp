// BaseLib unaligned accesses and 64-bit arithmetic helpers (kept for code written against EDK II's names).
#include <Library/BaseLib.h>

UINT16 ReadUnaligned16(IN CONST UINT16 *Buffer) {
  UINT16 Value;
  __builtin_memcpy(&Value, Buffer, sizeof(Value));
  return Value;
}

UINT32 ReadUnaligned32(IN CONST UINT32 *Buffer) {
  UINT32 Value;
  __builtin_memcpy(&Value, Buffer, sizeof(Value));
  return Value;
}

UINT64 ReadUnaligned64(IN CONST UINT64 *Buffer) {
  UINT64 Value;
  __builtin_memcpy(&Value, Buffer, sizeof(Value));
  return Value;
}

UINT16 WriteUnaligned16(OUT UINT16 *Buffer, IN UINT16 Value) {
  __builtin_memcpy(Buffer, &Value, sizeof(Value));
  return Value;
}

UINT32 WriteUnaligned32(OUT UINT32 *Buffer, IN UINT32 Value) {
  __builtin_memcpy(Buffer, &Value, sizeof(Value));
  return Value;
}

UINT64 WriteUnaligned64(OUT UINT64 *Buffer, IN UINT64 Value) {
  __builtin_memcpy(Buffer, &Value, sizeof(Value));
  return Value;
}

// Shifts of 64 or more give 0 instead of the undefined result of the C++ operator.
UINT64 LShiftU64(IN UINT64 Operand, IN UINTN Count) { return Count >= 64 ? 0 : Operand << Count; }

UINT64 RShiftU64(IN UINT64 Operand, IN UINTN Count) { return Count >= 64 ? 0 : Operand >> Count; }

UINT64 MultU64x32(IN UINT64 Multiplicand, IN UINT32 Multiplier) { return Multiplicand * Multiplier; }

UINT64 DivU64x32(IN UINT64 Dividend, IN UINT32 Divisor) { return DivU64x32Remainder(Dividend, Divisor, nullptr); }

// Division by zero is a programming error; it yields 0 (remainder 0) rather than a processor fault.
UINT64 DivU64x32Remainder(IN UINT64 Dividend, IN UINT32 Divisor, OUT UINT32 *Remainder OPTIONAL) {
  if (Divisor == 0) {
    if (Remainder != nullptr) {
      *Remainder = 0;
    }
    return 0;
  }
  if (Remainder != nullptr) {
    *Remainder = static_cast<UINT32>(Dividend % Divisor);
  }
  return Dividend / Divisor;
}
