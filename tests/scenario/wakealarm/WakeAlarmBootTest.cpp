// WakeAlarmSetup at its entry point: the page is installed there, its settings loaded or its defaults stored, and a
// failed installation leaves nothing behind that points into the image the firmware then unloads.
#include "WakeAlarmBoard.h"

#include <cstring>
#include <iterator>
#include <string>

namespace wakealarm::test {
namespace {

using Bytes = std::vector<uint8_t>;

class WakeAlarmBoot : public WakeAlarmBoard {};

TEST_F(WakeAlarmBoot, FirstBootStoresTheFormDefaults) {
  ASSERT_EQ(StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(StoredSettings(), (Bytes{0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(PageHandles().size(), 1u);
  EXPECT_EQ(PagePackageLists(), 1u);
  EXPECT_TRUE(Board.Violations().empty()) << Board.Violations().front();
}

TEST_F(WakeAlarmBoot, ValidStoredSettingsAreKeptAsTheyAre) {
  // Day 31 is accepted whatever the month; the page never compares it with a calendar.
  StoreSettings({0x02, 0x17, 0x3B, 0x3B, 0x1F});
  Board.Variables().ResetCounters();
  ASSERT_EQ(StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(StoredSettings(), (Bytes{0x02, 0x17, 0x3B, 0x3B, 0x1F}));
  EXPECT_EQ(Board.Variables().Changes(), 0u);
}

// Stored bytes outside the form's options or range fail the installation, and with it the entry point.
struct InvalidStored {
  const char *Why;
  Bytes Stored;
};

class WakeAlarmInvalidStored : public WakeAlarmBoard, public ::testing::WithParamInterface<InvalidStored> {};

TEST_P(WakeAlarmInvalidStored, FailsTheEntryAndLeavesNothingInstalled) {
  StoreSettings(GetParam().Stored);
  EXPECT_EQ(StartDriver(), EFI_NOT_FOUND);
  // The firmware unloads a driver whose entry fails: no handle keeps the page's interfaces, no package list
  // names the page, and the model saw nothing pointing into the unloaded image.
  EXPECT_TRUE(PageHandles().empty());
  EXPECT_EQ(PagePackageLists(), 0u);
  EXPECT_TRUE(Board.Violations().empty()) << Board.Violations().front();
  // The invalid settings are not replaced by defaults.
  EXPECT_EQ(StoredSettings(), GetParam().Stored);
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, WakeAlarmInvalidStored,
                         ::testing::Values(InvalidStored{"WakeModeThree", {0x03, 0x00, 0x00, 0x00, 0x01}},
                                           InvalidStored{"WakeModeMax", {0xFF, 0x00, 0x00, 0x00, 0x01}},
                                           InvalidStored{"DayZero", {0x01, 0x06, 0x00, 0x00, 0x00}},
                                           InvalidStored{"DayThirtyTwo", {0x02, 0x06, 0x00, 0x00, 0x20}}),
                         [](const auto &Info) { return std::string(Info.param.Why); });

// Another driver holds the page's config access protocol (opened BY_DRIVER as soon as it appears), so the failed
// installation cannot be taken back: the driver then stays resident rather than leave the interface pointing into
// an unloaded image.
struct HolderContext {
  EFI_BOOT_SERVICES *BootServices = nullptr;
  VOID *Registration = nullptr;
  EFI_HANDLE Agent = nullptr;
  int Opened = 0;
};

VOID EFIAPI OpenConfigAccessByDriver(EFI_EVENT, VOID *Context) {
  auto *Holder = static_cast<HolderContext *>(Context);
  EFI_HANDLE Handle = nullptr;
  UINTN Size = sizeof(Handle);
  while (Holder->BootServices->LocateHandle(ByRegisterNotify, nullptr, Holder->Registration, &Size, &Handle) ==
         EFI_SUCCESS) {
    VOID *Interface = nullptr;
    if (Holder->BootServices->OpenProtocol(Handle, &gEfiHiiConfigAccessProtocolGuid, &Interface, Holder->Agent, Handle,
                                           EFI_OPEN_PROTOCOL_BY_DRIVER) == EFI_SUCCESS) {
      Holder->Opened++;
    }
    Size = sizeof(Handle);
  }
}

TEST_F(WakeAlarmBoot, FailedEntryWhoseInterfacesCannotBeRemovedStaysResident) {
  static UINT8 AgentInterface;
  const EFI_GUID AgentGuid = {0x0b3c9d2e, 0x5a41, 0x4f60, {0x8e, 0x17, 0x2d, 0x6b, 0x90, 0xa4, 0x33, 0xc5}};
  HolderContext Holder;
  Holder.BootServices = Board.BootServices();
  Holder.Agent = Board.InstallProtocol(AgentGuid, &AgentInterface);
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(Board.BootServices()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OpenConfigAccessByDriver, &Holder,
                                              &Event),
            EFI_SUCCESS);
  ASSERT_EQ(Board.BootServices()->RegisterProtocolNotify(&gEfiHiiConfigAccessProtocolGuid, Event,
                                                         &Holder.Registration),
            EFI_SUCCESS);
  StoreSettings({0x03, 0x00, 0x00, 0x00, 0x01});

  EXPECT_EQ(StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(Holder.Opened, 1);
  VOID *Loaded = nullptr;
  EXPECT_EQ(Board.BootServices()->HandleProtocol(Image, &gEfiLoadedImageProtocolGuid, &Loaded), EFI_SUCCESS);
  EXPECT_EQ(PageHandles().size(), 1u);
  EXPECT_EQ(PagePackageLists(), 0u);  // the package list went first; only the held interfaces stay
  EXPECT_TRUE(Board.Violations().empty()) << Board.Violations().front();
}

TEST_F(WakeAlarmBoot, StoredVariableLongerThanThePageIsReplacedByDefaults) {
  // GetVariable refuses the page-sized buffer and reports the longer size; the page must not take that size.
  StoreSettings({0x02, 0x01, 0x02, 0x03, 0x04, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
  ASSERT_EQ(StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(StoredSettings(), (Bytes{0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_TRUE(Board.Violations().empty()) << Board.Violations().front();
}

TEST_F(WakeAlarmBoot, DefaultsThatCannotBeStoredFailTheEntryCleanly) {
  Board.Variables().FailWritesOf(u"WakeAlarmSetup");
  EXPECT_EQ(StartDriver(), EFI_DEVICE_ERROR);
  EXPECT_FALSE(StoredSettings().has_value());
  EXPECT_TRUE(PageHandles().empty());
  EXPECT_EQ(PagePackageLists(), 0u);
  EXPECT_TRUE(Board.Violations().empty()) << Board.Violations().front();
}

TEST_F(WakeAlarmBoot, PageHandleCarriesTheVendorDevicePathOfTheFormSet) {
  ASSERT_EQ(StartDriver(), EFI_SUCCESS);
  ASSERT_EQ(PageHandles().size(), 1u);
  const auto *Path =
      static_cast<const uint8_t *>(Board.Protocols().Interface(PageHandles().front(), gEfiDevicePathProtocolGuid));
  ASSERT_NE(Path, nullptr);
  Bytes Expected = {0x04, 0x03, 0x14, 0x00};
  const auto *Guid = reinterpret_cast<const uint8_t *>(&kWakeAlarmGuid);
  Expected.insert(Expected.end(), Guid, Guid + sizeof(EFI_GUID));
  Expected.insert(Expected.end(), {0x7F, 0xFF, 0x04, 0x00});
  EXPECT_EQ(Bytes(Path, Path + Expected.size()), Expected);
  // The package list was registered for that handle, so config strings with this PATH= reach the page.
  ASSERT_EQ(PagePackageLists(), 1u);
  for (const auto &Record : Hii.Database().Records()) {
    if (Record->Guid == kWakeAlarmGuid) {
      EXPECT_EQ(Record->DriverHandle, PageHandles().front());
      EXPECT_EQ(Record->DevicePath, Expected);
    }
  }
}

// What the page registers: one form set with its title, class and default stores, one buffer varstore of 5 bytes
// named like the variable, one form, and one string package in English that ends with the two boot-option strings.
TEST_F(WakeAlarmBoot, PackageListHoldsTheRtcWakeUpFormSetAndItsStrings) {
  ASSERT_EQ(StartDriver(), EFI_SUCCESS);
  const host::hii::PackageListRecord *List = nullptr;
  for (const auto &Record : Hii.Database().Records()) {
    if (Record->Guid == kWakeAlarmGuid) {
      List = Record.get();
    }
  }
  ASSERT_NE(List, nullptr);
  auto String = [&](EFI_STRING_ID Id) { return Hii.Database().String(List->Handle, Id).value_or(u"<none>"); };

  ASSERT_EQ(List->FormSets.size(), 1u);
  const host::hii::IfrFormSet &FormSet = List->FormSets.front();
  EXPECT_EQ(FormSet.Guid, kWakeAlarmGuid);
  EXPECT_EQ(String(FormSet.Title), u"RTC Wake Up");
  EXPECT_EQ(String(FormSet.Help), u"RTC Wake Up Configuration");
  const EFI_GUID SetupClass = {0xc6d4769e, 0x7f48, 0x4d2a, {0x98, 0xe9, 0x87, 0xad, 0xcc, 0xf3, 0x5c, 0xcc}};
  ASSERT_EQ(FormSet.ClassGuids.size(), 1u);
  EXPECT_EQ(FormSet.ClassGuids.front(), SetupClass);
  EXPECT_EQ(FormSet.DefaultStores, (std::vector<UINT16>{0, 1}));
  ASSERT_EQ(FormSet.VarStores.size(), 1u);
  EXPECT_EQ(FormSet.VarStores.front().VarStoreId, 0xD000);
  EXPECT_EQ(FormSet.VarStores.front().Name, u"WakeAlarmSetup");
  EXPECT_EQ(FormSet.VarStores.front().Guid, kWakeAlarmGuid);
  EXPECT_EQ(FormSet.VarStores.front().Size, 5u);
  ASSERT_EQ(FormSet.Forms.size(), 1u);
  EXPECT_EQ(FormSet.Forms.front().FormId, 0xD001);
  EXPECT_EQ(String(FormSet.Forms.front().Title), u"RTC Wake Up");

  ASSERT_EQ(List->StringPackages.size(), 1u);
  const host::hii::StringPackage &Strings = List->StringPackages.front();
  EXPECT_EQ(Strings.Language, "en-US");
  EXPECT_EQ(String(Strings.LanguageName), u"English");
  ASSERT_GE(Strings.Strings.size(), 2u);
  auto Last = Strings.Strings.rbegin();
  EXPECT_EQ(Last->second, u"Esc is pressed. Go to boot options.");
  EXPECT_EQ(std::next(Last)->second, u"Press Esc for boot options");
}

TEST(WakeAlarmWithoutHii, ConfigRoutingMissingFailsBeforeAnythingIsInstalled) {
  host::Platform Board;
  EFI_HANDLE Image = nullptr;
  EFI_STATUS Status = EFI_NOT_STARTED;
  Board.RunBoot([&] { Status = Board.LoadAndStart(host::Platform::HostImagePath("WakeAlarmSetup"), &Image); });
  EXPECT_EQ(Status, EFI_NOT_FOUND);
  EXPECT_TRUE(Board.Protocols().HandlesWith(gEfiHiiConfigAccessProtocolGuid).empty());
  EXPECT_FALSE(Board.Variables().Contains(u"WakeAlarmSetup", kWakeAlarmGuid));
  EXPECT_TRUE(Board.Violations().empty()) << Board.Violations().front();
}

// Every pool allocation of the entry point, failed in turn: the entry either succeeds with a whole page or fails
// with nothing of the page left installed and nothing of the driver left allocated.
TEST(WakeAlarmAllocationFailures, EveryFailureEndsWithAWholePageOrNone) {
  uint64_t Allocations = 0;
  {
    host::Platform Board;
    Board.Emplace<host::HiiProvider>();
    uint64_t Before = Board.Pool().AllocationCount();
    Board.RunBoot([&] { Board.LoadAndStart(host::Platform::HostImagePath("WakeAlarmSetup")); });
    Allocations = Board.Pool().AllocationCount() - Before;
  }
  ASSERT_GT(Allocations, 3u);
  for (uint64_t Nth = 1; Nth <= Allocations; Nth++) {
    SCOPED_TRACE("allocation " + std::to_string(Nth) + " of " + std::to_string(Allocations) + " fails");
    host::Platform Board;
    host::HiiProvider &Hii = Board.Emplace<host::HiiProvider>();
    EFI_HANDLE Image = nullptr;
    EFI_STATUS Status = EFI_NOT_STARTED;
    Board.Pool().FailAllocation(Nth);
    Board.RunBoot([&] { Status = Board.LoadAndStart(host::Platform::HostImagePath("WakeAlarmSetup"), &Image); });
    EXPECT_TRUE(Board.Violations().empty()) << Board.Violations().front();
    size_t PageLists = 0;
    for (const auto &Record : Hii.Database().Records()) {
      PageLists += Record->Guid == kWakeAlarmGuid ? 1 : 0;
    }
    size_t Handles = Board.Protocols().HandlesWith(gEfiHiiConfigAccessProtocolGuid).size();
    if (EFI_ERROR(Status)) {
      EXPECT_EQ(Handles, 0u);
      EXPECT_EQ(PageLists, 0u);
      if (Image != nullptr) {
        EXPECT_EQ(Board.Pool().OutstandingCount(Image), 0u);
      }
    } else {
      EXPECT_EQ(Handles, 1u);
      EXPECT_EQ(PageLists, 1u);
      auto Stored = Board.Variables().Get(u"WakeAlarmSetup", kWakeAlarmGuid);
      ASSERT_TRUE(Stored.has_value());
      EXPECT_EQ(Stored->Data, (Bytes{0x00, 0x00, 0x00, 0x00, 0x01}));
    }
  }
}

}  // namespace
}  // namespace wakealarm::test
