#include <host/Crc32.h>
#include <host/DevicePath.h>
#include <host/Platform.h>

#include <uefi/Protocol/SimpleTextInEx.h>
#include <platform/host/include/HostIoBusProtocol.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifndef ZUL_HOST_IMAGE_DIR
#error "ZUL_HOST_IMAGE_DIR names the build's host-images folder"
#endif

namespace host {
namespace {

Platform *mActivePlatform = nullptr;

// 2024-01-01 00:00:00 UTC: where the clock of a new board starts.
constexpr int64_t kDefaultClockBase = 1704067200;

char16_t mFirmwareVendor[] = u"Zul host model";

std::string StatusText(EFI_STATUS Status) {
  char Text[32];
  std::snprintf(Text, sizeof(Text), "0x%llx", static_cast<unsigned long long>(Status));
  return Text;
}

}  // namespace

Provider::~Provider() = default;

Platform::Platform()
    : mEvents(mDiag), mProtocols(mEvents, mPool, mDiag), mImages(mProtocols, mEvents, mPool, mDiag) {
  MakeActive();
  mEvents.SetCloseListener([this](EFI_EVENT Event) { mProtocols.ForgetEvent(Event); });
  mClockBase = kDefaultClockBase;
  BuildTables();

  // The firmware itself is an image too: the parent of what the platform loads.
  mFirmwareLoadedImage.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  mFirmwareLoadedImage.SystemTable = &mSystemTable;
  mFirmwareLoadedImage.ImageCodeType = EfiBootServicesCode;
  mFirmwareLoadedImage.ImageDataType = EfiBootServicesData;
  mProtocols.InstallProtocolInterface(&mFirmwareImage, &gEfiLoadedImageProtocolGuid, EFI_NATIVE_INTERFACE,
                                      &mFirmwareLoadedImage);
  mImages.Bind(&mSystemTable, mFirmwareImage);

  InstallConfigurationTable(gEfiHobListGuid, mHobs.Start());
  WireRuntimeSide();
}

Platform::~Platform() {
  // Providers hold interfaces and may call into the model while they go: the board is still whole then.
  while (!mProviders.empty()) {
    mProviders.pop_back();
  }
  if (mActivePlatform == this) {
    mActivePlatform = nullptr;
  }
}

Platform *Platform::Active() { return mActivePlatform; }

Platform &Platform::ActiveFor(const char *ServiceKind) {
  if (mActivePlatform == nullptr) {
    std::fprintf(stderr, "host model: a %s was called with no active Platform\n", ServiceKind);
    std::abort();
  }
  return *mActivePlatform;
}

void Platform::MakeActive() {
  mActivePlatform = this;
  mVariables.MakeActive();
}

void Platform::BuildTables() {
  FillBootServices(mBootServices);
  mBootServices.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
  mBootServices.Hdr.Revision = EFI_SPECIFICATION_VERSION;
  mBootServices.Hdr.HeaderSize = sizeof(EFI_BOOT_SERVICES);

  FillRuntimeServices(mRuntimeServices);
  mRuntimeServices.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
  mRuntimeServices.Hdr.Revision = EFI_SPECIFICATION_VERSION;
  mRuntimeServices.Hdr.HeaderSize = sizeof(EFI_RUNTIME_SERVICES);

  mSystemTable.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
  mSystemTable.Hdr.Revision = EFI_SYSTEM_TABLE_REVISION;
  mSystemTable.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
  mSystemTable.FirmwareVendor = mFirmwareVendor;
  mSystemTable.FirmwareRevision = 0x00010000;
  mSystemTable.BootServices = &mBootServices;
  mSystemTable.RuntimeServices = &mRuntimeServices;
}

void Platform::WireRuntimeSide() {
  mVariables.Bind(mRuntimeServices);

  EFI_STATUS Status = mConsole.Attach(&mBootServices);
  if (EFI_ERROR(Status)) {
    throw std::runtime_error("the console could not create its events: " + StatusText(Status));
  }
  EFI_HANDLE ConsoleIn = nullptr;
  mProtocols.InstallProtocolInterface(&ConsoleIn, &gEfiSimpleTextInProtocolGuid, EFI_NATIVE_INTERFACE,
                                      mConsole.ConIn());
  mProtocols.InstallProtocolInterface(&ConsoleIn, &gEfiSimpleTextInputExProtocolGuid, EFI_NATIVE_INTERFACE,
                                      mConsole.ConInEx());
  EFI_HANDLE ConsoleOut = nullptr;
  mProtocols.InstallProtocolInterface(&ConsoleOut, &gEfiSimpleTextOutProtocolGuid, EFI_NATIVE_INTERFACE,
                                      mConsole.ConOut());
  mSystemTable.ConsoleInHandle = ConsoleIn;
  mSystemTable.ConIn = mConsole.ConIn();
  mSystemTable.ConsoleOutHandle = ConsoleOut;
  mSystemTable.ConOut = mConsole.ConOut();
  mSystemTable.StandardErrorHandle = ConsoleOut;
  mSystemTable.StdErr = mConsole.ConOut();

  EFI_HANDLE BusHandle = nullptr;
  mProtocols.InstallProtocolInterface(&BusHandle, &gHostIoBusProtocolGuid, EFI_NATIVE_INTERFACE, mBus.Protocol());
  UpdateTableCrcs();
}

void Platform::UpdateTableCrcs() {
  mSystemTable.NumberOfTableEntries = mConfigurationTable.size();
  mSystemTable.ConfigurationTable = mConfigurationTable.empty() ? nullptr : mConfigurationTable.data();
  for (EFI_TABLE_HEADER *Header : {&mBootServices.Hdr, &mRuntimeServices.Hdr, &mSystemTable.Hdr}) {
    Header->CRC32 = 0;
  }
  mBootServices.Hdr.CRC32 = Crc32(&mBootServices, sizeof(mBootServices));
  mRuntimeServices.Hdr.CRC32 = Crc32(&mRuntimeServices, sizeof(mRuntimeServices));
  mSystemTable.Hdr.CRC32 = Crc32(&mSystemTable, sizeof(mSystemTable));
}

// ---- The boot -------------------------------------------------------------------------------------------------

void Platform::RequireRunningBoot() const {
  if (mLastReset) {
    throw std::logic_error("this simulated boot has ended in a system reset; start a new Platform for the next boot");
  }
}

template <typename Result, typename Body>
Result Platform::Guarded(Result OnReset, Body &&Run) {
  RequireRunningBoot();
  struct Depth {
    int &Value;
    explicit Depth(int &Counter) : Value(Counter) { Value++; }
    ~Depth() { Value--; }
  } Boundary(mBoundaryDepth);
  if (mBoundaryDepth > 1) {
    return Run();
  }
  try {
    return Run();
  } catch (const SystemReset &) {
    // ResetSystem recorded the reset before it threw.
    return OnReset;
  }
}

BootOutcome Platform::RunBoot(const std::function<void()> &Steps) {
  Guarded(0, [&] {
    Steps();
    return 0;
  });
  return BootOutcome{mLastReset};
}

void Platform::ResetSystem(EFI_RESET_TYPE Type, EFI_STATUS Status, UINTN DataSize, const VOID *Data) {
  ResetRecord Record{Type, Status, {}};
  if (Data != nullptr && DataSize > 0) {
    Record.Data.assign(static_cast<const char *>(Data), DataSize);
  }
  mLastReset = Record;
  throw SystemReset(std::move(Record));
}

// ---- Images ---------------------------------------------------------------------------------------------------

std::filesystem::path Platform::HostImagePath(std::string_view Name) {
  return std::filesystem::path(ZUL_HOST_IMAGE_DIR) / (std::string(Name) + ".so");
}

EFI_STATUS Platform::LoadImage(const std::filesystem::path &SharedObject, EFI_HANDLE *ImageHandle) {
  std::u16string Text;
  for (char Unit : SharedObject.string()) Text.push_back(static_cast<unsigned char>(Unit));
  DevicePathBuffer Path(DevicePathBuilder().FilePath(Text).Bytes());
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = Guarded(EFI_ABORTED, [&] {
    return mImages.LoadImage(FALSE, mFirmwareImage, Path.Path(), nullptr, 0, &Handle);
  });
  if (ImageHandle != nullptr) *ImageHandle = Handle;
  return Status;
}

EFI_STATUS Platform::LoadImage(std::span<const uint8_t> Bytes, EFI_HANDLE *ImageHandle) {
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = Guarded(EFI_ABORTED, [&] {
    return mImages.LoadImage(FALSE, mFirmwareImage, nullptr, const_cast<uint8_t *>(Bytes.data()), Bytes.size(),
                             &Handle);
  });
  if (ImageHandle != nullptr) *ImageHandle = Handle;
  return Status;
}

EFI_STATUS Platform::StartImage(EFI_HANDLE ImageHandle) {
  return Guarded(EFI_ABORTED, [&] { return mImages.StartImage(ImageHandle, nullptr, nullptr); });
}

EFI_STATUS Platform::LoadAndStart(const std::filesystem::path &SharedObject, EFI_HANDLE *ImageHandle) {
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = LoadImage(SharedObject, &Handle);
  if (ImageHandle != nullptr) *ImageHandle = Handle;
  return EFI_ERROR(Status) ? Status : StartImage(Handle);
}

void Platform::RegisterHostImage(std::span<const uint8_t> Bytes, const std::filesystem::path &SharedObject) {
  mImages.RegisterHostImage(Bytes, SharedObject);
}

// ---- Protocols ------------------------------------------------------------------------------------------------

EFI_HANDLE Platform::InstallProtocol(const EFI_GUID &Protocol, VOID *Interface, EFI_HANDLE Handle) {
  EFI_STATUS Status = Guarded(EFI_SUCCESS, [&] {
    return mProtocols.InstallProtocolInterface(&Handle, &Protocol, EFI_NATIVE_INTERFACE, Interface);
  });
  if (EFI_ERROR(Status)) {
    throw std::runtime_error("InstallProtocol failed: " + StatusText(Status));
  }
  return Handle;
}

EFI_STATUS Platform::UninstallProtocol(EFI_HANDLE Handle, const EFI_GUID &Protocol, VOID *Interface) {
  return Guarded(EFI_SUCCESS, [&] { return mProtocols.UninstallProtocolInterface(Handle, &Protocol, Interface); });
}

VOID *Platform::LocateProtocol(const EFI_GUID &Protocol) {
  VOID *Interface = nullptr;
  mProtocols.LocateProtocol(&Protocol, nullptr, &Interface);
  return Interface;
}

// ---- Memory, time, configuration ------------------------------------------------------------------------------

void Platform::AdvanceTime(uint64_t Microseconds) {
  Guarded(0, [&] {
    mEvents.AdvanceTime(Microseconds);
    return 0;
  });
}

EFI_STATUS Platform::InstallConfigurationTable(const EFI_GUID &Guid, VOID *Table) {
  auto Found = std::find_if(mConfigurationTable.begin(), mConfigurationTable.end(),
                            [&](const EFI_CONFIGURATION_TABLE &Entry) { return Entry.VendorGuid == Guid; });
  if (Table == nullptr) {
    if (Found == mConfigurationTable.end()) {
      return EFI_NOT_FOUND;
    }
    mConfigurationTable.erase(Found);
  } else if (Found != mConfigurationTable.end()) {
    Found->VendorTable = Table;
  } else {
    mConfigurationTable.push_back({Guid, Table});
  }
  UpdateTableCrcs();
  // Drivers that wait for a table learn of it through the event group of the table's GUID.
  mEvents.SignalGroup(Guid);
  return EFI_SUCCESS;
}

VOID *Platform::ConfigurationTable(const EFI_GUID &Guid) const {
  for (const auto &Entry : mConfigurationTable) {
    if (Entry.VendorGuid == Guid) return Entry.VendorTable;
  }
  return nullptr;
}

void Platform::SetClock(const EFI_TIME &Time) {
  std::tm Calendar{};
  Calendar.tm_year = Time.Year - 1900;
  Calendar.tm_mon = Time.Month - 1;
  Calendar.tm_mday = Time.Day;
  Calendar.tm_hour = Time.Hour;
  Calendar.tm_min = Time.Minute;
  Calendar.tm_sec = Time.Second;
  mClockBase = static_cast<int64_t>(timegm(&Calendar)) - static_cast<int64_t>(Now() / 1000000);
}

EFI_TIME Platform::Clock() const {
  std::time_t Seconds = static_cast<std::time_t>(mClockBase + static_cast<int64_t>(Now() / 1000000));
  std::tm Calendar{};
  gmtime_r(&Seconds, &Calendar);
  EFI_TIME Time{};
  Time.Year = static_cast<UINT16>(Calendar.tm_year + 1900);
  Time.Month = static_cast<UINT8>(Calendar.tm_mon + 1);
  Time.Day = static_cast<UINT8>(Calendar.tm_mday);
  Time.Hour = static_cast<UINT8>(Calendar.tm_hour);
  Time.Minute = static_cast<UINT8>(Calendar.tm_min);
  Time.Second = static_cast<UINT8>(Calendar.tm_sec);
  Time.Nanosecond = static_cast<UINT32>(Now() % 1000000) * 1000;
  Time.TimeZone = 0x07FF;  // EFI_UNSPECIFIED_TIMEZONE
  return Time;
}

EFI_STATUS Platform::GetMemoryMap(UINTN *MemoryMapSize, EFI_MEMORY_DESCRIPTOR *MemoryMap, UINTN *MapKey,
                                  UINTN *DescriptorSize, UINT32 *DescriptorVersion) {
  if (MemoryMapSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // The map lists the page allocations; it changes (and so does the key) with every allocation.
  std::vector<EFI_MEMORY_DESCRIPTOR> Descriptors;
  for (const PoolBlock &Block : mPool.Outstanding()) {
    if (Block.Pages) {
      Descriptors.push_back({static_cast<UINT32>(Block.Type), reinterpret_cast<uintptr_t>(Block.Address), 0,
                             Block.Size / EFI_PAGE_SIZE, 0});
    }
  }
  UINTN Needed = Descriptors.size() * sizeof(EFI_MEMORY_DESCRIPTOR);
  if (DescriptorSize != nullptr) *DescriptorSize = sizeof(EFI_MEMORY_DESCRIPTOR);
  if (DescriptorVersion != nullptr) *DescriptorVersion = 1;
  if (*MemoryMapSize < Needed) {
    *MemoryMapSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (MemoryMap == nullptr && Needed > 0) {
    return EFI_INVALID_PARAMETER;
  }
  if (Needed > 0) std::memcpy(MemoryMap, Descriptors.data(), Needed);
  *MemoryMapSize = Needed;
  if (MapKey != nullptr) *MapKey = mPool.AllocationCount();
  return EFI_SUCCESS;
}

EFI_STATUS Platform::ExitBootServices(EFI_HANDLE ImageHandle, UINTN MapKey) {
  if (!mImages.IsImage(ImageHandle) || MapKey != mPool.AllocationCount()) {
    return EFI_INVALID_PARAMETER;
  }
  mEvents.SignalGroup(kExitBootServicesEventGroup);
  mBootServicesExited = true;
  mVariables.EnterRuntime();
  return EFI_SUCCESS;
}

void Platform::AddProvider(std::unique_ptr<Provider> Part) {
  mProviders.push_back(std::move(Part));
  mProviders.back()->Attach(*this);
}

}  // namespace host
