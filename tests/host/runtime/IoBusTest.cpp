// The hardware bus through HOST_IO_BUS_PROTOCOL, as IoLib in a host image reaches it.
#include <host/IoBus.h>

#include <gtest/gtest.h>

namespace host::test {
namespace {

class IoBusTest : public ::testing::Test {
 protected:
  UINT64 Read(HOST_IO_SPACE Space, UINT64 Address, UINTN Width) {
    return mProtocol->Read(mProtocol, Space, Address, Width);
  }
  void Write(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, UINT64 Value) {
    mProtocol->Write(mProtocol, Space, Address, Width, Value);
  }

  IoBus mBus;
  HOST_IO_BUS_PROTOCOL *mProtocol = mBus.Protocol();
};

constexpr HOST_IO_SPACE kMmio = HostIoSpaceMemory;
constexpr HOST_IO_SPACE kPort = HostIoSpacePort;

TEST_F(IoBusTest, UnprogrammedAddressesReadAllOnesAndDropWrites) {
  for (HOST_IO_SPACE Space : {kMmio, kPort}) {
    EXPECT_EQ(Read(Space, 0x1000, 1), 0xFFu);
    EXPECT_EQ(Read(Space, 0x1000, 2), 0xFFFFu);
    EXPECT_EQ(Read(Space, 0x1000, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Read(Space, 0x1000, 8), ~UINT64(0));
    Write(Space, 0x1000, 4, 0);
    EXPECT_EQ(Read(Space, 0x1000, 4), 0xFFFFFFFFu);
  }
  EXPECT_EQ(Read(kMmio, 0x1000, 3), ~UINT64(0));  // not a bus width
}

// Accesses that do not match a register are composed little-endian from the bytes beneath them.
struct ComposeCase {
  const char *Label;
  UINT64 Address;
  UINTN Width;
  UINT64 Expected;
};

class ComposedReads : public IoBusTest, public ::testing::WithParamInterface<ComposeCase> {};

TEST_P(ComposedReads, OverA32BitRegisterAt0x1000) {
  mBus.MapRegister(kMmio, 0x1000, 4, 0x11223344);
  EXPECT_EQ(Read(kMmio, GetParam().Address, GetParam().Width), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ComposedReads,
    ::testing::Values(ComposeCase{"Whole", 0x1000, 4, 0x11223344}, ComposeCase{"LowByte", 0x1000, 1, 0x44},
                      ComposeCase{"SecondByte", 0x1001, 1, 0x33}, ComposeCase{"HighWord", 0x1002, 2, 0x1122},
                      ComposeCase{"StraddlingStart", 0x0FFF, 2, 0x44FF},
                      ComposeCase{"StraddlingEnd", 0x1003, 2, 0xFF11},
                      ComposeCase{"WiderThanRegister", 0x1000, 8, 0xFFFFFFFF11223344}),
    [](const ::testing::TestParamInfo<ComposeCase> &Info) { return std::string(Info.param.Label); });

TEST_F(IoBusTest, PartialWritesMergeIntoTheRegister) {
  mBus.MapRegister(kMmio, 0x2000, 4, 0x11223344);
  Write(kMmio, 0x2001, 1, 0x77);
  EXPECT_EQ(Read(kMmio, 0x2000, 4), 0x11227744u);
  Write(kMmio, 0x2002, 4, 0xAABBCCDD);  // upper half lands beyond the register and is dropped
  EXPECT_EQ(Read(kMmio, 0x2000, 4), 0xCCDD7744u);
  Write(kMmio, 0x2000, 4, 0x1FFFFFFFF);  // wider than the access: cut to the width
  EXPECT_EQ(Read(kMmio, 0x2000, 4), 0xFFFFFFFFu);
}

TEST_F(IoBusTest, SpacesAreSeparate) {
  mBus.MapRegister(kPort, 0x70, 1, 0x12);
  EXPECT_EQ(Read(kPort, 0x70, 1), 0x12u);
  EXPECT_EQ(Read(kMmio, 0x70, 1), 0xFFu);
}

TEST_F(IoBusTest, ReadOnlyRegisterIgnoresWritesButLogsThem) {
  mBus.MapReadOnly(kPort, 0x1804, 2, 0x0400);
  Write(kPort, 0x1804, 2, 0x1234);
  EXPECT_EQ(Read(kPort, 0x1804, 2), 0x0400u);
  ASSERT_EQ(mBus.WritesTo(kPort, 0x1804).size(), 1u);
  EXPECT_EQ(mBus.WritesTo(kPort, 0x1804)[0].Value, 0x1234u);
}

TEST_F(IoBusTest, HandlersSeeEachAccessOnce) {
  int Reads = 0;
  std::vector<UINT64> Written;
  mBus.OnRead(kMmio, 0x3000, 4, [&] { return 0xA0B0C0D0 + ++Reads; });
  mBus.OnWrite(kMmio, 0x3000, 4, [&](UINT64 Value) { Written.push_back(Value); });
  EXPECT_EQ(Read(kMmio, 0x3000, 4), 0xA0B0C0D1u);
  EXPECT_EQ(Read(kMmio, 0x3000, 8), 0xFFFFFFFFA0B0C0D2u);  // one bus cycle to the register, not four
  EXPECT_EQ(Read(kMmio, 0x3002, 1), 0xB0u);
  EXPECT_EQ(Reads, 3);
  Write(kMmio, 0x3000, 4, 0x5);
  Write(kMmio, 0x3003, 1, 0x80);  // the handler sees the register's value with the byte merged in
  EXPECT_EQ(Written, (std::vector<UINT64>{0x5, 0x80000005}));
  EXPECT_EQ(mBus.Peek(kMmio, 0x3000, 4), 0x80000005u);  // stored value, no handler
  EXPECT_EQ(Reads, 3);
}

TEST_F(IoBusTest, HandlerMayReprogramTheBus) {
  mBus.OnWrite(kPort, 0xB2, 1, [&](UINT64 Value) {
    mBus.Unmap(kPort, 0xB2);
    mBus.MapRegister(kPort, 0xB3, 1, Value + 1);
  });
  Write(kPort, 0xB2, 2, 0x0041);
  EXPECT_EQ(Read(kPort, 0xB2, 1), 0xFFu);
  EXPECT_EQ(Read(kPort, 0xB3, 1), 0x42u);
}

TEST_F(IoBusTest, NewRegisterReplacesWhatItOverlaps) {
  mBus.MapRegister(kMmio, 0x4000, 4, 0x11223344);
  mBus.MapRegister(kMmio, 0x4002, 2, 0xBEEF);
  EXPECT_EQ(Read(kMmio, 0x4000, 4), 0xBEEFFFFFu);
  mBus.Unmap(kMmio, 0x4003);  // any byte of the register
  EXPECT_EQ(Read(kMmio, 0x4000, 4), 0xFFFFFFFFu);
}

TEST_F(IoBusTest, RamRegionsStoreBytesAndRegistersSitAboveThem) {
  mBus.MapRam(kMmio, 0xFED00000, 0x100);
  Write(kMmio, 0xFED00010, 8, 0x0123456789ABCDEF);
  EXPECT_EQ(Read(kMmio, 0xFED00014, 4), 0x01234567u);
  EXPECT_EQ(Read(kMmio, 0xFED000FE, 4), 0xFFFF0000u);  // runs off the end of the region
  mBus.MapReadOnly(kMmio, 0xFED00010, 1, 0x5A);
  EXPECT_EQ(Read(kMmio, 0xFED00010, 2), 0xCD5Au);
  mBus.Unmap(kMmio, 0xFED00010);  // the register first
  EXPECT_EQ(Read(kMmio, 0xFED00010, 2), 0xCDEFu);
  mBus.Unmap(kMmio, 0xFED00080);  // then the region
  EXPECT_EQ(Read(kMmio, 0xFED00010, 2), 0xFFFFu);
}

TEST_F(IoBusTest, LogRecordsEveryAccessInOrder) {
  mBus.MapRegister(kPort, 0x80, 1, 0);
  Write(kPort, 0x80, 1, 0x1234);
  Read(kPort, 0x80, 1);
  Read(kMmio, 0x10, 2);
  EXPECT_EQ(mBus.Log(), (std::vector<IoAccess>{{kPort, true, 0x80, 1, 0x34},
                                               {kPort, false, 0x80, 1, 0x34},
                                               {kMmio, false, 0x10, 2, 0xFFFF}}));
  mBus.ClearLog();
  EXPECT_TRUE(mBus.Log().empty());
}

TEST_F(IoBusTest, ProgrammingMistakesAreReported) {
  EXPECT_THROW(mBus.MapRegister(kMmio, 0, 3, 0), std::invalid_argument);
  EXPECT_THROW(mBus.MapRam(kMmio, 0, 0), std::invalid_argument);
  EXPECT_THROW(mBus.MapRam(kMmio, ~UINT64(0), 2), std::invalid_argument);
}

}  // namespace
}  // namespace host::test
