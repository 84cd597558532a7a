// DevicePathLib: validation bounded by the buffer size, sizes, copies and concatenation in pool, and the bounded
// node finder that the drivers use on paths from variables and other drivers.
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "FakeBootServices.h"

namespace {

// Device path bytes built node by node. Node(Type, SubType, Length) pads the node's data with its index.
class PathBuilder {
 public:
  PathBuilder &Node(UINT8 Type, UINT8 SubType, UINT16 Length) {
    const size_t Start = mBytes.size();
    mBytes.push_back(Type);
    mBytes.push_back(SubType);
    mBytes.push_back(static_cast<UINT8>(Length & 0xFF));
    mBytes.push_back(static_cast<UINT8>(Length >> 8));
    while (mBytes.size() < Start + Length) {
      mBytes.push_back(static_cast<UINT8>(mBytes.size()));
    }
    return *this;
  }
  PathBuilder &End() { return Node(END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4); }

  std::vector<UINT8> &Bytes() { return mBytes; }
  EFI_DEVICE_PATH_PROTOCOL *Path() { return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(mBytes.data()); }

 private:
  std::vector<UINT8> mBytes;
};

// PCI, SATA, hard drive, end: the shape of an internal disk partition's path.
PathBuilder PartitionPath() {
  PathBuilder Builder;
  Builder.Node(1, 1, 6).Node(3, 0x12, 10).Node(4, 1, 42).End();
  return Builder;
}

TEST(DevicePathNodes, ReadAndWriteTheHeader) {
  PathBuilder Builder = PartitionPath();
  EFI_DEVICE_PATH_PROTOCOL *Path = Builder.Path();
  EXPECT_EQ(DevicePathType(Path), 1);
  EXPECT_EQ(DevicePathSubType(Path), 1);
  EXPECT_EQ(DevicePathNodeLength(Path), 6u);
  EFI_DEVICE_PATH_PROTOCOL *Second = NextDevicePathNode(Path);
  EXPECT_EQ(reinterpret_cast<UINT8 *>(Second) - reinterpret_cast<UINT8 *>(Path), 6);
  EXPECT_FALSE(IsDevicePathEnd(Second));
  EFI_DEVICE_PATH_PROTOCOL *End = NextDevicePathNode(NextDevicePathNode(Second));
  EXPECT_TRUE(IsDevicePathEnd(End));
  EXPECT_TRUE(IsDevicePathEndType(End));
  EXPECT_FALSE(IsDevicePathEndInstance(End));

  UINT8 Node[0x200] = {};
  EXPECT_EQ(SetDevicePathNodeLength(Node, 0x123), 0x123);
  EXPECT_EQ(Node[2], 0x23);
  EXPECT_EQ(Node[3], 0x01);
  SetDevicePathEndNode(Node);
  EXPECT_TRUE(IsDevicePathEnd(Node));
  EXPECT_EQ(DevicePathNodeLength(Node), 4u);
}

TEST(IsDevicePathValid, ChecksEveryNodeAgainstTheBufferSize) {
  struct Case {
    const char *Name;
    PathBuilder Builder;
    UINTN MaxSize;  // 0: no limit, MAX_UINTN: the byte count built
    bool Expected;
  };
  std::vector<Case> Cases;
  Cases.push_back({"partition path", PartitionPath(), MAX_UINTN, true});
  Cases.push_back({"partition path, no limit", PartitionPath(), 0, true});
  Cases.push_back({"end node alone", PathBuilder().End(), MAX_UINTN, true});
  Cases.push_back({"one byte short", PartitionPath(), 61, false});
  Cases.push_back({"node shorter than its header", PathBuilder().Node(1, 1, 3).End(), MAX_UINTN, false});
  Cases.push_back({"node of length zero", PathBuilder().Node(1, 1, 0).End(), MAX_UINTN, false});
  Cases.push_back({"end node of length 5", PathBuilder().Node(1, 1, 6).Node(0x7F, 0xFF, 5), MAX_UINTN, false});
  Cases.push_back({"instance end then end", PathBuilder().Node(1, 1, 6).Node(0x7F, 0x01, 4).End(), MAX_UINTN, true});
  Cases.push_back({"no end node", PathBuilder().Node(1, 1, 6).Node(1, 1, 6), MAX_UINTN, false});
  Cases.push_back({"size smaller than an end node", PathBuilder().End(), 3, false});
  for (Case &C : Cases) {
    const UINTN MaxSize = C.MaxSize == MAX_UINTN ? C.Builder.Bytes().size() : C.MaxSize;
    EXPECT_EQ(IsDevicePathValid(C.Builder.Path(), MaxSize), C.Expected) << C.Name;
  }
  EXPECT_FALSE(IsDevicePathValid(nullptr, 0));
}

TEST(GetDevicePathSize, CountsTheEndNodeAndRejectsBadPaths) {
  EXPECT_EQ(GetDevicePathSize(PartitionPath().Path()), 62u);
  EXPECT_EQ(GetDevicePathSize(PathBuilder().End().Path()), 4u);
  EXPECT_EQ(GetDevicePathSize(PathBuilder().Node(1, 1, 2).End().Path()), 0u);
  EXPECT_EQ(GetDevicePathSize(nullptr), 0u);
}

TEST(FindDevicePathNode, FindsWithinTheBoundOnly) {
  PathBuilder Builder = PartitionPath();
  EFI_DEVICE_PATH_PROTOCOL *Path = Builder.Path();
  const UINTN Size = Builder.Bytes().size();
  EFI_DEVICE_PATH_PROTOCOL *HardDrive = FindDevicePathNode(Path, 4, 1, Size);
  ASSERT_NE(HardDrive, nullptr);
  EXPECT_EQ(reinterpret_cast<UINT8 *>(HardDrive) - Builder.Bytes().data(), 16);
  EXPECT_EQ(FindDevicePathNode(Path, 3, 0x12, 0), NextDevicePathNode(Path));
  EXPECT_EQ(FindDevicePathNode(Path, 3, 5, Size), nullptr);           // no USB node
  EXPECT_EQ(FindDevicePathNode(Path, 4, 1, 16 + 41), nullptr);        // the node crosses the bound
  EXPECT_EQ(FindDevicePathNode(Path, 0x7F, 0xFF, Size), nullptr);     // the end is not a match
  PathBuilder Broken;
  Broken.Node(1, 1, 2).Node(4, 1, 42).End();
  EXPECT_EQ(FindDevicePathNode(Broken.Path(), 4, 1, Broken.Bytes().size()), nullptr);
}

using DevicePathPool = BootServicesTest;

TEST_F(DevicePathPool, DuplicateAndAppend) {
  PathBuilder First;
  First.Node(1, 1, 6).End();
  PathBuilder Second;
  Second.Node(4, 4, 8).End();

  EFI_DEVICE_PATH_PROTOCOL *Copy = DuplicateDevicePath(First.Path());
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(std::memcmp(Copy, First.Bytes().data(), 10), 0);
  EXPECT_EQ(Fake.Live[Copy].Size, 10u);

  EFI_DEVICE_PATH_PROTOCOL *Joined = AppendDevicePath(First.Path(), Second.Path());
  ASSERT_NE(Joined, nullptr);
  PathBuilder Expected;
  Expected.Node(1, 1, 6).Node(4, 4, 8).End();
  ASSERT_EQ(GetDevicePathSize(Joined), 18u);
  // Compare headers only: the filler bytes of a node depend on where the builder put it.
  EXPECT_EQ(DevicePathType(NextDevicePathNode(Joined)), 4);
  EXPECT_EQ(DevicePathNodeLength(NextDevicePathNode(Joined)), 8u);

  EFI_DEVICE_PATH_PROTOCOL *WithNode = AppendDevicePathNode(First.Path(), Second.Path());
  ASSERT_NE(WithNode, nullptr);
  EXPECT_EQ(GetDevicePathSize(WithNode), 18u);

  EFI_DEVICE_PATH_PROTOCOL *EndOnly = AppendDevicePath(nullptr, nullptr);
  ASSERT_NE(EndOnly, nullptr);
  EXPECT_TRUE(IsDevicePathEnd(EndOnly));

  EXPECT_EQ(DuplicateDevicePath(PathBuilder().Node(1, 1, 1).End().Path()), nullptr);
  for (VOID *Buffer : {(VOID *)Copy, (VOID *)Joined, (VOID *)WithNode, (VOID *)EndOnly}) {
    FreePool(Buffer);
  }
}

TEST_F(DevicePathPool, NothingIsLeftAllocatedWhenThePoolFails) {
  PathBuilder Path = PartitionPath();
  Fake.FailAfter = 0;
  EXPECT_EQ(DuplicateDevicePath(Path.Path()), nullptr);
  EXPECT_EQ(AppendDevicePathNode(Path.Path(), Path.Path()), nullptr);
  Fake.FailAfter = 1;  // the temporary node path succeeds, the result fails
  EXPECT_EQ(AppendDevicePathNode(Path.Path(), Path.Path()), nullptr);
}

TEST_F(DevicePathPool, CreateDeviceNodeAndDevicePathFromHandle) {
  EFI_DEVICE_PATH_PROTOCOL *Node = CreateDeviceNode(4, 1, 42);
  ASSERT_NE(Node, nullptr);
  EXPECT_EQ(DevicePathNodeLength(Node), 42u);
  EXPECT_EQ(reinterpret_cast<UINT8 *>(Node)[41], 0);
  EXPECT_EQ(CreateDeviceNode(4, 1, 3), nullptr);

  EFI_HANDLE Handle = reinterpret_cast<EFI_HANDLE>(0x10);
  Fake.Install(Handle, gEfiDevicePathProtocolGuid, Node);
  EXPECT_EQ(DevicePathFromHandle(Handle), Node);
  EXPECT_EQ(DevicePathFromHandle(reinterpret_cast<EFI_HANDLE>(0x20)), nullptr);
  FreePool(Node);
}

}  // namespace
