// IoLib primitives of the firmware image: port instructions and volatile memory accesses, one access of the
// requested width each (devices react to the width of a cycle, so accesses are never split or merged).
#include "IoLibAccess.h"

#if defined(_WIN32)

UINT64 IoLibAccess::PortRead(UINTN Port, UINTN Width) {
  const UINT16 Address = static_cast<UINT16>(Port);
  switch (Width) {
    case 1: {
      UINT8 Data;
      __asm__ __volatile__("inb %w1, %b0" : "=a"(Data) : "Nd"(Address));
      return Data;
    }
    case 2: {
      UINT16 Data;
      __asm__ __volatile__("inw %w1, %w0" : "=a"(Data) : "Nd"(Address));
      return Data;
    }
    default: {
      UINT32 Data;
      __asm__ __volatile__("inl %w1, %k0" : "=a"(Data) : "Nd"(Address));
      return Data;
    }
  }
}

VOID IoLibAccess::PortWrite(UINTN Port, UINTN Width, UINT64 Value) {
  const UINT16 Address = static_cast<UINT16>(Port);
  switch (Width) {
    case 1:
      __asm__ __volatile__("outb %b0, %w1" : : "a"(static_cast<UINT8>(Value)), "Nd"(Address));
      break;
    case 2:
      __asm__ __volatile__("outw %w0, %w1" : : "a"(static_cast<UINT16>(Value)), "Nd"(Address));
      break;
    default:
      __asm__ __volatile__("outl %k0, %w1" : : "a"(static_cast<UINT32>(Value)), "Nd"(Address));
      break;
  }
}

UINT64 IoLibAccess::MemoryRead(UINTN Address, UINTN Width) {
  switch (Width) {
    case 1:
      return *reinterpret_cast<volatile UINT8 *>(Address);
    case 2:
      return *reinterpret_cast<volatile UINT16 *>(Address);
    case 4:
      return *reinterpret_cast<volatile UINT32 *>(Address);
    default:
      return *reinterpret_cast<volatile UINT64 *>(Address);
  }
}

VOID IoLibAccess::MemoryWrite(UINTN Address, UINTN Width, UINT64 Value) {
  switch (Width) {
    case 1:
      *reinterpret_cast<volatile UINT8 *>(Address) = static_cast<UINT8>(Value);
      break;
    case 2:
      *reinterpret_cast<volatile UINT16 *>(Address) = static_cast<UINT16>(Value);
      break;
    case 4:
      *reinterpret_cast<volatile UINT32 *>(Address) = static_cast<UINT32>(Value);
      break;
    default:
      *reinterpret_cast<volatile UINT64 *>(Address) = Value;
      break;
  }
}

#endif
