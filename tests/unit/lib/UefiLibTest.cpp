// UefiLib helpers and the library constructor list that every image runs before its entry point.
#include <Library/HobLib.h>
#include <Library/UefiDriverEntryPoint.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "FakeBootServices.h"

namespace {

const EFI_GUID kTableGuid = {0xF4540D21, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
const EFI_GUID kMissingGuid = {0xF4540D21, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 9}};

using UefiLib = BootServicesTest;

TEST_F(UefiLib, FindsConfigurationTables) {
  int Table = 0;
  Fake.ConfigurationTables.push_back({kTableGuid, &Table});
  Fake.PublishConfigurationTables();
  VOID *Found = nullptr;
  EXPECT_EQ(EfiGetSystemConfigurationTable(const_cast<EFI_GUID *>(&kTableGuid), &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &Table);
  EXPECT_EQ(EfiGetSystemConfigurationTable(const_cast<EFI_GUID *>(&kMissingGuid), &Found), EFI_NOT_FOUND);
  EXPECT_EQ(Found, nullptr);
  EXPECT_EQ(EfiGetSystemConfigurationTable(nullptr, &Found), EFI_INVALID_PARAMETER);
}

VOID EFIAPI IgnoreNotify(EFI_EVENT, VOID *) {}

TEST_F(UefiLib, ProtocolNotifyEventIsRegisteredThenSignalledOnce) {
  VOID *Registration = nullptr;
  EFI_EVENT Event = EfiCreateProtocolNotifyEvent(const_cast<EFI_GUID *>(&kTableGuid), TPL_CALLBACK, IgnoreNotify,
                                                 nullptr, &Registration);
  EXPECT_NE(Event, nullptr);
  EXPECT_NE(Registration, nullptr);
  EXPECT_EQ(Fake.EventCalls, (std::vector<std::string>{"CreateEvent", "RegisterProtocolNotify", "SignalEvent"}));
  EXPECT_EQ(Fake.LastEventType, (UINT32)EVT_NOTIFY_SIGNAL);
  EXPECT_EQ(Fake.LastEventTpl, (EFI_TPL)TPL_CALLBACK);
  EXPECT_TRUE(Fake.LastNotifyGuid == kTableGuid);
}

TEST_F(UefiLib, ProtocolNotifyEventIsClosedWhenRegistrationFails) {
  Fake.RegisterNotifyStatus = EFI_OUT_OF_RESOURCES;
  VOID *Registration = nullptr;
  EXPECT_EQ(EfiCreateProtocolNotifyEvent(const_cast<EFI_GUID *>(&kTableGuid), TPL_CALLBACK, IgnoreNotify, nullptr,
                                         &Registration),
            nullptr);
  EXPECT_EQ(Fake.EventCalls, (std::vector<std::string>{"CreateEvent", "RegisterProtocolNotify", "CloseEvent"}));
}

TEST_F(UefiLib, LibraryConstructorsSetTheGlobalsAndTheHobList) {
  EFI_RUNTIME_SERVICES Runtime{};
  EFI_SYSTEM_TABLE *System = Fake.SystemTable();
  System->RuntimeServices = &Runtime;
  const EFI_HOB_GENERIC_HEADER EndOnly = {EFI_HOB_TYPE_END_OF_HOB_LIST, 8, 0};
  Fake.ConfigurationTables.push_back({gEfiHobListGuid, const_cast<EFI_HOB_GENERIC_HEADER *>(&EndOnly)});
  Fake.PublishConfigurationTables();

  gBS = nullptr;
  gST = nullptr;
  EFI_RUNTIME_SERVICES *SavedRuntime = gRT;
  EFI_HANDLE Image = reinterpret_cast<EFI_HANDLE>(0x77);
  EXPECT_EQ(ProcessLibraryConstructorList(Image, System), EFI_SUCCESS);
  EXPECT_EQ(gImageHandle, Image);
  EXPECT_EQ(gST, System);
  EXPECT_EQ(gBS, Fake.Table());
  EXPECT_EQ(gRT, &Runtime);
  EXPECT_EQ(GetHobList(), &EndOnly);
  gRT = SavedRuntime;
}

}  // namespace
