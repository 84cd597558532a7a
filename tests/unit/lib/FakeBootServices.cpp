#include "FakeBootServices.h"

#include <Library/BaseMemoryLib.h>

#include <cstring>

FakeBootServices *FakeBootServices::Current = nullptr;

namespace {

EFI_STATUS EFIAPI FakeAllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) {
  FakeBootServices &Fake = *FakeBootServices::Current;
  Fake.AllocateCalls++;
  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (Fake.FailAfter == 0) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (Fake.FailAfter != MAX_UINTN) {
    Fake.FailAfter--;
  }
  // Filled with a pattern so that a caller relying on zeroed pool is caught.
  VOID *Memory = std::malloc(Size == 0 ? 1 : Size);
  std::memset(Memory, 0xAA, Size == 0 ? 1 : Size);
  Fake.Live[Memory] = {Size, Type};
  *Buffer = Memory;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFreePool(VOID *Buffer) {
  FakeBootServices &Fake = *FakeBootServices::Current;
  Fake.FreeCalls++;
  auto Found = Fake.Live.find(Buffer);
  if (Found == Fake.Live.end()) {
    ADD_FAILURE() << "FreePool of a buffer that is not allocated";
    return EFI_INVALID_PARAMETER;
  }
  Fake.Live.erase(Found);
  std::free(Buffer);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeLocateProtocol(EFI_GUID *Protocol, VOID *, VOID **Interface) {
  for (const auto &Entry : FakeBootServices::Current->Protocols) {
    if (Entry.Guid == *Protocol) {
      *Interface = Entry.Interface;
      return EFI_SUCCESS;
    }
  }
  *Interface = nullptr;
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI FakeHandleProtocol(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface) {
  for (const auto &Entry : FakeBootServices::Current->Protocols) {
    if (Entry.Handle == Handle && Entry.Guid == *Protocol) {
      *Interface = Entry.Interface;
      return EFI_SUCCESS;
    }
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FakeCreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY, VOID *, EFI_EVENT *Event) {
  FakeBootServices &Fake = *FakeBootServices::Current;
  Fake.EventCalls.push_back("CreateEvent");
  Fake.LastEventType = Type;
  Fake.LastEventTpl = NotifyTpl;
  *Event = reinterpret_cast<EFI_EVENT>(0x1234);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeRegisterProtocolNotify(EFI_GUID *Protocol, EFI_EVENT, VOID **Registration) {
  FakeBootServices &Fake = *FakeBootServices::Current;
  Fake.EventCalls.push_back("RegisterProtocolNotify");
  Fake.LastNotifyGuid = *Protocol;
  *Registration = reinterpret_cast<VOID *>(0x5678);
  return Fake.RegisterNotifyStatus;
}

EFI_STATUS EFIAPI FakeSignalEvent(EFI_EVENT) {
  FakeBootServices::Current->EventCalls.push_back("SignalEvent");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeCloseEvent(EFI_EVENT) {
  FakeBootServices::Current->EventCalls.push_back("CloseEvent");
  return EFI_SUCCESS;
}

}  // namespace

FakeBootServices::FakeBootServices() {
  mBootServices.AllocatePool = FakeAllocatePool;
  mBootServices.FreePool = FakeFreePool;
  mBootServices.LocateProtocol = FakeLocateProtocol;
  mBootServices.HandleProtocol = FakeHandleProtocol;
  mBootServices.CreateEvent = FakeCreateEvent;
  mBootServices.RegisterProtocolNotify = FakeRegisterProtocolNotify;
  mBootServices.SignalEvent = FakeSignalEvent;
  mBootServices.CloseEvent = FakeCloseEvent;
  mSystemTable.BootServices = &mBootServices;
  Current = this;
}

FakeBootServices::~FakeBootServices() {
  for (auto &Entry : Live) {
    std::free(Entry.first);
  }
  Current = nullptr;
}

void FakeBootServices::PublishConfigurationTables() {
  mSystemTable.NumberOfTableEntries = ConfigurationTables.size();
  mSystemTable.ConfigurationTable = ConfigurationTables.data();
}

void BootServicesTest::SetUp() {
  mSavedSystemTable = gST;
  mSavedBootServices = gBS;
  gST = Fake.SystemTable();
  gBS = Fake.Table();
}

void BootServicesTest::TearDown() {
  if (ExpectNoLeaks) {
    EXPECT_TRUE(Fake.Live.empty()) << Fake.Live.size() << " pool buffer(s) not freed";
  }
  gST = mSavedSystemTable;
  gBS = mSavedBootServices;
}
