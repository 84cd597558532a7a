// IoLib primitives of a host image: every access goes to the host model's hardware bus. The bus is looked up
// on each access, so an image sees the bus that the model has installed at that moment; without one, reads
// return all ones (an unclaimed cycle) and writes are dropped.
#include "IoLibAccess.h"

#if !defined(_WIN32)

#include <Library/ProtocolLookup.h>
#include <platform/host/include/HostIoBusProtocol.h>

namespace {

HOST_IO_BUS_PROTOCOL *FindBus() {
  HOST_IO_BUS_PROTOCOL *Bus = nullptr;
  if (EFI_ERROR(LocateProtocol(&Bus))) {
    return nullptr;
  }
  return Bus;
}

UINT64 WidthMask(UINTN Width) { return Width >= 8 ? MAX_UINT64 : (1ULL << (Width * 8)) - 1; }

UINT64 BusRead(HOST_IO_SPACE Space, UINT64 Address, UINTN Width) {
  HOST_IO_BUS_PROTOCOL *Bus = FindBus();
  if (Bus == nullptr) {
    return WidthMask(Width);
  }
  return Bus->Read(Bus, Space, Address, Width) & WidthMask(Width);
}

VOID BusWrite(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, UINT64 Value) {
  HOST_IO_BUS_PROTOCOL *Bus = FindBus();
  if (Bus != nullptr) {
    Bus->Write(Bus, Space, Address, Width, Value & WidthMask(Width));
  }
}

}  // namespace

UINT64 IoLibAccess::PortRead(UINTN Port, UINTN Width) { return BusRead(HostIoSpacePort, Port, Width); }

VOID IoLibAccess::PortWrite(UINTN Port, UINTN Width, UINT64 Value) { BusWrite(HostIoSpacePort, Port, Width, Value); }

UINT64 IoLibAccess::MemoryRead(UINTN Address, UINTN Width) { return BusRead(HostIoSpaceMemory, Address, Width); }

VOID IoLibAccess::MemoryWrite(UINTN Address, UINTN Width, UINT64 Value) {
  BusWrite(HostIoSpaceMemory, Address, Width, Value);
}

#endif
