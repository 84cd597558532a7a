// When a page is installed (the page-install trigger) and when its variable is reset (a default-settings boot).
#include "FrameworkPage.h"

#include <uefi/Protocol/VariableWrite.h>

namespace framework::test {
namespace {

// Protocol instances whose contents nobody reads; each installation needs an interface of its own.
UINT8 gTriggerInterfaces[2];
UINT8 gVariableWriteInterface;

class PageInstallNotify : public FrameworkBoard {
 protected:
  EFI_EVENT Event = nullptr;
  VOID *Registration = nullptr;

  EFI_STATUS Register() { return Run([&] { return RegisterPageInstallNotify(&Event, &Registration); }); }
  void InstallTrigger(int Index) { Board.InstallProtocol(gPageInstallTriggerGuid, &gTriggerInterfaces[Index]); }
};

TEST_F(PageInstallNotify, TriggerAlreadyPresentInstallsThePageBeforeRegistrationReturns) {
  InstallTrigger(0);
  size_t Registrations = Board.Protocols().RegistrationCount();
  ASSERT_EQ(Register(), EFI_SUCCESS);
  EXPECT_NE(Event, nullptr);
  EXPECT_EQ(PageHandles().size(), 1u);
  EXPECT_EQ(Stored(), kPageDefaults);
  ASSERT_EQ(gHooks.Installed.size(), 1u);
  EXPECT_EQ(gHooks.Installed.front(), mSetupPagePrivate);
  // No notification was registered, so a later trigger installation does nothing.
  EXPECT_EQ(Board.Protocols().RegistrationCount(), Registrations);
  EXPECT_EQ(Registration, nullptr);
  InstallTrigger(1);
  EXPECT_EQ(gHooks.Installed.size(), 1u);
  EXPECT_EQ(PageHandles().size(), 1u);
}

TEST_F(PageInstallNotify, TriggerInstalledLaterInstallsThePageThen) {
  ASSERT_EQ(Register(), EFI_SUCCESS);
  EXPECT_NE(Registration, nullptr);
  EXPECT_TRUE(PageHandles().empty());
  EXPECT_FALSE(Stored().has_value());

  InstallTrigger(0);
  EXPECT_EQ(PageHandles().size(), 1u);
  EXPECT_EQ(PackageLists(), 1u);
  EXPECT_EQ(Stored(), kPageDefaults);
  ASSERT_EQ(gHooks.Installed.size(), 1u);
  EXPECT_EQ(gHooks.Installed.front(), mSetupPagePrivate);
}

// Each further trigger installation runs the installation again. The page device path is already installed on the
// first page's handle, so the protocol database refuses the second handle: the first page stays the one in use.
TEST_F(PageInstallNotify, TriggerInstalledTwiceKeepsTheFirstPageInUse) {
  ASSERT_EQ(Register(), EFI_SUCCESS);
  InstallTrigger(0);
  SetupPagePrivate *First = mSetupPagePrivate;
  ASSERT_NE(First, nullptr);
  size_t PoolBlocks = Board.Pool().OutstandingCount();

  InstallTrigger(1);
  EXPECT_EQ(mSetupPagePrivate, First);
  EXPECT_EQ(PageHandles().size(), 1u);
  EXPECT_EQ(PackageLists(), 1u);
  EXPECT_EQ(gHooks.Installed.size(), 1u);  // the hook follows successful installations only
  EXPECT_EQ(gHooks.PreparedHandles.size(), 1u);
  EXPECT_EQ(Board.Pool().OutstandingCount(), PoolBlocks);

  // The first page still exchanges its settings.
  std::u16string Config = PageHeader(First->DriverHandle) + u"&OFFSET=0&WIDTH=1&VALUE=02";
  EFI_STRING Progress = nullptr;
  ASSERT_EQ(Routing()->RouteConfig(Routing(), Config.data(), &Progress), EFI_SUCCESS);
  EXPECT_EQ(Stored(), (Bytes{0x02, 0x05, 0x2C, 0x01}));
}

TEST_F(PageInstallNotify, FailedInstallationSkipsThePageInstalledHook) {
  ZeroPackageLengths();
  ASSERT_EQ(Register(), EFI_SUCCESS);
  InstallTrigger(0);
  EXPECT_TRUE(gHooks.Installed.empty());
  EXPECT_EQ(PackageLists(), 0u);
}

// The default-settings reset, by boot mode and by when the variable-write protocol appears.
struct ResetCase {
  const char *Name;
  EFI_BOOT_MODE BootMode;
  bool WriteProtocolBeforeArming;
  bool Deleted;
};

class DefaultSettingsReset : public FrameworkBoard, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(DefaultSettingsReset, DeletesThePageVariableOnlyWhenVariablesBecomeWritableLater) {
  const ResetCase &Case = GetParam();
  Store({0x02, 0x09, 0x84, 0x03});
  Board.SetBootMode(Case.BootMode);
  if (Case.WriteProtocolBeforeArming) {
    Board.InstallProtocol(gEfiVariableWriteArchProtocolGuid, &gVariableWriteInterface);
  }
  size_t Registrations = Board.Protocols().RegistrationCount();
  ASSERT_EQ(Run([] { return ArmDefaultSettingsReset(); }), EFI_SUCCESS);
  EXPECT_EQ(Board.Protocols().RegistrationCount(),
            Registrations + (Case.BootMode == BOOT_WITH_DEFAULT_SETTINGS ? 1 : 0));
  if (!Case.WriteProtocolBeforeArming) {
    Board.InstallProtocol(gEfiVariableWriteArchProtocolGuid, &gVariableWriteInterface);
  }
  EXPECT_EQ(Stored().has_value(), !Case.Deleted);
}

INSTANTIATE_TEST_SUITE_P(
    BootModes, DefaultSettingsReset,
    ::testing::Values(ResetCase{"DefaultsWriteLater", BOOT_WITH_DEFAULT_SETTINGS, false, true},
                      ResetCase{"DefaultsWriteBefore", BOOT_WITH_DEFAULT_SETTINGS, true, false},
                      ResetCase{"FullConfiguration", BOOT_WITH_FULL_CONFIGURATION, false, false},
                      ResetCase{"NoChanges", BOOT_ASSUMING_NO_CONFIGURATION_CHANGES, false, false},
                      ResetCase{"ManufacturingMode", BOOT_WITH_MFG_MODE_SETTINGS, false, false}),
    [](const auto &Info) { return std::string(Info.param.Name); });

class DefaultSettingsBoot : public PageInstallNotify {
 protected:
  void SetUp() override {
    PageInstallNotify::SetUp();
    Store({0x02, 0x09, 0x84, 0x03});
    Board.SetBootMode(BOOT_WITH_DEFAULT_SETTINGS);
  }
};

TEST_F(DefaultSettingsBoot, PageInstalledAfterTheDeletionStoresTheDefaultsAgain) {
  ASSERT_EQ(Register(), EFI_SUCCESS);
  ASSERT_EQ(Run([] { return ArmDefaultSettingsReset(); }), EFI_SUCCESS);
  Board.InstallProtocol(gEfiVariableWriteArchProtocolGuid, &gVariableWriteInterface);
  EXPECT_FALSE(Stored().has_value());
  InstallTrigger(0);
  EXPECT_EQ(Stored(), kPageDefaults);
}

TEST_F(DefaultSettingsBoot, PageInstalledBeforeTheDeletionKeepsTheOldSettingsForThisBoot) {
  InstallTrigger(0);
  ASSERT_EQ(Register(), EFI_SUCCESS);
  ASSERT_EQ(Run([] { return ArmDefaultSettingsReset(); }), EFI_SUCCESS);
  Board.InstallProtocol(gEfiVariableWriteArchProtocolGuid, &gVariableWriteInterface);
  EXPECT_FALSE(Stored().has_value());
  ASSERT_NE(mSetupPagePrivate, nullptr);
  EXPECT_EQ(Bytes(mSetupPagePrivate->VariableBuffer, mSetupPagePrivate->VariableBuffer + 4),
            (Bytes{0x02, 0x09, 0x84, 0x03}));
}

}  // namespace
}  // namespace framework::test
