// A small stand-in for the firmware's boot services, enough for the library functions that reach gBS: pool
// allocation (with a failure switch and a record of every buffer), protocols by GUID (LocateProtocol and
// HandleProtocol on one handle), events and protocol notifications (recorded), and a system table with a
// configuration table. The fixture installs it into gST/gBS and restores the previous globals afterwards.
#pragma once
#include <Library/UefiBootServicesTableLib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

class FakeBootServices {
 public:
  struct Protocol {
    EFI_HANDLE Handle;
    EFI_GUID Guid;
    VOID *Interface;
  };

  FakeBootServices();
  ~FakeBootServices();

  EFI_BOOT_SERVICES *Table() { return &mBootServices; }
  EFI_SYSTEM_TABLE *SystemTable() { return &mSystemTable; }

  // Pool: every live buffer with its size and memory type; the next FailAfter allocations succeed, then all fail.
  struct Allocation {
    UINTN Size;
    EFI_MEMORY_TYPE Type;
  };
  std::map<VOID *, Allocation> Live;
  UINTN AllocateCalls = 0;
  UINTN FreeCalls = 0;
  UINTN FailAfter = MAX_UINTN;

  std::vector<Protocol> Protocols;
  void Install(EFI_HANDLE Handle, const EFI_GUID &Guid, VOID *Interface) { Protocols.push_back({Handle, Guid, Interface}); }

  // Configuration table entries published through the system table.
  std::vector<EFI_CONFIGURATION_TABLE> ConfigurationTables;
  void PublishConfigurationTables();

  // Event services: the calls in order ("CreateEvent", "RegisterProtocolNotify", "SignalEvent", "CloseEvent").
  std::vector<std::string> EventCalls;
  UINT32 LastEventType = 0;
  EFI_TPL LastEventTpl = 0;
  EFI_GUID LastNotifyGuid{};
  EFI_STATUS RegisterNotifyStatus = EFI_SUCCESS;

  static FakeBootServices *Current;

 private:
  EFI_BOOT_SERVICES mBootServices{};
  EFI_SYSTEM_TABLE mSystemTable{};
};

// Installs a FakeBootServices as gST/gBS for each test and checks that no pool buffer leaked.
class BootServicesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  FakeBootServices Fake;
  bool ExpectNoLeaks = true;

 private:
  EFI_SYSTEM_TABLE *mSavedSystemTable = nullptr;
  EFI_BOOT_SERVICES *mSavedBootServices = nullptr;
};
