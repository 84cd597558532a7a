// The C++ helpers of the library: ByteSpan (bounded reads of outside data), FixedList (fixed-size lists that
// refuse to overflow) and the typed protocol lookup.
#include <Library/ByteSpan.h>
#include <Library/FixedList.h>
#include <Library/ProtocolLookup.h>
#include <platform/host/include/HostIoBusProtocol.h>

#include "FakeBootServices.h"

namespace {

TEST(ByteSpan, ReadsOnlyInsideItsBytes) {
  const UINT8 Bytes[] = {0x45, 0x46, 0x49, 0x20, 0x50, 0x41, 0x52, 0x54, 0x00, 0x00, 0x01, 0x00};
  ByteSpan Span(Bytes, sizeof(Bytes));
  UINT64 Signature = 0;
  ASSERT_TRUE(Span.Read(0, &Signature));
  EXPECT_EQ(Signature, 0x5452415020494645ULL);
  UINT32 Revision = 0;
  EXPECT_TRUE(Span.Read(8, &Revision));
  EXPECT_EQ(Revision, 0x00010000u);
  UINT32 Untouched = 7;
  EXPECT_FALSE(Span.Read(9, &Untouched));
  EXPECT_EQ(Untouched, 7u);
  UINT16 Unaligned = 0;
  EXPECT_TRUE(Span.Read(3, &Unaligned));
  EXPECT_EQ(Unaligned, 0x5020);
}

TEST(ByteSpan, BoundsAreOverflowSafe) {
  const UINT8 Bytes[16] = {};
  ByteSpan Span(Bytes, sizeof(Bytes));
  EXPECT_TRUE(Span.Contains(16, 0));
  EXPECT_FALSE(Span.Contains(17, 0));
  EXPECT_FALSE(Span.Contains(8, MAX_UINTN));        // Offset + Length would wrap
  EXPECT_FALSE(Span.Contains(MAX_UINTN, 2));
  EXPECT_EQ(Span.At(MAX_UINTN - 1, 4), nullptr);
  ByteSpan Sub;
  EXPECT_TRUE(Span.Subspan(4, 12, &Sub));
  EXPECT_EQ(Sub.Size(), 12u);
  EXPECT_EQ(Sub.Data(), Bytes + 4);
  EXPECT_FALSE(Span.Subspan(4, 13, &Sub));
  EXPECT_TRUE(Span.From(16).IsEmpty());
  EXPECT_EQ(Span.From(10).Size(), 6u);
  EXPECT_TRUE(ByteSpan(nullptr, 100).IsEmpty());
}

TEST(ByteSpan, FindsAPatternThatLiesWhollyInside) {
  const char Text[] = "xx$SIG$yy$SIG";  // the second occurrence is cut by the span's end
  ByteSpan Span(Text, sizeof(Text) - 2);
  EXPECT_EQ(Span.Find("$SIG$", 5), 2u);
  EXPECT_EQ(Span.Find("$SIG$", 5, 3), ByteSpan::NotFound);
  EXPECT_EQ(Span.Find("yy", 2), 7u);
  EXPECT_EQ(Span.Find("", 0), ByteSpan::NotFound);
  EXPECT_EQ(ByteSpan(Text, 3).Find("$SIG$", 5), ByteSpan::NotFound);
}

TEST(MutableByteSpan, WritesOnlyInsideItsBytes) {
  UINT8 Bytes[8] = {};
  MutableByteSpan Span(Bytes, 6);
  EXPECT_TRUE(Span.Write<UINT32>(2, 0xAABBCCDD));
  EXPECT_EQ(Bytes[2], 0xDD);
  EXPECT_FALSE(Span.Write<UINT32>(3, 0x11111111));
  EXPECT_EQ(Bytes[6], 0);
  UINT16 Value = 0;
  EXPECT_TRUE(static_cast<ByteSpan>(Span).Read(4, &Value));
  EXPECT_EQ(Value, 0xAABB);
}

struct Option {
  UINT16 Number;
  bool operator==(const Option &Other) const { return Number == Other.Number; }
};

// A module global without a static constructor, as the drivers keep their lists.
constinit FixedList<Option, 3> mOptions;

TEST(FixedList, RefusesItemsBeyondItsCapacity) {
  mOptions.Clear();
  EXPECT_TRUE(mOptions.Append({1}));
  EXPECT_TRUE(mOptions.Append({2}));
  EXPECT_TRUE(mOptions.Append({3}));
  EXPECT_TRUE(mOptions.IsFull());
  EXPECT_FALSE(mOptions.Append({4}));
  EXPECT_FALSE(mOptions.InsertAt(0, {4}));
  EXPECT_EQ(mOptions.Count(), 3u);
  EXPECT_EQ(mOptions.At(3), nullptr);
  EXPECT_EQ(mOptions.IndexOf({4}), MAX_UINTN);
}

TEST(FixedList, InsertsRemovesAndSwapsInPlace) {
  FixedList<Option, 5> List;
  List.Append({10});
  List.Append({30});
  EXPECT_TRUE(List.InsertAt(1, {20}));
  EXPECT_TRUE(List.InsertAt(3, {40}));
  EXPECT_FALSE(List.InsertAt(5, {50}));
  UINT16 Expected[] = {10, 20, 30, 40};
  UINTN Index = 0;
  for (const Option &Item : List) {
    EXPECT_EQ(Item.Number, Expected[Index++]);
  }
  EXPECT_EQ(Index, 4u);
  EXPECT_TRUE(List.Swap(0, 3));
  EXPECT_EQ(List.At(0)->Number, 40);
  EXPECT_EQ(List.At(3)->Number, 10);
  EXPECT_FALSE(List.Swap(0, 4));
  EXPECT_TRUE(List.RemoveAt(1));
  EXPECT_EQ(List.IndexOf({30}), 1u);
  EXPECT_FALSE(List.RemoveAt(3));
  EXPECT_EQ(List.Count(), 3u);
}

using ProtocolLookup = BootServicesTest;

TEST_F(ProtocolLookup, UsesTheGuidOfTheInterfaceType) {
  HOST_IO_BUS_PROTOCOL Bus{};
  EFI_DEVICE_PATH_PROTOCOL Path{};
  EFI_HANDLE Handle = reinterpret_cast<EFI_HANDLE>(0x42);
  Fake.Install(nullptr, gHostIoBusProtocolGuid, &Bus);

  HOST_IO_BUS_PROTOCOL *FoundBus = nullptr;
  EXPECT_EQ(LocateProtocol(&FoundBus), EFI_SUCCESS);
  EXPECT_EQ(FoundBus, &Bus);
  EFI_DEVICE_PATH_PROTOCOL *FoundPath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(0x1);
  EXPECT_EQ(LocateProtocol(&FoundPath), EFI_NOT_FOUND);  // the bus's interface is not a device path
  EXPECT_EQ(FoundPath, nullptr);
  Fake.Install(Handle, gEfiDevicePathProtocolGuid, &Path);
  EXPECT_EQ(HandleProtocol(Handle, &FoundPath), EFI_SUCCESS);
  EXPECT_EQ(FoundPath, &Path);
  EXPECT_EQ(HandleProtocol(nullptr, &FoundPath), EFI_UNSUPPORTED);
  EXPECT_EQ(FoundPath, nullptr);
}

}  // namespace
