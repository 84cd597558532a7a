// The handle and protocol database through the boot-services table: handles, installation order, the
// all-or-nothing multiple installs, device-path lookup and the open/close bookkeeping drivers rely on.
#include "BoardFixture.h"

#include <host/DevicePath.h>

#include <vector>

namespace host::test {
namespace {

class ProtocolDatabaseTest : public BoardTest {
 protected:
  EFI_GUID A = TestGuid(20), B = TestGuid(21), C = TestGuid(22);
  UINT32 Interfaces[8] = {};

  EFI_STATUS Install(EFI_HANDLE &Handle, EFI_GUID &Guid, VOID *Interface) {
    return Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, Interface);
  }

  std::vector<EFI_HANDLE> Buffer(EFI_LOCATE_SEARCH_TYPE Type, EFI_GUID *Guid) {
    UINTN Count = 0;
    EFI_HANDLE *Handles = nullptr;
    std::vector<EFI_HANDLE> Result;
    if (Bs->LocateHandleBuffer(Type, Guid, nullptr, &Count, &Handles) == EFI_SUCCESS) {
      Result.assign(Handles, Handles + Count);
      Bs->FreePool(Handles);
    }
    return Result;
  }
};

TEST_F(ProtocolDatabaseTest, InstallCreatesHandlesAndUninstallingTheLastProtocolRemovesThem) {
  EFI_HANDLE Handle = nullptr;
  ASSERT_EQ(Install(Handle, A, &Interfaces[0]), EFI_SUCCESS);
  ASSERT_NE(Handle, nullptr);
  EXPECT_EQ(Install(Handle, A, &Interfaces[1]), EFI_INVALID_PARAMETER) << "a GUID twice on one handle";
  ASSERT_EQ(Install(Handle, B, &Interfaces[1]), EFI_SUCCESS);

  VOID *Found = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(Handle, &B, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &Interfaces[1]);
  EXPECT_EQ(Bs->HandleProtocol(Handle, &C, &Found), EFI_UNSUPPORTED);
  EXPECT_EQ(Found, nullptr);

  EXPECT_EQ(Bs->UninstallProtocolInterface(Handle, &A, &Interfaces[1]), EFI_NOT_FOUND) << "wrong interface";
  EXPECT_EQ(Bs->UninstallProtocolInterface(Handle, &A, &Interfaces[0]), EFI_SUCCESS);
  EXPECT_EQ(Bs->HandleProtocol(Handle, &B, &Found), EFI_SUCCESS) << "the handle went with a protocol left";
  EXPECT_EQ(Bs->UninstallProtocolInterface(Handle, &B, &Interfaces[1]), EFI_SUCCESS);
  EXPECT_EQ(Bs->HandleProtocol(Handle, &B, &Found), EFI_INVALID_PARAMETER) << "an empty handle stayed";
  EFI_HANDLE Stale = Handle;
  EXPECT_EQ(Install(Stale, A, &Interfaces[0]), EFI_INVALID_PARAMETER);
}

TEST_F(ProtocolDatabaseTest, LocateHandleBufferFollowsInstallationOrder) {
  // Three handles made in one order, given protocol A in another; a reinstall moves an interface to the end.
  EFI_HANDLE H[3] = {};
  for (int Index = 0; Index < 3; Index++) ASSERT_EQ(Install(H[Index], C, &Interfaces[Index]), EFI_SUCCESS);
  for (int Index : {2, 0, 1}) ASSERT_EQ(Install(H[Index], A, &Interfaces[Index]), EFI_SUCCESS);
  EXPECT_EQ(Buffer(ByProtocol, &A), (std::vector<EFI_HANDLE>{H[2], H[0], H[1]}));
  ASSERT_EQ(Bs->ReinstallProtocolInterface(H[2], &A, &Interfaces[2], &Interfaces[5]), EFI_SUCCESS);
  EXPECT_EQ(Buffer(ByProtocol, &A), (std::vector<EFI_HANDLE>{H[0], H[1], H[2]}));

  std::vector<EFI_HANDLE> All = Buffer(AllHandles, nullptr);
  ASSERT_GE(All.size(), 3u);
  EXPECT_EQ(std::vector<EFI_HANDLE>(All.end() - 3, All.end()), (std::vector<EFI_HANDLE>{H[0], H[1], H[2]}))
      << "AllHandles is in handle creation order";

  UINTN Count = 7;
  EFI_HANDLE *Handles = reinterpret_cast<EFI_HANDLE *>(1);
  EXPECT_EQ(Bs->LocateHandleBuffer(ByProtocol, &B, nullptr, &Count, &Handles), EFI_NOT_FOUND);
  EXPECT_EQ(Count, 0u);
  EXPECT_EQ(Handles, nullptr);
}

TEST_F(ProtocolDatabaseTest, LocateHandleSizesAndParameterChecks) {
  EFI_HANDLE H1 = nullptr, H2 = nullptr;
  Install(H1, A, &Interfaces[0]);
  Install(H2, A, &Interfaces[1]);
  EFI_HANDLE Found[2] = {};
  UINTN Size = sizeof(EFI_HANDLE);
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &A, nullptr, &Size, Found), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 2 * sizeof(EFI_HANDLE));
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &A, nullptr, &Size, Found), EFI_SUCCESS);
  EXPECT_EQ(Found[0], H1);
  EXPECT_EQ(Found[1], H2);

  struct Case {
    const char *Name;
    EFI_LOCATE_SEARCH_TYPE Type;
    EFI_GUID *Guid;
    UINTN *SizePointer;
    UINTN SizeValue;
    EFI_HANDLE *Buffer;
    EFI_STATUS Expected;
  } Cases[] = {
      {"no size", ByProtocol, &A, nullptr, 0, Found, EFI_INVALID_PARAMETER},
      {"size without buffer", ByProtocol, &A, &Size, 16, nullptr, EFI_INVALID_PARAMETER},
      {"ByProtocol without GUID", ByProtocol, nullptr, &Size, 16, Found, EFI_INVALID_PARAMETER},
      {"unknown search type", static_cast<EFI_LOCATE_SEARCH_TYPE>(3), &A, &Size, 16, Found, EFI_INVALID_PARAMETER},
      {"nothing installed", ByProtocol, &C, &Size, 16, Found, EFI_NOT_FOUND},
  };
  for (const Case &Each : Cases) {
    Size = Each.SizeValue;
    EXPECT_EQ(Bs->LocateHandle(Each.Type, Each.Guid, nullptr, Each.SizePointer, Each.Buffer), Each.Expected)
        << Each.Name;
  }
}

TEST_F(ProtocolDatabaseTest, InstallMultipleIsAllOrNothing) {
  EFI_HANDLE Existing = nullptr;
  ASSERT_EQ(Install(Existing, B, &Interfaces[0]), EFI_SUCCESS);
  // The second pair collides with B already on the handle: A must not stay behind.
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Existing, &A, &Interfaces[1], &B, &Interfaces[2], nullptr),
            EFI_INVALID_PARAMETER);
  VOID *Found = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(Existing, &A, &Found), EFI_UNSUPPORTED);

  // On a new handle the failure leaves no handle at all.
  size_t HandlesBefore = Board.Protocols().HandleCount();
  EFI_HANDLE Fresh = nullptr;
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Fresh, &A, &Interfaces[1], &A, &Interfaces[2], nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fresh, nullptr);
  EXPECT_EQ(Board.Protocols().HandleCount(), HandlesBefore);

  ASSERT_EQ(Bs->InstallMultipleProtocolInterfaces(&Fresh, &A, &Interfaces[1], &C, &Interfaces[2], nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Bs->UninstallMultipleProtocolInterfaces(Fresh, &A, &Interfaces[1], &C, &Interfaces[3], nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->HandleProtocol(Fresh, &A, &Found), EFI_SUCCESS) << "a failed uninstall removed A";
  EXPECT_EQ(Bs->UninstallMultipleProtocolInterfaces(Fresh, &A, &Interfaces[1], &C, &Interfaces[2], nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Board.Protocols().HandleCount(), HandlesBefore);
}

TEST_F(ProtocolDatabaseTest, ADevicePathAlreadyOnAHandleIsAlreadyStarted) {
  DevicePathBuffer Path(DevicePathBuilder().Vendor(TestGuid(30)).Bytes());
  DevicePathBuffer Same(DevicePathBuilder().Vendor(TestGuid(30)).Bytes());
  EFI_HANDLE First = nullptr, Second = nullptr;
  ASSERT_EQ(Bs->InstallMultipleProtocolInterfaces(&First, &gEfiDevicePathProtocolGuid, Path.Path(), nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Bs->InstallMultipleProtocolInterfaces(&Second, &gEfiDevicePathProtocolGuid, Same.Path(), &A,
                                                  &Interfaces[0], nullptr),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(Second, nullptr);
}

TEST_F(ProtocolDatabaseTest, LocateDevicePathPicksTheLongestNodePrefix) {
  UINT8 Pci[2] = {0x00, 0x1F};
  UINT8 Usb[2] = {0x03, 0x00};
  UINT8 PciLonger[2] = {0x00, 0x1E};
  DevicePathBuffer Root(DevicePathBuilder().Vendor(TestGuid(31)).Bytes());
  DevicePathBuffer Bridge(DevicePathBuilder().Vendor(TestGuid(31)).Node(1, 1, Pci, 2).Bytes());
  DevicePathBuffer Other(DevicePathBuilder().Vendor(TestGuid(31)).Node(1, 1, PciLonger, 2).Bytes());
  DevicePathBuffer Target(
      DevicePathBuilder().Vendor(TestGuid(31)).Node(1, 1, Pci, 2).Node(3, 5, Usb, 2).FilePath(u"x.efi").Bytes());
  EFI_HANDLE RootHandle = nullptr, BridgeHandle = nullptr, OtherHandle = nullptr;
  Bs->InstallMultipleProtocolInterfaces(&RootHandle, &gEfiDevicePathProtocolGuid, Root.Path(), &A, &Interfaces[0],
                                        nullptr);
  Bs->InstallMultipleProtocolInterfaces(&BridgeHandle, &gEfiDevicePathProtocolGuid, Bridge.Path(), &A,
                                        &Interfaces[1], nullptr);
  Bs->InstallMultipleProtocolInterfaces(&OtherHandle, &gEfiDevicePathProtocolGuid, Other.Path(), nullptr);

  EFI_DEVICE_PATH_PROTOCOL *Remaining = Target.Path();
  EFI_HANDLE Device = nullptr;
  ASSERT_EQ(Bs->LocateDevicePath(&A, &Remaining, &Device), EFI_SUCCESS);
  EXPECT_EQ(Device, BridgeHandle);
  EXPECT_EQ(reinterpret_cast<UINT8 *>(Remaining) - reinterpret_cast<UINT8 *>(Target.Path()), 20 + 6);
  EXPECT_EQ(Remaining->Type, 3);

  // Without A on the bridge, the root is the best device carrying A.
  Remaining = Target.Path();
  ASSERT_EQ(Bs->UninstallProtocolInterface(BridgeHandle, &A, &Interfaces[1]), EFI_SUCCESS);
  ASSERT_EQ(Bs->LocateDevicePath(&A, &Remaining, &Device), EFI_SUCCESS);
  EXPECT_EQ(Device, RootHandle);

  Remaining = Target.Path();
  EXPECT_EQ(Bs->LocateDevicePath(&C, &Remaining, &Device), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->LocateDevicePath(&A, nullptr, &Device), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->LocateDevicePath(&A, &Remaining, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ProtocolDatabaseTest, OpenByDriverIsExclusiveToItsAgentAndBlocksUninstall) {
  EFI_HANDLE Controller = nullptr, Agent = nullptr, OtherAgent = nullptr;
  Install(Controller, A, &Interfaces[0]);
  Install(Agent, B, &Interfaces[1]);
  Install(OtherAgent, B, &Interfaces[2]);
  VOID *Found = nullptr;
  EXPECT_EQ(Bs->OpenProtocol(Controller, &A, &Found, Agent, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER), EFI_SUCCESS);
  EXPECT_EQ(Found, &Interfaces[0]);
  EXPECT_EQ(Bs->OpenProtocol(Controller, &A, &Found, Agent, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(Bs->OpenProtocol(Controller, &A, &Found, OtherAgent, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_ACCESS_DENIED);
  EXPECT_EQ(Bs->OpenProtocol(Controller, &A, &Found, OtherAgent, Controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
            EFI_SUCCESS);
  EXPECT_EQ(Bs->OpenProtocol(Controller, &C, nullptr, nullptr, nullptr, EFI_OPEN_PROTOCOL_TEST_PROTOCOL),
            EFI_UNSUPPORTED);
  EXPECT_EQ(Bs->OpenProtocol(Controller, &A, nullptr, nullptr, nullptr, EFI_OPEN_PROTOCOL_TEST_PROTOCOL),
            EFI_SUCCESS);
  EXPECT_EQ(Bs->OpenProtocol(Controller, &A, &Found, Agent, Controller, 0x40), EFI_INVALID_PARAMETER);

  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *Entries = nullptr;
  UINTN Count = 0;
  ASSERT_EQ(Bs->OpenProtocolInformation(Controller, &A, &Entries, &Count), EFI_SUCCESS);
  ASSERT_EQ(Count, 2u);
  EXPECT_EQ(Entries[0].AgentHandle, Agent);
  EXPECT_EQ(Entries[0].Attributes, UINT32(EFI_OPEN_PROTOCOL_BY_DRIVER));
  Bs->FreePool(Entries);

  EXPECT_EQ(Bs->UninstallProtocolInterface(Controller, &A, &Interfaces[0]), EFI_ACCESS_DENIED);
  EXPECT_EQ(Bs->CloseProtocol(Controller, &A, Agent, Controller), EFI_SUCCESS);
  EXPECT_EQ(Bs->CloseProtocol(Controller, &A, Agent, Controller), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->UninstallProtocolInterface(Controller, &A, &Interfaces[0]), EFI_SUCCESS);
}

TEST_F(ProtocolDatabaseTest, ProtocolsPerHandleListsInstallationOrder) {
  EFI_HANDLE Handle = nullptr;
  Install(Handle, C, &Interfaces[0]);
  Install(Handle, A, &Interfaces[1]);
  EFI_GUID **Guids = nullptr;
  UINTN Count = 0;
  ASSERT_EQ(Bs->ProtocolsPerHandle(Handle, &Guids, &Count), EFI_SUCCESS);
  ASSERT_EQ(Count, 2u);
  EXPECT_TRUE(*Guids[0] == C);
  EXPECT_TRUE(*Guids[1] == A);
  Bs->FreePool(Guids);
}

TEST_F(ProtocolDatabaseTest, LocateProtocolReturnsTheFirstInstalled) {
  EFI_HANDLE H1 = nullptr, H2 = nullptr;
  Install(H1, A, &Interfaces[3]);
  Install(H2, A, &Interfaces[4]);
  VOID *Found = reinterpret_cast<VOID *>(1);
  EXPECT_EQ(Bs->LocateProtocol(&A, nullptr, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &Interfaces[3]);
  EXPECT_EQ(Bs->LocateProtocol(&C, nullptr, &Found), EFI_NOT_FOUND);
  EXPECT_EQ(Found, nullptr);
  EXPECT_EQ(Board.LocateProtocol(A), &Interfaces[3]);
}

}  // namespace
}  // namespace host::test
