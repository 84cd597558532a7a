// IoLib's EDK II functions over the primitive accesses of the image's build.
#include <Library/IoLib.h>

#include "IoLibAccess.h"

UINT8 IoRead8(IN UINTN Port) { return static_cast<UINT8>(IoLibAccess::PortRead(Port, 1)); }

UINT8 IoWrite8(IN UINTN Port, IN UINT8 Value) {
  IoLibAccess::PortWrite(Port, 1, Value);
  return Value;
}

UINT16 IoRead16(IN UINTN Port) { return static_cast<UINT16>(IoLibAccess::PortRead(Port, 2)); }

UINT16 IoWrite16(IN UINTN Port, IN UINT16 Value) {
  IoLibAccess::PortWrite(Port, 2, Value);
  return Value;
}

UINT32 IoRead32(IN UINTN Port) { return static_cast<UINT32>(IoLibAccess::PortRead(Port, 4)); }

UINT32 IoWrite32(IN UINTN Port, IN UINT32 Value) {
  IoLibAccess::PortWrite(Port, 4, Value);
  return Value;
}

UINT8 MmioRead8(IN UINTN Address) { return static_cast<UINT8>(IoLibAccess::MemoryRead(Address, 1)); }

UINT8 MmioWrite8(IN UINTN Address, IN UINT8 Value) {
  IoLibAccess::MemoryWrite(Address, 1, Value);
  return Value;
}

UINT16 MmioRead16(IN UINTN Address) { return static_cast<UINT16>(IoLibAccess::MemoryRead(Address, 2)); }

UINT16 MmioWrite16(IN UINTN Address, IN UINT16 Value) {
  IoLibAccess::MemoryWrite(Address, 2, Value);
  return Value;
}

UINT32 MmioRead32(IN UINTN Address) { return static_cast<UINT32>(IoLibAccess::MemoryRead(Address, 4)); }

UINT32 MmioWrite32(IN UINTN Address, IN UINT32 Value) {
  IoLibAccess::MemoryWrite(Address, 4, Value);
  return Value;
}

UINT64 MmioRead64(IN UINTN Address) { return IoLibAccess::MemoryRead(Address, 8); }

UINT64 MmioWrite64(IN UINTN Address, IN UINT64 Value) {
  IoLibAccess::MemoryWrite(Address, 8, Value);
  return Value;
}

UINT32 MmioOr32(IN UINTN Address, IN UINT32 OrData) { return MmioWrite32(Address, MmioRead32(Address) | OrData); }

UINT32 MmioAnd32(IN UINTN Address, IN UINT32 AndData) { return MmioWrite32(Address, MmioRead32(Address) & AndData); }

UINT32 MmioAndThenOr32(IN UINTN Address, IN UINT32 AndData, IN UINT32 OrData) {
  return MmioWrite32(Address, (MmioRead32(Address) & AndData) | OrData);
}

UINT16 IoOr16(IN UINTN Port, IN UINT16 OrData) {
  return IoWrite16(Port, static_cast<UINT16>(IoRead16(Port) | OrData));
}

UINT16 IoAnd16(IN UINTN Port, IN UINT16 AndData) {
  return IoWrite16(Port, static_cast<UINT16>(IoRead16(Port) & AndData));
}
