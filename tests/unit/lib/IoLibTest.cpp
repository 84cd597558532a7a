// IoLib in a host image: accesses reach the host model's bus with the right space, address and width; without a
// bus, reads float high and writes vanish.
#include <Library/IoLib.h>
#include <platform/host/include/HostIoBusProtocol.h>

#include <map>
#include <utility>
#include <vector>

#include "FakeBootServices.h"

namespace {

// A bus with a register file per space; unprogrammed addresses read as all ones.
struct RecordingBus {
  HOST_IO_BUS_PROTOCOL Protocol;
  std::map<std::pair<int, UINT64>, UINT64> Registers;
  struct Access {
    HOST_IO_SPACE Space;
    UINT64 Address;
    UINTN Width;
    bool Write;
    UINT64 Value;
  };
  std::vector<Access> Log;

  static RecordingBus *From(HOST_IO_BUS_PROTOCOL *This) { return reinterpret_cast<RecordingBus *>(This); }

  static UINT64 EFIAPI Read(HOST_IO_BUS_PROTOCOL *This, HOST_IO_SPACE Space, UINT64 Address, UINTN Width) {
    RecordingBus *Bus = From(This);
    Bus->Log.push_back({Space, Address, Width, false, 0});
    auto Found = Bus->Registers.find({Space, Address});
    return Found == Bus->Registers.end() ? MAX_UINT64 : Found->second;
  }

  static VOID EFIAPI Write(HOST_IO_BUS_PROTOCOL *This, HOST_IO_SPACE Space, UINT64 Address, UINTN Width,
                           UINT64 Value) {
    RecordingBus *Bus = From(This);
    Bus->Log.push_back({Space, Address, Width, true, Value});
    Bus->Registers[{Space, Address}] = Value;
  }

  RecordingBus() : Protocol{Read, Write} {}
};
static_assert(OFFSET_OF(RecordingBus, Protocol) == 0);

class IoLib : public BootServicesTest {
 protected:
  void InstallBus() { Fake.Install(nullptr, gHostIoBusProtocolGuid, &Bus.Protocol); }
  RecordingBus Bus;
};

TEST_F(IoLib, AccessesGoToTheBusWithTheirWidth) {
  InstallBus();
  Bus.Registers[{HostIoSpaceMemory, 0xE00F8000}] = 0x9D218086;
  Bus.Registers[{HostIoSpacePort, 0x1830}] = 0x1234;
  EXPECT_EQ(MmioRead32(0xE00F8000), 0x9D218086u);
  EXPECT_EQ(MmioRead16(0xE00F8000), 0x8086);  // the bus value is cut to the access width
  EXPECT_EQ(IoRead16(0x1830), 0x1234);
  EXPECT_EQ(MmioWrite32(0xFD000000, 0xCAFE0001), 0xCAFE0001u);
  EXPECT_EQ(IoWrite16(0x1830, 0x0400), 0x0400);
  ASSERT_EQ(Bus.Log.size(), 5u);
  EXPECT_EQ(Bus.Log[0].Width, 4u);
  EXPECT_EQ(Bus.Log[1].Width, 2u);
  EXPECT_EQ(Bus.Log[2].Space, HostIoSpacePort);
  EXPECT_EQ(Bus.Log[3].Space, HostIoSpaceMemory);
  EXPECT_EQ(Bus.Log[3].Address, 0xFD000000u);
  EXPECT_TRUE(Bus.Log[4].Write);
  EXPECT_EQ(Bus.Log[4].Value, 0x0400u);
  EXPECT_EQ(IoRead8(0x70), 0xFF);
}

TEST_F(IoLib, ReadModifyWriteHelpers) {
  InstallBus();
  Bus.Registers[{HostIoSpaceMemory, 0x1000}] = 0xF0F0F0F0;
  EXPECT_EQ(MmioOr32(0x1000, 0x0F), 0xF0F0F0FFu);
  EXPECT_EQ(MmioAnd32(0x1000, 0xFFFF0000), 0xF0F00000u);
  EXPECT_EQ(MmioAndThenOr32(0x1000, 0xFF000000, 0x00000001), 0xF0000001u);
  EXPECT_EQ((Bus.Registers[{HostIoSpaceMemory, 0x1000}]), 0xF0000001u);
  Bus.Registers[{HostIoSpacePort, 0x1800}] = 0x0001;
  EXPECT_EQ(IoOr16(0x1800, 0x0400), 0x0401);
  EXPECT_EQ(IoAnd16(0x1800, static_cast<UINT16>(~0x0001)), 0x0400);
}

TEST_F(IoLib, WithoutABusReadsAreAllOnesAndWritesAreDropped) {
  EXPECT_EQ(IoRead8(0x80), 0xFF);
  EXPECT_EQ(IoRead16(0x1830), 0xFFFF);
  EXPECT_EQ(IoRead32(0xCF8), 0xFFFFFFFFu);
  EXPECT_EQ(MmioRead32(0xE0000000), 0xFFFFFFFFu);
  EXPECT_EQ(MmioRead64(0xE0000000), MAX_UINT64);
  EXPECT_EQ(MmioWrite32(0xE0000000, 5), 5u);
  InstallBus();  // a bus installed later sees nothing of the earlier write
  EXPECT_TRUE(Bus.Log.empty());
  EXPECT_EQ(MmioRead32(0xE0000000), 0xFFFFFFFFu);
}

}  // namespace
