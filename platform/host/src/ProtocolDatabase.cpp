#include <host/DevicePath.h>
#include <host/ProtocolDatabase.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace host {
namespace {

constexpr UINT32 kByDriver = EFI_OPEN_PROTOCOL_BY_DRIVER;
constexpr UINT32 kExclusive = EFI_OPEN_PROTOCOL_EXCLUSIVE;

}  // namespace

ProtocolDatabase::ProtocolDatabase(EventSystem &Events, PoolAllocator &Pool, Diagnostics &Diag)
    : mEvents(Events), mPool(Pool), mDiag(Diag) {}

ProtocolDatabase::~ProtocolDatabase() = default;

// ---- Lookups --------------------------------------------------------------------------------------------------

ProtocolDatabase::HandleRecord *ProtocolDatabase::Find(EFI_HANDLE Handle) const {
  auto Found = mHandles.find(Handle);
  return Found == mHandles.end() ? nullptr : Found->second.get();
}

ProtocolDatabase::InterfaceRecord *ProtocolDatabase::FindInterface(HandleRecord &Record,
                                                                   const EFI_GUID &Protocol) const {
  for (auto &Entry : Record.Interfaces) {
    if (*Entry->Protocol == Protocol) {
      return Entry.get();
    }
  }
  return nullptr;
}

ProtocolDatabase::Registration *ProtocolDatabase::FindRegistration(VOID *Key) const {
  for (const auto &Entry : mRegistrations) {
    if (Entry.get() == Key) {
      return Entry.get();
    }
  }
  return nullptr;
}

const EFI_GUID *ProtocolDatabase::Intern(const EFI_GUID &Protocol) {
  for (const EFI_GUID &Known : mGuids) {
    if (Known == Protocol) {
      return &Known;
    }
  }
  mGuids.push_back(Protocol);
  return &mGuids.back();
}

std::vector<std::pair<EFI_HANDLE, ProtocolDatabase::InterfaceRecord *>> ProtocolDatabase::InterfacesOf(
    const EFI_GUID &Protocol) const {
  std::vector<std::pair<EFI_HANDLE, InterfaceRecord *>> Found;
  for (const auto &[Handle, Record] : mHandles) {
    if (InterfaceRecord *Entry = FindInterface(*Record, Protocol)) {
      Found.emplace_back(Handle, Entry);
    }
  }
  std::sort(Found.begin(), Found.end(),
            [](const auto &A, const auto &B) { return A.second->Sequence < B.second->Sequence; });
  return Found;
}

std::pair<EFI_HANDLE, ProtocolDatabase::InterfaceRecord *> ProtocolDatabase::NextForRegistration(
    const Registration &Entry) const {
  for (const auto &Candidate : InterfacesOf(Entry.Protocol)) {
    if (Candidate.second->Sequence > Entry.LastSeen) {
      return Candidate;
    }
  }
  return {nullptr, nullptr};
}

VOID *ProtocolDatabase::Interface(EFI_HANDLE Handle, const EFI_GUID &Protocol) const {
  HandleRecord *Record = Find(Handle);
  InterfaceRecord *Entry = Record ? FindInterface(*Record, Protocol) : nullptr;
  return Entry ? Entry->Interface : nullptr;
}

std::vector<EFI_HANDLE> ProtocolDatabase::Handles() const {
  std::vector<std::pair<uint64_t, EFI_HANDLE>> Ordered;
  for (const auto &[Handle, Record] : mHandles) Ordered.emplace_back(Record->Sequence, Handle);
  std::sort(Ordered.begin(), Ordered.end());
  std::vector<EFI_HANDLE> Result;
  for (const auto &Entry : Ordered) Result.push_back(Entry.second);
  return Result;
}

std::vector<EFI_HANDLE> ProtocolDatabase::HandlesWith(const EFI_GUID &Protocol) const {
  std::vector<EFI_HANDLE> Result;
  for (const auto &Entry : InterfacesOf(Protocol)) Result.push_back(Entry.first);
  return Result;
}

std::vector<ProtocolDatabase::InstalledInterface> ProtocolDatabase::InterfacesIn(const void *Begin,
                                                                                 size_t Size) const {
  auto Start = reinterpret_cast<uintptr_t>(Begin);
  std::vector<InstalledInterface> Found;
  for (EFI_HANDLE Handle : Handles()) {
    for (const auto &Entry : Find(Handle)->Interfaces) {
      auto Address = reinterpret_cast<uintptr_t>(Entry->Interface);
      if (Address >= Start && Address - Start < Size) {
        Found.push_back({Handle, *Entry->Protocol, Entry->Interface});
      }
    }
  }
  return Found;
}

VOID ProtocolDatabase::CheckCallerTpl(const char *Service) {
  if (mEvents.CurrentTpl() > TPL_NOTIFY) {
    mDiag.Report(std::string(Service) + " called at TPL " + std::to_string(mEvents.CurrentTpl()) +
                 ", above TPL_NOTIFY");
  }
}

// ---- Installation ---------------------------------------------------------------------------------------------

VOID ProtocolDatabase::NotifyInstalled(const EFI_GUID &Protocol) {
  std::vector<EFI_EVENT> Events;
  for (const auto &Entry : mRegistrations) {
    if (Entry->Protocol == Protocol) {
      Events.push_back(Entry->Event);
    }
  }
  for (EFI_EVENT Event : Events) {
    mEvents.SignalEvent(Event);
  }
}

EFI_STATUS ProtocolDatabase::InstallLocked(EFI_HANDLE *Handle, const EFI_GUID &Protocol, VOID *Interface) {
  HandleRecord *Record = nullptr;
  if (*Handle != nullptr) {
    Record = Find(*Handle);
    if (Record == nullptr || FindInterface(*Record, Protocol) != nullptr) {
      return EFI_INVALID_PARAMETER;
    }
  } else {
    auto Created = std::make_unique<HandleRecord>();
    Created->Sequence = mNextSequence++;
    Record = Created.get();
    mHandles.emplace(Record, std::move(Created));
    *Handle = Record;
  }
  auto Entry = std::make_unique<InterfaceRecord>();
  Entry->Protocol = Intern(Protocol);
  Entry->Interface = Interface;
  Entry->Sequence = mNextSequence++;
  Record->Interfaces.push_back(std::move(Entry));
  NotifyInstalled(Protocol);
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::InstallProtocolInterface(EFI_HANDLE *Handle, const EFI_GUID *Protocol,
                                                      EFI_INTERFACE_TYPE Type, VOID *Interface) {
  if (Handle == nullptr || Protocol == nullptr || Type != EFI_NATIVE_INTERFACE) {
    return EFI_INVALID_PARAMETER;
  }
  CheckCallerTpl("InstallProtocolInterface");
  EventSystem::Lock Guard(mEvents, TPL_NOTIFY);
  return InstallLocked(Handle, *Protocol, Interface);
}

EFI_STATUS ProtocolDatabase::InstallMultipleProtocolInterfaces(EFI_HANDLE *Handle,
                                                               std::span<const InterfacePair> Pairs) {
  if (Handle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  CheckCallerTpl("InstallMultipleProtocolInterfaces");
  EventSystem::Lock Guard(mEvents, TPL_NOTIFY);
  EFI_HANDLE OldHandle = *Handle;
  EFI_STATUS Status = EFI_SUCCESS;
  size_t Installed = 0;
  for (; Installed < Pairs.size(); Installed++) {
    const auto &[Protocol, Interface] = Pairs[Installed];
    if (Protocol == nullptr) {
      Status = EFI_INVALID_PARAMETER;
      break;
    }
    // A device path that another handle already carries exactly is a second instance of that device.
    if (*Protocol == gEfiDevicePathProtocolGuid && Interface != nullptr) {
      auto *Remaining = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(Interface);
      EFI_HANDLE Existing = nullptr;
      if (LocateDevicePath(&gEfiDevicePathProtocolGuid, &Remaining, &Existing) == EFI_SUCCESS &&
          Remaining->Type == END_DEVICE_PATH_TYPE && Remaining->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE) {
        Status = EFI_ALREADY_STARTED;
        break;
      }
    }
    Status = InstallLocked(Handle, *Protocol, Interface);
    if (Status != EFI_SUCCESS) {
      break;
    }
  }
  if (Status != EFI_SUCCESS) {
    while (Installed-- > 0) {
      UninstallLocked(*Handle, *Pairs[Installed].first, Pairs[Installed].second);
    }
    *Handle = OldHandle;
  }
  return Status;
}

EFI_STATUS ProtocolDatabase::UninstallLocked(EFI_HANDLE Handle, const EFI_GUID &Protocol, VOID *Interface) {
  HandleRecord *Record = Find(Handle);
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  auto Position = std::find_if(Record->Interfaces.begin(), Record->Interfaces.end(), [&](const auto &Entry) {
    return *Entry->Protocol == Protocol && Entry->Interface == Interface;
  });
  if (Position == Record->Interfaces.end()) {
    return EFI_NOT_FOUND;
  }
  // The model has no driver-binding drivers to disconnect: an interface a driver holds is in use.
  for (const OpenRecord &Open : (*Position)->Opens) {
    if (Open.Attributes & (kByDriver | kExclusive)) {
      return EFI_ACCESS_DENIED;
    }
  }
  Record->Interfaces.erase(Position);
  if (Record->Interfaces.empty()) {
    mHandles.erase(Handle);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::UninstallProtocolInterface(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                                        VOID *Interface) {
  if (Protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  CheckCallerTpl("UninstallProtocolInterface");
  EventSystem::Lock Guard(mEvents, TPL_NOTIFY);
  return UninstallLocked(Handle, *Protocol, Interface);
}

EFI_STATUS ProtocolDatabase::UninstallMultipleProtocolInterfaces(EFI_HANDLE Handle,
                                                                 std::span<const InterfacePair> Pairs) {
  CheckCallerTpl("UninstallMultipleProtocolInterfaces");
  EventSystem::Lock Guard(mEvents, TPL_NOTIFY);
  size_t Removed = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  for (; Removed < Pairs.size(); Removed++) {
    if (Pairs[Removed].first == nullptr) {
      Status = EFI_INVALID_PARAMETER;
      break;
    }
    Status = UninstallLocked(Handle, *Pairs[Removed].first, Pairs[Removed].second);
    if (Status != EFI_SUCCESS) {
      break;
    }
  }
  if (Status == EFI_SUCCESS) {
    return EFI_SUCCESS;
  }
  // Put back what went, on the same handle while it still exists (it may have lost its last protocol).
  EFI_HANDLE Target = IsHandle(Handle) ? Handle : nullptr;
  for (size_t Index = 0; Index < Removed; Index++) {
    InstallLocked(&Target, *Pairs[Index].first, Pairs[Index].second);
  }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS ProtocolDatabase::ReinstallProtocolInterface(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                                        VOID *OldInterface, VOID *NewInterface) {
  HandleRecord *Record = Find(Handle);
  if (Record == nullptr || Protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  CheckCallerTpl("ReinstallProtocolInterface");
  EventSystem::Lock Guard(mEvents, TPL_NOTIFY);
  InterfaceRecord *Entry = FindInterface(*Record, *Protocol);
  if (Entry == nullptr || Entry->Interface != OldInterface) {
    return EFI_NOT_FOUND;
  }
  for (const OpenRecord &Open : Entry->Opens) {
    if (Open.Attributes & (kByDriver | kExclusive)) {
      return EFI_ACCESS_DENIED;
    }
  }
  Entry->Interface = NewInterface;
  Entry->Opens.clear();
  Entry->Sequence = mNextSequence++;
  NotifyInstalled(*Protocol);
  return EFI_SUCCESS;
}

// ---- Opening --------------------------------------------------------------------------------------------------

EFI_STATUS ProtocolDatabase::HandleProtocol(EFI_HANDLE Handle, const EFI_GUID *Protocol, VOID **Interface) {
  return OpenProtocol(Handle, Protocol, Interface, nullptr, nullptr, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
}

EFI_STATUS ProtocolDatabase::OpenProtocol(EFI_HANDLE Handle, const EFI_GUID *Protocol, VOID **Interface,
                                          EFI_HANDLE AgentHandle, EFI_HANDLE ControllerHandle, UINT32 Attributes) {
  if (Protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (Attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL) {
    if (Interface == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    *Interface = nullptr;
  }
  HandleRecord *Record = Find(Handle);
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  switch (Attributes) {
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      if (!IsHandle(AgentHandle) || !IsHandle(ControllerHandle) || Handle == ControllerHandle) {
        return EFI_INVALID_PARAMETER;
      }
      break;
    case kByDriver:
    case kByDriver | kExclusive:
      if (!IsHandle(AgentHandle) || !IsHandle(ControllerHandle)) {
        return EFI_INVALID_PARAMETER;
      }
      break;
    case kExclusive:
      if (!IsHandle(AgentHandle)) {
        return EFI_INVALID_PARAMETER;
      }
      break;
    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL:
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL:
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL:
      break;
    default:
      return EFI_INVALID_PARAMETER;
  }
  InterfaceRecord *Entry = FindInterface(*Record, *Protocol);
  if (Entry == nullptr) {
    return EFI_UNSUPPORTED;
  }
  if (Attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL) {
    return EFI_SUCCESS;
  }
  *Interface = Entry->Interface;
  if (Attributes & (kByDriver | kExclusive)) {
    for (const OpenRecord &Open : Entry->Opens) {
      bool Held = (Open.Attributes & kExclusive) || ((Attributes & kByDriver) && (Open.Attributes & kByDriver));
      if (Held) {
        return Open.Agent == AgentHandle ? EFI_ALREADY_STARTED : EFI_ACCESS_DENIED;
      }
    }
  }
  for (OpenRecord &Open : Entry->Opens) {
    if (Open.Agent == AgentHandle && Open.Controller == ControllerHandle && Open.Attributes == Attributes) {
      Open.OpenCount++;
      return EFI_SUCCESS;
    }
  }
  Entry->Opens.push_back({AgentHandle, ControllerHandle, Attributes, 1});
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::CloseProtocol(EFI_HANDLE Handle, const EFI_GUID *Protocol, EFI_HANDLE AgentHandle,
                                           EFI_HANDLE ControllerHandle) {
  HandleRecord *Record = Find(Handle);
  if (Record == nullptr || Protocol == nullptr || !IsHandle(AgentHandle) ||
      (ControllerHandle != nullptr && !IsHandle(ControllerHandle))) {
    return EFI_INVALID_PARAMETER;
  }
  InterfaceRecord *Entry = FindInterface(*Record, *Protocol);
  if (Entry == nullptr) {
    return EFI_NOT_FOUND;
  }
  size_t Before = Entry->Opens.size();
  std::erase_if(Entry->Opens, [&](const OpenRecord &Open) {
    return Open.Agent == AgentHandle && Open.Controller == ControllerHandle;
  });
  return Entry->Opens.size() == Before ? EFI_NOT_FOUND : EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::OpenProtocolInformation(EFI_HANDLE Handle, const EFI_GUID *Protocol,
                                                     EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **EntryBuffer,
                                                     UINTN *EntryCount) {
  HandleRecord *Record = Find(Handle);
  if (Record == nullptr || Protocol == nullptr || EntryBuffer == nullptr || EntryCount == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  InterfaceRecord *Entry = FindInterface(*Record, *Protocol);
  if (Entry == nullptr) {
    return EFI_NOT_FOUND;
  }
  VOID *Buffer = nullptr;
  size_t Count = Entry->Opens.size();
  if (mPool.Allocate(EfiBootServicesData, std::max<size_t>(Count, 1) * sizeof(EFI_OPEN_PROTOCOL_INFORMATION_ENTRY),
                     &Buffer) != EFI_SUCCESS) {
    return EFI_OUT_OF_RESOURCES;
  }
  auto *Entries = static_cast<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *>(Buffer);
  for (size_t Index = 0; Index < Count; Index++) {
    const OpenRecord &Open = Entry->Opens[Index];
    Entries[Index] = {Open.Agent, Open.Controller, Open.Attributes, Open.OpenCount};
  }
  *EntryBuffer = Entries;
  *EntryCount = Count;
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::ProtocolsPerHandle(EFI_HANDLE Handle, EFI_GUID ***ProtocolBuffer,
                                                UINTN *ProtocolBufferCount) {
  HandleRecord *Record = Find(Handle);
  if (Record == nullptr || ProtocolBuffer == nullptr || ProtocolBufferCount == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  VOID *Buffer = nullptr;
  size_t Count = Record->Interfaces.size();
  if (mPool.Allocate(EfiBootServicesData, Count * sizeof(EFI_GUID *), &Buffer) != EFI_SUCCESS) {
    return EFI_OUT_OF_RESOURCES;
  }
  auto *Guids = static_cast<EFI_GUID **>(Buffer);
  for (size_t Index = 0; Index < Count; Index++) {
    Guids[Index] = const_cast<EFI_GUID *>(Record->Interfaces[Index]->Protocol);
  }
  *ProtocolBuffer = Guids;
  *ProtocolBufferCount = Count;
  return EFI_SUCCESS;
}

// ---- Notification and search ----------------------------------------------------------------------------------

EFI_STATUS ProtocolDatabase::RegisterProtocolNotify(const EFI_GUID *Protocol, EFI_EVENT Event,
                                                    VOID **Registration) {
  if (Protocol == nullptr || Registration == nullptr || !mEvents.IsEvent(Event)) {
    return EFI_INVALID_PARAMETER;
  }
  // Interfaces installed so far are behind the new registration's position: only later ones are reported.
  auto Entry = std::make_unique<ProtocolDatabase::Registration>();
  Entry->Protocol = *Protocol;
  Entry->Event = Event;
  Entry->LastSeen = mNextSequence - 1;
  *Registration = Entry.get();
  mRegistrations.push_back(std::move(Entry));
  return EFI_SUCCESS;
}

VOID ProtocolDatabase::ForgetEvent(EFI_EVENT Event) {
  std::erase_if(mRegistrations, [&](const auto &Entry) { return Entry->Event == Event; });
}

std::vector<EFI_HANDLE> ProtocolDatabase::Search(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID *Protocol,
                                                 VOID *SearchKey) const {
  switch (SearchType) {
    case AllHandles:
      return Handles();
    case ByProtocol:
      return HandlesWith(*Protocol);
    case ByRegisterNotify: {
      Registration *Entry = FindRegistration(SearchKey);
      if (Entry == nullptr) {
        return {};
      }
      EFI_HANDLE Next = NextForRegistration(*Entry).first;
      return Next ? std::vector<EFI_HANDLE>{Next} : std::vector<EFI_HANDLE>{};
    }
  }
  return {};
}

namespace {

bool ValidSearch(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID *Protocol, VOID *SearchKey) {
  switch (SearchType) {
    case AllHandles:
      return true;
    case ByRegisterNotify:
      return SearchKey != nullptr;
    case ByProtocol:
      return Protocol != nullptr;
  }
  return false;
}

}  // namespace

EFI_STATUS ProtocolDatabase::LocateHandle(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID *Protocol,
                                          VOID *SearchKey, UINTN *BufferSize, EFI_HANDLE *Buffer) {
  if (BufferSize == nullptr || (*BufferSize > 0 && Buffer == nullptr) ||
      !ValidSearch(SearchType, Protocol, SearchKey)) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<EFI_HANDLE> Found = Search(SearchType, Protocol, SearchKey);
  UINTN Needed = Found.size() * sizeof(EFI_HANDLE);
  if (Found.empty()) {
    *BufferSize = 0;
    return EFI_NOT_FOUND;
  }
  if (Needed > *BufferSize) {
    *BufferSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::copy(Found.begin(), Found.end(), Buffer);
  *BufferSize = Needed;
  if (SearchType == ByRegisterNotify) {
    Registration *Entry = FindRegistration(SearchKey);
    Entry->LastSeen = NextForRegistration(*Entry).second->Sequence;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID *Protocol,
                                                VOID *SearchKey, UINTN *NoHandles, EFI_HANDLE **Buffer) {
  if (NoHandles == nullptr || Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *NoHandles = 0;
  *Buffer = nullptr;
  if (!ValidSearch(SearchType, Protocol, SearchKey)) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<EFI_HANDLE> Found = Search(SearchType, Protocol, SearchKey);
  if (Found.empty()) {
    return EFI_NOT_FOUND;
  }
  VOID *Memory = nullptr;
  if (mPool.Allocate(EfiBootServicesData, Found.size() * sizeof(EFI_HANDLE), &Memory) != EFI_SUCCESS) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN Size = Found.size() * sizeof(EFI_HANDLE);
  EFI_STATUS Status = LocateHandle(SearchType, Protocol, SearchKey, &Size, static_cast<EFI_HANDLE *>(Memory));
  if (Status != EFI_SUCCESS) {
    mPool.Free(Memory);
    return Status;
  }
  *Buffer = static_cast<EFI_HANDLE *>(Memory);
  *NoHandles = Size / sizeof(EFI_HANDLE);
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::LocateProtocol(const EFI_GUID *Protocol, VOID *RegistrationKey, VOID **Interface) {
  if (Protocol == nullptr || Interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Interface = nullptr;
  if (RegistrationKey != nullptr) {
    Registration *Entry = FindRegistration(RegistrationKey);
    if (Entry == nullptr) {
      return EFI_NOT_FOUND;
    }
    auto [Handle, Next] = NextForRegistration(*Entry);
    if (Next == nullptr) {
      return EFI_NOT_FOUND;
    }
    Entry->LastSeen = Next->Sequence;
    *Interface = Next->Interface;
    return EFI_SUCCESS;
  }
  auto Found = InterfacesOf(*Protocol);
  if (Found.empty()) {
    return EFI_NOT_FOUND;
  }
  *Interface = Found.front().second->Interface;
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::LocateDevicePath(const EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **DevicePath,
                                              EFI_HANDLE *Device) {
  if (Protocol == nullptr || DevicePath == nullptr || *DevicePath == nullptr || Device == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const EFI_DEVICE_PATH_PROTOCOL *Source = *DevicePath;
  std::vector<size_t> SourceNodes = DevicePathNodeOffsets(Source);
  if (SourceNodes.empty()) {
    return EFI_INVALID_PARAMETER;
  }
  size_t SourceSize = SourceNodes.back();  // without the end node
  EFI_HANDLE Best = nullptr;
  size_t BestSize = 0;
  for (const auto &[Handle, Entry] : InterfacesOf(*Protocol)) {
    const auto *Path = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Interface(Handle, gEfiDevicePathProtocolGuid));
    std::optional<size_t> Size = DevicePathSize(Path);
    if (!Size) {
      continue;
    }
    // Equal bytes up to the end of the handle's path mean equal nodes: each node's length is in its header.
    size_t PrefixSize = *Size - sizeof(EFI_DEVICE_PATH_PROTOCOL);
    if (PrefixSize <= SourceSize && std::memcmp(Source, Path, PrefixSize) == 0 &&
        (Best == nullptr || PrefixSize > BestSize)) {
      Best = Handle;
      BestSize = PrefixSize;
    }
  }
  if (Best == nullptr) {
    return EFI_NOT_FOUND;
  }
  *Device = Best;
  *DevicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<uintptr_t>(Source) + BestSize);
  return EFI_SUCCESS;
}

}  // namespace host
