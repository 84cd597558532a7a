// The EFIAPI boot services. Drivers hold only the table, so each entry reaches the active Platform; the caller's
// return address tells which image asked, for the pool's accounting.
#include <host/Crc32.h>
#include <host/Platform.h>

#include <cstring>
#include <vector>

namespace host {
namespace {

Platform &Board() { return Platform::ActiveFor("boot service"); }

// The image whose code made the call that is running now.
EFI_HANDLE Caller(const void *ReturnAddress) { return Board().Images().OwnerOf(ReturnAddress); }

#define CALLER_SCOPE() PoolAllocator::CallerScope Scope(Board().Pool(), Caller(__builtin_return_address(0)))

EFIAPI EFI_TPL RaiseTplThunk(EFI_TPL NewTpl) { return Board().Events().RaiseTpl(NewTpl); }
EFIAPI VOID RestoreTplThunk(EFI_TPL OldTpl) { Board().Events().RestoreTpl(OldTpl); }

EFIAPI EFI_STATUS AllocatePagesThunk(EFI_ALLOCATE_TYPE Type, EFI_MEMORY_TYPE MemoryType, UINTN Pages,
                                     EFI_PHYSICAL_ADDRESS *Memory) {
  CALLER_SCOPE();
  return Board().Pool().AllocatePages(Type, MemoryType, Pages, Memory);
}

EFIAPI EFI_STATUS FreePagesThunk(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages) {
  return Board().Pool().FreePages(Memory, Pages);
}

EFIAPI EFI_STATUS GetMemoryMapThunk(UINTN *MemoryMapSize, EFI_MEMORY_DESCRIPTOR *MemoryMap, UINTN *MapKey,
                                    UINTN *DescriptorSize, UINT32 *DescriptorVersion) {
  return Board().GetMemoryMap(MemoryMapSize, MemoryMap, MapKey, DescriptorSize, DescriptorVersion);
}

EFIAPI EFI_STATUS AllocatePoolThunk(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID **Buffer) {
  CALLER_SCOPE();
  return Board().Pool().Allocate(PoolType, Size, Buffer);
}

EFIAPI EFI_STATUS FreePoolThunk(VOID *Buffer) { return Board().Pool().Free(Buffer); }

EFIAPI EFI_STATUS CreateEventThunk(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                   VOID *NotifyContext, EFI_EVENT *Event) {
  return Board().Events().CreateEvent(Type, NotifyTpl, NotifyFunction, NotifyContext, nullptr, Event);
}

EFIAPI EFI_STATUS CreateEventExThunk(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                     const VOID *NotifyContext, const EFI_GUID *EventGroup, EFI_EVENT *Event) {
  return Board().Events().CreateEvent(Type, NotifyTpl, NotifyFunction, NotifyContext, EventGroup, Event);
}

EFIAPI EFI_STATUS SetTimerThunk(EFI_EVENT Event, EFI_TIMER_DELAY Type, UINT64 TriggerTime) {
  return Board().Events().SetTimer(Event, Type, TriggerTime);
}

EFIAPI EFI_STATUS WaitForEventThunk(UINTN NumberOfEvents, EFI_EVENT *Event, UINTN *Index) {
  return Board().Events().WaitForEvent(NumberOfEvents, Event, Index);
}

EFIAPI EFI_STATUS SignalEventThunk(EFI_EVENT Event) { return Board().Events().SignalEvent(Event); }
EFIAPI EFI_STATUS CloseEventThunk(EFI_EVENT Event) { return Board().Events().CloseEvent(Event); }
EFIAPI EFI_STATUS CheckEventThunk(EFI_EVENT Event) { return Board().Events().CheckEvent(Event); }

EFIAPI EFI_STATUS InstallProtocolInterfaceThunk(EFI_HANDLE *Handle, EFI_GUID *Protocol,
                                                EFI_INTERFACE_TYPE InterfaceType, VOID *Interface) {
  return Board().Protocols().InstallProtocolInterface(Handle, Protocol, InterfaceType, Interface);
}

EFIAPI EFI_STATUS ReinstallProtocolInterfaceThunk(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID *OldInterface,
                                                  VOID *NewInterface) {
  return Board().Protocols().ReinstallProtocolInterface(Handle, Protocol, OldInterface, NewInterface);
}

EFIAPI EFI_STATUS UninstallProtocolInterfaceThunk(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID *Interface) {
  return Board().Protocols().UninstallProtocolInterface(Handle, Protocol, Interface);
}

EFIAPI EFI_STATUS HandleProtocolThunk(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface) {
  return Board().Protocols().HandleProtocol(Handle, Protocol, Interface);
}

EFIAPI EFI_STATUS RegisterProtocolNotifyThunk(EFI_GUID *Protocol, EFI_EVENT Event, VOID **Registration) {
  return Board().Protocols().RegisterProtocolNotify(Protocol, Event, Registration);
}

EFIAPI EFI_STATUS LocateHandleThunk(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol, VOID *SearchKey,
                                    UINTN *BufferSize, EFI_HANDLE *Buffer) {
  return Board().Protocols().LocateHandle(SearchType, Protocol, SearchKey, BufferSize, Buffer);
}

EFIAPI EFI_STATUS LocateDevicePathThunk(EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **DevicePath,
                                        EFI_HANDLE *Device) {
  return Board().Protocols().LocateDevicePath(Protocol, DevicePath, Device);
}

EFIAPI EFI_STATUS InstallConfigurationTableThunk(EFI_GUID *Guid, VOID *Table) {
  if (Guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return Board().InstallConfigurationTable(*Guid, Table);
}

EFIAPI EFI_STATUS LoadImageThunk(BOOLEAN BootPolicy, EFI_HANDLE ParentImageHandle,
                                 EFI_DEVICE_PATH_PROTOCOL *DevicePath, VOID *SourceBuffer, UINTN SourceSize,
                                 EFI_HANDLE *ImageHandle) {
  return Board().Images().LoadImage(BootPolicy, ParentImageHandle, DevicePath, SourceBuffer, SourceSize,
                                    ImageHandle);
}

EFIAPI EFI_STATUS StartImageThunk(EFI_HANDLE ImageHandle, UINTN *ExitDataSize, CHAR16 **ExitData) {
  return Board().Images().StartImage(ImageHandle, ExitDataSize, ExitData);
}

EFIAPI EFI_STATUS ExitThunk(EFI_HANDLE ImageHandle, EFI_STATUS ExitStatus, UINTN ExitDataSize, CHAR16 *ExitData) {
  return Board().Images().Exit(ImageHandle, ExitStatus, ExitDataSize, ExitData);
}

EFIAPI EFI_STATUS UnloadImageThunk(EFI_HANDLE ImageHandle) { return Board().Images().UnloadImage(ImageHandle); }

EFIAPI EFI_STATUS ExitBootServicesThunk(EFI_HANDLE ImageHandle, UINTN MapKey) {
  return Board().ExitBootServices(ImageHandle, MapKey);
}

EFIAPI EFI_STATUS GetNextMonotonicCountThunk(UINT64 *Count) {
  if (Count == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Count = Board().NextMonotonicCount();
  return EFI_SUCCESS;
}

EFIAPI EFI_STATUS StallThunk(UINTN Microseconds) {
  Board().Events().AdvanceTime(Microseconds);
  return EFI_SUCCESS;
}

EFIAPI EFI_STATUS SetWatchdogTimerThunk(UINTN, UINT64, UINTN DataSize, CHAR16 *WatchdogData) {
  // The model has no watchdog to fire; the arguments are still checked as firmware does.
  if (DataSize > 0 && WatchdogData == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

EFIAPI EFI_STATUS ConnectControllerThunk(EFI_HANDLE ControllerHandle, EFI_HANDLE *, EFI_DEVICE_PATH_PROTOCOL *,
                                         BOOLEAN) {
  // No driver-binding drivers live in the model, so no driver can be started on any controller.
  return Board().Protocols().IsHandle(ControllerHandle) ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
}

EFIAPI EFI_STATUS DisconnectControllerThunk(EFI_HANDLE ControllerHandle, EFI_HANDLE DriverImageHandle,
                                            EFI_HANDLE ChildHandle) {
  ProtocolDatabase &Protocols = Board().Protocols();
  if (!Protocols.IsHandle(ControllerHandle) ||
      (DriverImageHandle != nullptr && !Protocols.IsHandle(DriverImageHandle)) ||
      (ChildHandle != nullptr && !Protocols.IsHandle(ChildHandle))) {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;  // nothing manages any controller
}

EFIAPI EFI_STATUS OpenProtocolThunk(EFI_HANDLE Handle, EFI_GUID *Protocol, VOID **Interface, EFI_HANDLE AgentHandle,
                                    EFI_HANDLE ControllerHandle, UINT32 Attributes) {
  return Board().Protocols().OpenProtocol(Handle, Protocol, Interface, AgentHandle, ControllerHandle, Attributes);
}

EFIAPI EFI_STATUS CloseProtocolThunk(EFI_HANDLE Handle, EFI_GUID *Protocol, EFI_HANDLE AgentHandle,
                                     EFI_HANDLE ControllerHandle) {
  return Board().Protocols().CloseProtocol(Handle, Protocol, AgentHandle, ControllerHandle);
}

EFIAPI EFI_STATUS OpenProtocolInformationThunk(EFI_HANDLE Handle, EFI_GUID *Protocol,
                                               EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **EntryBuffer,
                                               UINTN *EntryCount) {
  CALLER_SCOPE();
  return Board().Protocols().OpenProtocolInformation(Handle, Protocol, EntryBuffer, EntryCount);
}

EFIAPI EFI_STATUS ProtocolsPerHandleThunk(EFI_HANDLE Handle, EFI_GUID ***ProtocolBuffer,
                                          UINTN *ProtocolBufferCount) {
  CALLER_SCOPE();
  return Board().Protocols().ProtocolsPerHandle(Handle, ProtocolBuffer, ProtocolBufferCount);
}

EFIAPI EFI_STATUS LocateHandleBufferThunk(EFI_LOCATE_SEARCH_TYPE SearchType, EFI_GUID *Protocol, VOID *SearchKey,
                                          UINTN *NoHandles, EFI_HANDLE **Buffer) {
  CALLER_SCOPE();
  return Board().Protocols().LocateHandleBuffer(SearchType, Protocol, SearchKey, NoHandles, Buffer);
}

EFIAPI EFI_STATUS LocateProtocolThunk(EFI_GUID *Protocol, VOID *Registration, VOID **Interface) {
  return Board().Protocols().LocateProtocol(Protocol, Registration, Interface);
}

// The pairs of a NULL-terminated variadic protocol list. Bounded, so a list missing its terminator cannot walk
// the caller's whole stack.
std::vector<ProtocolDatabase::InterfacePair> ReadPairs(VA_LIST &Arguments) {
  constexpr size_t kMaxPairs = 64;
  std::vector<ProtocolDatabase::InterfacePair> Pairs;
  for (;;) {
    auto *Protocol = VA_ARG(Arguments, EFI_GUID *);
    if (Protocol == nullptr || Pairs.size() == kMaxPairs) {
      break;
    }
    auto *Interface = VA_ARG(Arguments, VOID *);
    Pairs.emplace_back(Protocol, Interface);
  }
  return Pairs;
}

EFIAPI EFI_STATUS InstallMultipleProtocolInterfacesThunk(EFI_HANDLE *Handle, ...) {
  VA_LIST Arguments;
  VA_START(Arguments, Handle);
  std::vector<ProtocolDatabase::InterfacePair> Pairs = ReadPairs(Arguments);
  VA_END(Arguments);
  return Board().Protocols().InstallMultipleProtocolInterfaces(Handle, Pairs);
}

EFIAPI EFI_STATUS UninstallMultipleProtocolInterfacesThunk(EFI_HANDLE Handle, ...) {
  VA_LIST Arguments;
  VA_START(Arguments, Handle);
  std::vector<ProtocolDatabase::InterfacePair> Pairs = ReadPairs(Arguments);
  VA_END(Arguments);
  return Board().Protocols().UninstallMultipleProtocolInterfaces(Handle, Pairs);
}

EFIAPI EFI_STATUS CalculateCrc32Thunk(VOID *Data, UINTN DataSize, UINT32 *Crc32Out) {
  if (Data == nullptr || DataSize == 0 || Crc32Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Crc32Out = Crc32(Data, DataSize);
  return EFI_SUCCESS;
}

EFIAPI VOID CopyMemThunk(VOID *Destination, VOID *Source, UINTN Length) {
  if (Length > 0) std::memmove(Destination, Source, Length);
}

EFIAPI VOID SetMemThunk(VOID *Buffer, UINTN Size, UINT8 Value) {
  if (Size > 0) std::memset(Buffer, Value, Size);
}

}  // namespace

void FillBootServices(EFI_BOOT_SERVICES &Table) {
  Table.RaiseTPL = RaiseTplThunk;
  Table.RestoreTPL = RestoreTplThunk;
  Table.AllocatePages = AllocatePagesThunk;
  Table.FreePages = FreePagesThunk;
  Table.GetMemoryMap = GetMemoryMapThunk;
  Table.AllocatePool = AllocatePoolThunk;
  Table.FreePool = FreePoolThunk;
  Table.CreateEvent = CreateEventThunk;
  Table.SetTimer = SetTimerThunk;
  Table.WaitForEvent = WaitForEventThunk;
  Table.SignalEvent = SignalEventThunk;
  Table.CloseEvent = CloseEventThunk;
  Table.CheckEvent = CheckEventThunk;
  Table.InstallProtocolInterface = InstallProtocolInterfaceThunk;
  Table.ReinstallProtocolInterface = ReinstallProtocolInterfaceThunk;
  Table.UninstallProtocolInterface = UninstallProtocolInterfaceThunk;
  Table.HandleProtocol = HandleProtocolThunk;
  Table.RegisterProtocolNotify = RegisterProtocolNotifyThunk;
  Table.LocateHandle = LocateHandleThunk;
  Table.LocateDevicePath = LocateDevicePathThunk;
  Table.InstallConfigurationTable = InstallConfigurationTableThunk;
  Table.LoadImage = LoadImageThunk;
  Table.StartImage = StartImageThunk;
  Table.Exit = ExitThunk;
  Table.UnloadImage = UnloadImageThunk;
  Table.ExitBootServices = ExitBootServicesThunk;
  Table.GetNextMonotonicCount = GetNextMonotonicCountThunk;
  Table.Stall = StallThunk;
  Table.SetWatchdogTimer = SetWatchdogTimerThunk;
  Table.ConnectController = ConnectControllerThunk;
  Table.DisconnectController = DisconnectControllerThunk;
  Table.OpenProtocol = OpenProtocolThunk;
  Table.CloseProtocol = CloseProtocolThunk;
  Table.OpenProtocolInformation = OpenProtocolInformationThunk;
  Table.ProtocolsPerHandle = ProtocolsPerHandleThunk;
  Table.LocateHandleBuffer = LocateHandleBufferThunk;
  Table.LocateProtocol = LocateProtocolThunk;
  Table.InstallMultipleProtocolInterfaces = InstallMultipleProtocolInterfacesThunk;
  Table.UninstallMultipleProtocolInterfaces = UninstallMultipleProtocolInterfacesThunk;
  Table.CalculateCrc32 = CalculateCrc32Thunk;
  Table.CopyMem = CopyMemThunk;
  Table.SetMem = SetMemThunk;
  Table.CreateEventEx = CreateEventExThunk;
}

}  // namespace host
