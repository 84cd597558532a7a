// host::Platform: one simulated board. It owns the EFI_SYSTEM_TABLE with its boot- and runtime-services tables,
// whose entries are EFIAPI functions backed by this one model: events and TPL, the protocol database, pool memory,
// images, the HOB list, the configuration table, virtual time, the variable store, the console and the IO bus.
//
// Only one Platform is active at a time (the newest, or the one MakeActive() named): the services in the tables
// reach it through Active(). A boot ends when a driver calls ResetSystem: the outermost Platform call that runs
// firmware code (StartImage, LoadAndStart, InstallProtocol, RunBoot, ...) catches the reset, records it in
// LastReset() and the boot is over; the next boot is a new Platform on the same saved variables.
// docs/host-model.md describes the model and how to test with it.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Pi/PiHob.h>

#include <host/Diagnostics.h>
#include <host/EventSystem.h>
#include <host/HobList.h>
#include <host/ImageServices.h>
#include <host/IoBus.h>
#include <host/Pool.h>
#include <host/ProtocolDatabase.h>
#include <host/Provider.h>
#include <host/SystemReset.h>
#include <host/TextConsole.h>
#include <host/VariableStore.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct BootOutcome {
  std::optional<ResetRecord> Reset;  // set when the boot ended in ResetSystem
  bool EndedInReset() const { return Reset.has_value(); }
};

class Platform {
 public:
  Platform();
  ~Platform();
  Platform(const Platform &) = delete;
  Platform &operator=(const Platform &) = delete;

  static Platform *Active();
  // The active Platform for an EFIAPI service entry; with none, says which kind of service was called and
  // stops the test process (a driver call outside any simulated boot is a bug in the test).
  static Platform &ActiveFor(const char *ServiceKind);
  void MakeActive();

  // The tables every image receives.
  EFI_SYSTEM_TABLE *SystemTable() { return &mSystemTable; }
  EFI_BOOT_SERVICES *BootServices() { return &mBootServices; }
  EFI_RUNTIME_SERVICES *RuntimeServices() { return &mRuntimeServices; }
  // The firmware's own image handle: parent of the images the platform loads.
  EFI_HANDLE FirmwareImage() const { return mFirmwareImage; }

  // ---- Images -------------------------------------------------------------------------------------------------
  // Path of a driver's host image in this build (HostImagePath("WakeAlarmSetup")).
  static std::filesystem::path HostImagePath(std::string_view Name);
  EFI_STATUS LoadImage(const std::filesystem::path &SharedObject, EFI_HANDLE *ImageHandle = nullptr);
  EFI_STATUS LoadImage(std::span<const uint8_t> Bytes, EFI_HANDLE *ImageHandle = nullptr);
  // EFI_ABORTED when the image reset the system (LastReset() tells how).
  EFI_STATUS StartImage(EFI_HANDLE ImageHandle);
  EFI_STATUS LoadAndStart(const std::filesystem::path &SharedObject, EFI_HANDLE *ImageHandle = nullptr);
  // Image bytes (as found inside a firmware image) that LoadImage will run as the given host .so.
  void RegisterHostImage(std::span<const uint8_t> Bytes, const std::filesystem::path &SharedObject);

  // ---- Protocols ----------------------------------------------------------------------------------------------
  // Installs on Handle (a new handle when NULL) and returns the handle; the notifications the installation signals
  // run before it returns. Throws std::runtime_error when the database refuses.
  EFI_HANDLE InstallProtocol(const EFI_GUID &Protocol, VOID *Interface, EFI_HANDLE Handle = nullptr);
  EFI_STATUS UninstallProtocol(EFI_HANDLE Handle, const EFI_GUID &Protocol, VOID *Interface);
  VOID *LocateProtocol(const EFI_GUID &Protocol);  // NULL when none is installed

  // ---- The boot -----------------------------------------------------------------------------------------------
  // Runs Steps as one stretch of the boot and returns how it ended: normally, or in a system reset.
  BootOutcome RunBoot(const std::function<void()> &Steps);
  bool BootEnded() const { return mLastReset.has_value(); }
  const std::optional<ResetRecord> &LastReset() const { return mLastReset; }
  // Firmware misuse seen so far (see Diagnostics.h); a clean run has none.
  const std::vector<std::string> &Violations() const { return mDiag.Violations(); }

  // ---- Memory, time, HOBs, configuration table ----------------------------------------------------------------
  PoolAllocator &Pool() { return mPool; }
  uint64_t Now() const { return mEvents.Now(); }  // virtual microseconds
  void AdvanceTime(uint64_t Microseconds);
  void SetBootMode(EFI_BOOT_MODE Mode) { mHobs.SetBootMode(Mode); }
  EFI_BOOT_MODE BootMode() const { return mHobs.BootMode(); }
  HobList &Hobs() { return mHobs; }
  EFI_STATUS InstallConfigurationTable(const EFI_GUID &Guid, VOID *Table);
  VOID *ConfigurationTable(const EFI_GUID &Guid) const;
  // The real-time clock GetTime reads: this date and time at virtual time 0.
  void SetClock(const EFI_TIME &Time);
  EFI_TIME Clock() const;

  // ---- Runtime side -------------------------------------------------------------------------------------------
  VariableStore &Variables() { return mVariables; }
  TextConsole &Console() { return mConsole; }
  IoBus &Bus() { return mBus; }

  // ---- Extension ----------------------------------------------------------------------------------------------
  void AddProvider(std::unique_ptr<Provider> Part);
  template <typename T, typename... Args>
  T &Emplace(Args &&...Arguments) {
    auto Part = std::make_unique<T>(std::forward<Args>(Arguments)...);
    T &Reference = *Part;
    AddProvider(std::move(Part));
    return Reference;
  }
  void AddIdleHook(EventSystem::IdleHook Hook) { mEvents.AddIdleHook(std::move(Hook)); }
  EventSystem &Events() { return mEvents; }
  ProtocolDatabase &Protocols() { return mProtocols; }
  ImageServices &Images() { return mImages; }
  Diagnostics &Diag() { return mDiag; }

  // ---- Used by the EFIAPI services ----------------------------------------------------------------------------
  [[noreturn]] void ResetSystem(EFI_RESET_TYPE Type, EFI_STATUS Status, UINTN DataSize, const VOID *Data);
  EFI_STATUS ExitBootServices(EFI_HANDLE ImageHandle, UINTN MapKey);
  EFI_STATUS GetMemoryMap(UINTN *MemoryMapSize, EFI_MEMORY_DESCRIPTOR *MemoryMap, UINTN *MapKey,
                          UINTN *DescriptorSize, UINT32 *DescriptorVersion);
  UINT64 NextMonotonicCount() { return ++mMonotonicCount; }
  struct WakeupTimer {
    bool Enabled = false;
    EFI_TIME Time{};
  };
  WakeupTimer &Wakeup() { return mWakeup; }
  bool BootServicesExited() const { return mBootServicesExited; }

 private:
  // Runs Body as a boundary of the boot: the outermost one catches a reset.
  template <typename Result, typename Body>
  Result Guarded(Result OnReset, Body &&Run);
  void RequireRunningBoot() const;
  void BuildTables();
  void WireRuntimeSide();
  void UpdateTableCrcs();

  Diagnostics mDiag;
  PoolAllocator mPool;
  EventSystem mEvents;
  ProtocolDatabase mProtocols;
  ImageServices mImages;
  HobList mHobs;
  VariableStore mVariables;
  TextConsole mConsole;
  IoBus mBus;

  EFI_SYSTEM_TABLE mSystemTable{};
  EFI_BOOT_SERVICES mBootServices{};
  EFI_RUNTIME_SERVICES mRuntimeServices{};
  std::vector<EFI_CONFIGURATION_TABLE> mConfigurationTable;
  EFI_HANDLE mFirmwareImage = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL mFirmwareLoadedImage{};
  std::vector<std::unique_ptr<Provider>> mProviders;

  std::optional<ResetRecord> mLastReset;
  int mBoundaryDepth = 0;
  uint64_t mMonotonicCount = 0;
  int64_t mClockBase = 0;  // seconds since 1970 at virtual time 0
  WakeupTimer mWakeup;
  bool mBootServicesExited = false;
};

// The EFIAPI tables (BootServicesTable.cpp, RuntimeServicesTable.cpp).
void FillBootServices(EFI_BOOT_SERVICES &Table);
void FillRuntimeServices(EFI_RUNTIME_SERVICES &Table);

}  // namespace host
