// PCI Express configuration space on the hardware bus.
#include <host/IoBus.h>

#include <gtest/gtest.h>

namespace host::test {
namespace {

struct EcamCase {
  UINTN Bus, Device, Function, Register;
  UINT64 Offset;
};

class EcamAddress : public ::testing::TestWithParam<EcamCase> {};

TEST_P(EcamAddress, Layout) {
  const EcamCase &C = GetParam();
  EXPECT_EQ(IoBus::PciExpressAddress(0xB0000000, C.Bus, C.Device, C.Function, C.Register), 0xB0000000 + C.Offset);
}

INSTANTIATE_TEST_SUITE_P(BusDeviceFunctionRegister, EcamAddress,
                         ::testing::Values(EcamCase{0, 0, 0, 0, 0}, EcamCase{0, 0, 0, 0xFFF, 0xFFF},
                                           EcamCase{0, 0, 1, 0, 0x1000}, EcamCase{0, 1, 0, 0, 0x8000},
                                           EcamCase{1, 0, 0, 0, 0x100000},
                                           EcamCase{0, 0x1F, 2, 0x40, 0xFA040},
                                           EcamCase{255, 31, 7, 0xFFC, 0xFFFFFFC}));

class PciTest : public ::testing::Test {
 protected:
  UINT64 Config(UINTN Bus, UINTN Device, UINTN Function, UINTN Register, UINTN Width) {
    return mBus.Read(HostIoSpaceMemory, mBus.PciConfig(Bus, Device, Function, Register), Width);
  }
  IoBus mBus;
};

TEST_F(PciTest, PresentDeviceShowsItsHeaderAbsentOnesReadAllOnes) {
  mBus.AddPciDevice(0, 0x1F, 0, 0x8086, 0x7A06, 0x060100, 0x11, 0x80);
  EXPECT_EQ(Config(0, 0x1F, 0, 0x00, 2), 0x8086u);
  EXPECT_EQ(Config(0, 0x1F, 0, 0x02, 2), 0x7A06u);
  EXPECT_EQ(Config(0, 0x1F, 0, 0x00, 4), 0x7A068086u);
  EXPECT_EQ(Config(0, 0x1F, 0, 0x08, 4), 0x06010011u);  // class code above the revision
  EXPECT_EQ(Config(0, 0x1F, 0, 0x0E, 1), 0x80u);
  EXPECT_EQ(Config(0, 0x1F, 0, 0x40, 4), 0u);
  EXPECT_EQ(Config(0, 0x1F, 1, 0x00, 2), 0xFFFFu);  // another function of the same device
  EXPECT_EQ(Config(0, 0x02, 0, 0x00, 4), 0xFFFFFFFFu);
  EXPECT_EQ(mBus.PciConfig(0, 0x1F, 0, 0x40), 0xC00F8040u);  // the board's ECAM window
}

TEST_F(PciTest, ConfigurationSpaceIsWritableAndRemovable) {
  mBus.AddPciDevice(0, 0x1F, 2, 0x8086, 0x7A23);
  mBus.Write(HostIoSpaceMemory, mBus.PciConfig(0, 0x1F, 2, 0x40), 4, 0x00001801);
  EXPECT_EQ(Config(0, 0x1F, 2, 0x40, 2), 0x1801u);
  mBus.RemovePciDevice(0, 0x1F, 2);
  EXPECT_EQ(Config(0, 0x1F, 2, 0x00, 2), 0xFFFFu);
}

TEST_F(PciTest, BaseCanBeMovedBeforeDevicesAreAdded) {
  mBus.SetPciExpressBase(0xB0000000);
  mBus.AddPciDevice(0, 3, 0, 0x1AF4, 0x1041);
  EXPECT_EQ(mBus.Read(HostIoSpaceMemory, 0xB0018000, 2), 0x1AF4u);
  EXPECT_EQ(mBus.Read(HostIoSpaceMemory, IoBus::kDefaultPciExpressBase + 0x18000, 2), 0xFFFFu);
}

}  // namespace
}  // namespace host::test
