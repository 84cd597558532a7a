// PCI Express configuration space on the hardware bus: one 4 KiB RAM window per present function in the
// enhanced configuration access mechanism (ECAM) window; absent functions are unmapped and read all ones, which
// is how enumeration code recognises them (vendor ID 0xFFFF).
#include <host/IoBus.h>

namespace host {

UINT64 IoBus::PciExpressAddress(UINT64 Base, UINTN Bus, UINTN Device, UINTN Function, UINTN Register) {
  return Base + (((Bus & 0xFF) << 20) | ((Device & 0x1F) << 15) | ((Function & 0x07) << 12) | (Register & 0xFFF));
}

void IoBus::AddPciDevice(UINTN Bus, UINTN Device, UINTN Function, UINT16 VendorId, UINT16 DeviceId, UINT32 ClassCode,
                         UINT8 Revision, UINT8 HeaderType) {
  UINT64 Base = PciConfig(Bus, Device, Function, 0);
  MapRam(HostIoSpaceMemory, Base, 0x1000);
  auto &Bytes = SpaceOf(HostIoSpaceMemory).Regions[Base];
  auto Put = [&Bytes](UINTN Offset, UINT64 Value, UINTN Size) {
    for (UINTN I = 0; I < Size; I++) Bytes[Offset + I] = static_cast<UINT8>(Value >> (8 * I));
  };
  Put(0x00, VendorId, 2);
  Put(0x02, DeviceId, 2);
  Put(0x08, Revision, 1);
  Put(0x09, ClassCode, 3);  // programming interface, sub-class, base class
  Put(0x0E, HeaderType, 1);
}

void IoBus::RemovePciDevice(UINTN Bus, UINTN Device, UINTN Function) {
  SpaceOf(HostIoSpaceMemory).Regions.erase(PciConfig(Bus, Device, Function, 0));
}

}  // namespace host
