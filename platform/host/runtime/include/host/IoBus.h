// The host model's hardware bus: memory-mapped registers and I/O ports that tests program, reached by the
// library's IoLib in host images through HOST_IO_BUS_PROTOCOL.
//
// The bus is byte addressed. Tests map registers (an address and a width of 1, 2, 4 or 8 bytes) and RAM-like
// regions (a run of bytes, e.g. a PCI Express configuration space). An access whose address and width equal a
// register's is handed to that register whole (its read or write handler sees the access as the driver made it);
// any other access is composed little-endian byte by byte from whatever covers each byte, and bytes nothing covers
// read as 0xFF, as an unclaimed bus cycle does. Writes to unmapped bytes are dropped. Every access is logged.
#pragma once
#include <platform/host/include/HostIoBusProtocol.h>

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace host {

struct IoAccess {
  HOST_IO_SPACE Space;
  bool IsWrite;
  UINT64 Address;
  UINTN Width;
  UINT64 Value;
  bool operator==(const IoAccess &) const = default;
};

class IoBus {
 public:
  using ReadHandler = std::function<UINT64()>;
  using WriteHandler = std::function<void(UINT64)>;

  // The board's PCI Express enhanced configuration window (ECAM), where AddPciDevice places functions unless a
  // test moves it.
  static constexpr UINT64 kDefaultPciExpressBase = 0xC0000000;

  IoBus();
  IoBus(const IoBus &) = delete;
  IoBus &operator=(const IoBus &) = delete;

  HOST_IO_BUS_PROTOCOL *Protocol() { return &mInstance.Protocol; }

  // Programming. A register replaces any register it overlaps. Writes store the value unless it is read-only;
  // handlers run in addition (a read handler supplies the value read instead of the stored one).
  void MapRegister(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, UINT64 Value);
  void MapReadOnly(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, UINT64 Value);
  void OnRead(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, ReadHandler Handler);
  void OnWrite(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, WriteHandler Handler);
  void MapRam(HOST_IO_SPACE Space, UINT64 Base, UINT64 Size, UINT8 Fill = 0);  // replaces overlapping regions
  void Unmap(HOST_IO_SPACE Space, UINT64 Address);                               // the register or region there

  // Accesses as a driver makes them: logged, handlers run.
  UINT64 Read(HOST_IO_SPACE Space, UINT64 Address, UINTN Width);
  void Write(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, UINT64 Value);
  // What a read would return from stored values, without logging or running handlers.
  UINT64 Peek(HOST_IO_SPACE Space, UINT64 Address, UINTN Width) const;

  const std::vector<IoAccess> &Log() const { return mLog; }
  std::vector<IoAccess> WritesTo(HOST_IO_SPACE Space, UINT64 Address) const;
  void ClearLog() { mLog.clear(); }

  // PCI Express configuration space (ECAM): one 4 KiB window per function.
  static UINT64 PciExpressAddress(UINT64 Base, UINTN Bus, UINTN Device, UINTN Function, UINTN Register);
  void SetPciExpressBase(UINT64 Base) { mPciExpressBase = Base; }
  UINT64 PciExpressBase() const { return mPciExpressBase; }
  // Makes a function present: its configuration space reads as zeros except the vendor ID (0x00), device ID
  // (0x02), revision (0x08), class code (0x09..0x0B) and header type (0x0E). Absent functions read all ones.
  void AddPciDevice(UINTN Bus, UINTN Device, UINTN Function, UINT16 VendorId, UINT16 DeviceId,
                    UINT32 ClassCode = 0, UINT8 Revision = 0, UINT8 HeaderType = 0);
  void RemovePciDevice(UINTN Bus, UINTN Device, UINTN Function);
  UINT64 PciConfig(UINTN Bus, UINTN Device, UINTN Function, UINTN Register) const {
    return PciExpressAddress(mPciExpressBase, Bus, Device, Function, Register);
  }

 private:
  struct Register {
    UINTN Width = 0;
    UINT64 Value = 0;
    bool ReadOnly = false;
    ReadHandler OnRead;
    WriteHandler OnWrite;
  };
  struct Space {
    std::map<UINT64, Register> Registers;         // by address
    std::map<UINT64, std::vector<UINT8>> Regions;  // by base
  };
  struct Instance {
    HOST_IO_BUS_PROTOCOL Protocol;
    IoBus *Owner;
  };

  static EFIAPI UINT64 ProtocolRead(HOST_IO_BUS_PROTOCOL *This, HOST_IO_SPACE Space, UINT64 Address, UINTN Width);
  static EFIAPI VOID ProtocolWrite(HOST_IO_BUS_PROTOCOL *This, HOST_IO_SPACE Space, UINT64 Address, UINTN Width,
                                   UINT64 Value);

  Space &SpaceOf(HOST_IO_SPACE Space) { return Space == HostIoSpacePort ? mPorts : mMemory; }
  const Space &SpaceOf(HOST_IO_SPACE Space) const { return Space == HostIoSpacePort ? mPorts : mMemory; }
  Register &PlaceRegister(HOST_IO_SPACE Space, UINT64 Address, UINTN Width);
  UINT64 Compose(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, bool RunHandlers) const;

  Instance mInstance;
  Space mMemory;
  Space mPorts;
  std::vector<IoAccess> mLog;
  UINT64 mPciExpressBase = kDefaultPciExpressBase;
};

bool IsValidIoWidth(UINTN Width);

}  // namespace host
