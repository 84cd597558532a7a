// The handle and protocol database with the semantics of the UEFI specification's protocol handler services:
//  - handles are opaque pointers; installing on a NULL handle creates one; installing a GUID a handle already
//    carries is EFI_INVALID_PARAMETER; uninstalling the last protocol removes the handle;
//  - LocateHandle/LocateHandleBuffer: AllHandles in handle creation order, ByProtocol in the order the interfaces
//    were installed (a reinstalled interface moves to the end), ByRegisterNotify one handle per call;
//  - RegisterProtocolNotify signals its event on every later InstallProtocolInterface and
//    ReinstallProtocolInterface of the GUID, never for interfaces installed before the registration;
//  - InstallMultipleProtocolInterfaces and UninstallMultipleProtocolInterfaces are all or nothing;
//  - LocateDevicePath picks the handle whose device path is the longest prefix.
// Every service runs under a TPL_NOTIFY lock as in a DXE core, so the notifications it signals run when it
// returns (or later, when the caller's TPL is higher).
#pragma once
#include <uefi/Uefi.h>

#include <host/EventSystem.h>
#include <host/Pool.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace host {

class ProtocolDatabase {
 public:
  using InterfacePair = std::pair<EFI_GUID *, VOID *>;

  ProtocolDatabase(EventSystem &Events, PoolAllocator &Pool, Diagnostics &Diag);
  ProtocolDatabase(const ProtocolDatabase &) = delete;
  ProtocolDatabase &operator=(const ProtocolDatabase &) = delete;
  ~ProtocolDatabase();

  // The boot services of the same names, with their parameter checks.
  EFI_STATUS InstallProtocolInterface(EFI_HANDLE *Handle, const EFI_GUID *Protocol, EFI_INTERFACE_TYPE Type,
                                      VOID *Interface);
  EFI_STATUS InstallMultipleProtocolInterfaces(EFI_HANDLE *Handle, std::span<const InterfacePair> Pairs);
  EFI_STATUS UninstallProtocolInterface(EFI_HANDLE Handle, const EFI_GUID *Protocol, VOID *Interface);
  EFI_STATUS UninstallMultipleProtocolInterfaces(EFI_HANDLE Handle, std::span<const InterfacePair> Pairs);
  EFI_STATUS ReinstallProtocolInterface(EFI_HANDLE Handle, const EFI_GUID *Protocol, VOID *OldInterface,
                                        VOID *NewInterface);
  EFI_STATUS HandleProtocol(EFI_HANDLE Handle, const EFI_GUID *Protocol, VOID **Interface);
  EFI_STATUS OpenProtocol(EFI_HANDLE Handle, const EFI_GUID *Protocol, VOID **Interface, EFI_HANDLE AgentHandle,
                          EFI_HANDLE ControllerHandle, UINT32 Attributes);
  EFI_STATUS CloseProtocol(EFI_HANDLE Handle, const EFI_GUID *Protocol, EFI_HANDLE AgentHandle,
                           EFI_HANDLE ControllerHandle);
  EFI_STATUS OpenProtocolInformation(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                     EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **EntryBuffer, UINTN *EntryCount);
  EFI_STATUS ProtocolsPerHandle(EFI_HANDLE Handle, EFI_GUID ***ProtocolBuffer, UINTN *ProtocolBufferCount);
  EFI_STATUS RegisterProtocolNotify(const EFI_GUID *Protocol, EFI_EVENT Event, VOID **Registration);
  EFI_STATUS LocateHandle(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID *Protocol, VOID *SearchKey,
                          UINTN *BufferSize, EFI_HANDLE *Buffer);
  EFI_STATUS LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID *Protocol, VOID *SearchKey,
                                UINTN *NoHandles, EFI_HANDLE **Buffer);
  EFI_STATUS LocateProtocol(const EFI_GUID *Protocol, VOID *Registration, VOID **Interface);
  EFI_STATUS LocateDevicePath(const EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **DevicePath, EFI_HANDLE *Device);

  // Read-only views for tests, providers and the image loader.
  bool IsHandle(EFI_HANDLE Handle) const { return Find(Handle) != nullptr; }
  VOID *Interface(EFI_HANDLE Handle, const EFI_GUID &Protocol) const;  // NULL when absent
  std::vector<EFI_HANDLE> Handles() const;                             // creation order
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID &Protocol) const;  // installation order
  size_t HandleCount() const { return mHandles.size(); }
  size_t RegistrationCount() const { return mRegistrations.size(); }
  struct InstalledInterface {
    EFI_HANDLE Handle;
    EFI_GUID Protocol;
    VOID *Interface;
  };
  // Interfaces whose pointer lies in [Begin, Begin + Size): references into an image.
  std::vector<InstalledInterface> InterfacesIn(const void *Begin, size_t Size) const;

  // Drops the notify registrations of a closed event.
  VOID ForgetEvent(EFI_EVENT Event);

 private:
  struct OpenRecord {
    EFI_HANDLE Agent;
    EFI_HANDLE Controller;
    UINT32 Attributes;
    UINT32 OpenCount;
  };
  struct InterfaceRecord {
    const EFI_GUID *Protocol;  // interned, stable for ProtocolsPerHandle
    VOID *Interface;
    uint64_t Sequence;  // installation order across the database
    std::vector<OpenRecord> Opens;
  };
  struct HandleRecord {
    uint64_t Sequence;
    std::vector<std::unique_ptr<InterfaceRecord>> Interfaces;  // installation order on this handle
  };
  struct Registration {
    EFI_GUID Protocol;
    EFI_EVENT Event;
    uint64_t LastSeen;  // sequence of the last interface handed out (or current when registered)
  };
  Registration *FindRegistration(VOID *Key) const;

  HandleRecord *Find(EFI_HANDLE Handle) const;
  InterfaceRecord *FindInterface(HandleRecord &Record, const EFI_GUID &Protocol) const;
  const EFI_GUID *Intern(const EFI_GUID &Protocol);
  std::vector<std::pair<EFI_HANDLE, InterfaceRecord *>> InterfacesOf(const EFI_GUID &Protocol) const;
  std::pair<EFI_HANDLE, InterfaceRecord *> NextForRegistration(const Registration &Entry) const;
  EFI_STATUS InstallLocked(EFI_HANDLE *Handle, const EFI_GUID &Protocol, VOID *Interface);
  EFI_STATUS UninstallLocked(EFI_HANDLE Handle, const EFI_GUID &Protocol, VOID *Interface);
  VOID NotifyInstalled(const EFI_GUID &Protocol);
  VOID CheckCallerTpl(const char *Service);
  std::vector<EFI_HANDLE> Search(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID *Protocol,
                                 VOID *SearchKey) const;

  EventSystem &mEvents;
  PoolAllocator &mPool;
  Diagnostics &mDiag;
  std::map<EFI_HANDLE, std::unique_ptr<HandleRecord>> mHandles;
  std::vector<std::unique_ptr<Registration>> mRegistrations;  // registration order
  std::deque<EFI_GUID> mGuids;
  uint64_t mNextSequence = 1;
};

}  // namespace host
