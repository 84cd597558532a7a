// InstallSetupPage and RemoveSetupPage on the host model: the record, the page handle with its device path and
// config access protocol, the package list, and what each failure leaves behind.
#include "FrameworkPage.h"

#include <Library/MemoryAllocationLib.h>

#include <cstring>

namespace framework::test {
namespace {

class SetupPageInstall : public FrameworkBoard {};

TEST_F(SetupPageInstall, BuildsTheWholeRecordAndStoresTheDefaults) {
  ASSERT_EQ(Install(), EFI_SUCCESS);
  SetupPagePrivate *Page = mSetupPagePrivate;
  ASSERT_NE(Page, nullptr);
  EXPECT_EQ(Page->Signature, 0x5445534Fu);

  ASSERT_EQ(PageHandles().size(), 1u);
  EXPECT_EQ(Page->DriverHandle, PageHandles().front());
  EXPECT_EQ(AccessOf(Page->DriverHandle), &Page->ConfigAccess);
  EXPECT_EQ(Page->ConfigAccess.ExtractConfig, PageExtractConfig);
  EXPECT_EQ(Page->ConfigAccess.RouteConfig, PageRouteConfig);
  EXPECT_EQ(Page->ConfigAccess.Callback, mSetupPageConstants.PageCallback);
  EXPECT_EQ(Page->HiiConfigRouting, Routing());

  const host::hii::PackageListRecord *List = Hii.Database().Find(Page->HiiHandle);
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->Guid, kPageGuid);
  EXPECT_EQ(List->DriverHandle, Page->DriverHandle);

  // The name is the record's own pool copy, not the constant.
  EXPECT_EQ(Text(Page->VariableName), u"FrameworkPage");
  EXPECT_NE(static_cast<const void *>(Page->VariableName), static_cast<const void *>(mSetupPageConstants.VariableName));
  EXPECT_TRUE(Board.Pool().Contains(Page->VariableName));
  EXPECT_EQ(Page->VariableGuid, kPageGuid);
  EXPECT_EQ(Page->FormSetGuid, kPageGuid);
  EXPECT_EQ(Page->FormId, 0x3001);
  EXPECT_EQ(Page->VarStoreId, 0x3000);
  EXPECT_EQ(Page->VariableSize, 4u);
  EXPECT_EQ(Bytes(Page->VariableBuffer, Page->VariableBuffer + 4), kPageDefaults);
  EXPECT_EQ(Stored(), kPageDefaults);

  // The preparation step ran once, between the registration and the settings load, on the record's handle field.
  ASSERT_EQ(gHooks.PreparedHandles.size(), 1u);
  EXPECT_EQ(gHooks.PreparedHandles.front(), &Page->HiiHandle);
  EXPECT_EQ(gHooks.HandleAtPrepare.front(), Page->HiiHandle);
}

TEST_F(SetupPageInstall, PageDevicePathIsTheVendorNodeOfTheFormSetAndTheEndNode) {
  ASSERT_EQ(Install(), EFI_SUCCESS);
  const auto *Path =
      static_cast<const uint8_t *>(Board.Protocols().Interface(PageHandles().front(), gEfiDevicePathProtocolGuid));
  ASSERT_EQ(static_cast<const void *>(Path), static_cast<const void *>(&mSetupPageDevicePath));
  Bytes Expected = {0x04, 0x03, 0x14, 0x00};
  const auto *Guid = reinterpret_cast<const uint8_t *>(&kPageGuid);
  Expected.insert(Expected.end(), Guid, Guid + sizeof(EFI_GUID));
  Expected.insert(Expected.end(), {0x7F, 0xFF, 0x04, 0x00});
  EXPECT_EQ(Bytes(Path, Path + sizeof(SETUP_PAGE_DEVICE_PATH)), Expected);

  // Config strings for the page carry exactly these bytes in their PATH= element.
  std::u16string Header = PageHeader(PageHandles().front());
  std::u16string PathHex = u"&PATH=";
  for (uint8_t Byte : Expected) {
    static const char16_t Digits[] = u"0123456789abcdef";
    PathHex += Digits[Byte >> 4];
    PathHex += Digits[Byte & 0xF];
  }
  EXPECT_NE(Header.find(PathHex), std::u16string::npos) << std::string(Header.begin(), Header.end());
}

TEST_F(SetupPageInstall, PackagesTheDatabaseRefusesLeaveTheHandleButNoRecordInUse) {
  ZeroPackageLengths();  // HiiAddPackages gets no package bytes and returns NULL
  EXPECT_EQ(Install(), EFI_NOT_FOUND);
  // The handle with its protocols stays; nothing was registered, prepared or stored.
  ASSERT_EQ(PageHandles().size(), 1u);
  EXPECT_NE(Board.Protocols().Interface(PageHandles().front(), gEfiDevicePathProtocolGuid), nullptr);
  EXPECT_EQ(PackageLists(), 0u);
  EXPECT_TRUE(gHooks.PreparedHandles.empty());
  EXPECT_FALSE(Stored().has_value());
  EXPECT_EQ(mSetupPagePrivate, nullptr);

  // The installed interface belongs to a record without settings: the exchange declines instead of crashing.
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = AccessOf(PageHandles().front());
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  EXPECT_EQ(Access->ExtractConfig(Access, nullptr, &Progress, &Results), EFI_NOT_FOUND);
  std::u16string Config = PageHeader(PageHandles().front()) + u"&OFFSET=0&WIDTH=1&VALUE=02";
  EXPECT_EQ(Access->RouteConfig(Access, Config.data(), &Progress), EFI_NOT_FOUND);
  EXPECT_FALSE(Stored().has_value());
}

TEST_F(SetupPageInstall, FailingPreparationStopsBeforeTheSettingsWithTheRecordComplete) {
  gHooks.PrepareStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(Install(), EFI_DEVICE_ERROR);
  ASSERT_NE(mSetupPagePrivate, nullptr);
  EXPECT_NE(mSetupPagePrivate->VariableBuffer, nullptr);
  EXPECT_EQ(PageHandles().size(), 1u);
  EXPECT_EQ(PackageLists(), 1u);
  EXPECT_FALSE(Stored().has_value());
}

TEST_F(SetupPageInstall, RecordAllocationFailureInstallsNothing) {
  Board.Pool().FailAllocation(1);
  EXPECT_EQ(Install(), EFI_OUT_OF_RESOURCES);
  EXPECT_TRUE(PageHandles().empty());
  EXPECT_EQ(PackageLists(), 0u);
  EXPECT_EQ(mSetupPagePrivate, nullptr);
}

// Every pool allocation of an installation, failed in turn. The name copy and the buffer are the two allocations
// right after the package registration: failing either gives EFI_OUT_OF_RESOURCES with the page registered but
// never published. Whatever fails, the global only ever points at a record with its settings buffer.
TEST(SetupPageAllocationFailures, EveryFailureLeavesTheGlobalOnACompleteRecordOrNone) {
  gHooks = {};
  uint64_t Allocations = 0;
  {
    host::Platform Clean;
    Clean.Emplace<host::HiiProvider>();
    ASSERT_EQ(ProcessLibraryConstructorList(Clean.FirmwareImage(), Clean.SystemTable()), EFI_SUCCESS);
    uint64_t Before = Clean.Pool().AllocationCount();
    EFI_STATUS Status = EFI_NOT_STARTED;
    Clean.RunBoot([&] {
      EFI_GUID Guid = kPageGuid;
      Status = InstallSetupPage(&Guid);
    });
    ASSERT_EQ(Status, EFI_SUCCESS);
    Allocations = Clean.Pool().AllocationCount() - Before;
  }
  std::vector<uint64_t> RegisteredButUnpublished;
  for (uint64_t Nth = 1; Nth <= Allocations; Nth++) {
    SCOPED_TRACE("allocation " + std::to_string(Nth));
    host::Platform Trial;
    host::HiiProvider &Hii = Trial.Emplace<host::HiiProvider>();
    ASSERT_EQ(ProcessLibraryConstructorList(Trial.FirmwareImage(), Trial.SystemTable()), EFI_SUCCESS);
    mSetupPagePrivate = nullptr;
    Trial.Pool().FailAllocation(Nth);
    EFI_STATUS Status = EFI_NOT_STARTED;
    Trial.RunBoot([&] {
      EFI_GUID Guid = kPageGuid;
      Status = InstallSetupPage(&Guid);
    });
    EXPECT_TRUE(Trial.Violations().empty());
    if (mSetupPagePrivate != nullptr) {
      EXPECT_NE(mSetupPagePrivate->VariableName, nullptr);
      EXPECT_NE(mSetupPagePrivate->VariableBuffer, nullptr);
    }
    if (Status == EFI_OUT_OF_RESOURCES && mSetupPagePrivate == nullptr && !Hii.Database().Records().empty()) {
      RegisteredButUnpublished.push_back(Nth);
    }
    if (!EFI_ERROR(Status)) {
      EXPECT_EQ(Trial.Variables().Get(u"FrameworkPage", kPageGuid)->Data, kPageDefaults);
    }
  }
  ASSERT_EQ(RegisteredButUnpublished.size(), 2u);
  EXPECT_EQ(RegisteredButUnpublished[1], RegisteredButUnpublished[0] + 1);
  mSetupPagePrivate = nullptr;
}

TEST_F(SetupPageInstall, ASecondInstallationIsRefusedAndTheFirstPageKeepsWorking) {
  ASSERT_EQ(Install(), EFI_SUCCESS);
  SetupPagePrivate *First = mSetupPagePrivate;
  size_t PoolBlocks = Board.Pool().OutstandingCount();

  // One page device path per image: the protocol database refuses to install it on a second handle.
  EXPECT_EQ(Install(), EFI_ALREADY_STARTED);
  EXPECT_EQ(mSetupPagePrivate, First);
  EXPECT_EQ(PageHandles().size(), 1u);
  EXPECT_EQ(PackageLists(), 1u);
  EXPECT_EQ(Board.Pool().OutstandingCount(), PoolBlocks);  // the refused record was returned to the pool

  // The first page still answers through the config routing.
  std::u16string Request = PageHeader(First->DriverHandle) + u"&OFFSET=0&WIDTH=4";
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  ASSERT_EQ(Routing()->ExtractConfig(Routing(), Request.data(), &Progress, &Results), EFI_SUCCESS);
  EXPECT_EQ(BlockOf(Results, 4), kPageDefaults);
  FreePool(Results);
}

TEST_F(SetupPageInstall, RemovingAFailedPageTakesBackEverything) {
  Store({0x07, 0x05, 0x2C, 0x01});  // Mode 7 is not an option: validation fails
  SetupPagePrivate *Attempt = nullptr;
  EFI_STATUS Status = Run([&] {
    EFI_GUID Guid = kPageGuid;
    return InstallSetupPage(&Guid, &Attempt);
  });
  ASSERT_EQ(Status, EFI_NOT_FOUND);
  ASSERT_NE(Attempt, nullptr);
  EXPECT_EQ(Attempt, mSetupPagePrivate);
  EXPECT_EQ(Bytes(Attempt->VariableBuffer, Attempt->VariableBuffer + 4), (Bytes{0x07, 0x05, 0x2C, 0x01}));

  EXPECT_EQ(Run([&] { return RemoveSetupPage(Attempt); }), EFI_SUCCESS);
  EXPECT_TRUE(PageHandles().empty());
  EXPECT_EQ(PackageLists(), 0u);
  EXPECT_EQ(mSetupPagePrivate, nullptr);
  EXPECT_FALSE(Board.Pool().Contains(Attempt));
  EXPECT_EQ(Stored(), (Bytes{0x07, 0x05, 0x2C, 0x01}));
}

TEST_F(SetupPageInstall, AttemptIsEmptyWhenNothingWasInstalled) {
  SetupPagePrivate *Attempt = reinterpret_cast<SetupPagePrivate *>(0x1);
  Board.Pool().FailAllocation(1);
  EFI_STATUS Status = Run([&] {
    EFI_GUID Guid = kPageGuid;
    return InstallSetupPage(&Guid, &Attempt);
  });
  EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Attempt, nullptr);
}

TEST(SetupPageWithoutHii, MissingConfigRoutingFailsBeforeAnythingIsInstalled) {
  host::Platform Board;
  ASSERT_EQ(ProcessLibraryConstructorList(Board.FirmwareImage(), Board.SystemTable()), EFI_SUCCESS);
  mSetupPagePrivate = nullptr;
  size_t PoolBlocks = Board.Pool().OutstandingCount();
  EFI_STATUS Status = EFI_NOT_STARTED;
  Board.RunBoot([&] {
    EFI_GUID Guid = kPageGuid;
    Status = InstallSetupPage(&Guid);
  });
  EXPECT_EQ(Status, EFI_NOT_FOUND);
  EXPECT_TRUE(Board.Protocols().HandlesWith(gEfiHiiConfigAccessProtocolGuid).empty());
  EXPECT_EQ(Board.Pool().OutstandingCount(), PoolBlocks);
  EXPECT_EQ(mSetupPagePrivate, nullptr);
}

}  // namespace
}  // namespace framework::test
