// The EFIAPI runtime services other than the variable services (which the variable store binds): the clock,
// the wake-up timer, the monotonic counter and ResetSystem, which ends the simulated boot.
#include <host/Platform.h>


namespace host {
namespace {

Platform &Board() { return Platform::ActiveFor("runtime service"); }

bool IsValidTime(const EFI_TIME &Time) {
  static constexpr UINT8 kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Time.Year >= 1900 && Time.Year <= 9999 && Time.Month >= 1 && Time.Month <= 12 && Time.Day >= 1 &&
         Time.Day <= kDaysInMonth[Time.Month - 1] && Time.Hour <= 23 && Time.Minute <= 59 && Time.Second <= 59 &&
         Time.Nanosecond <= 999999999 &&
         (Time.TimeZone == 0x07FF || (Time.TimeZone >= -1440 && Time.TimeZone <= 1440));
}

EFIAPI EFI_STATUS GetTimeThunk(EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities) {
  if (Time == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Time = Board().Clock();
  if (Capabilities != nullptr) {
    *Capabilities = {1, 50000000, FALSE};  // a PC real-time clock: 1 Hz, 50 ppm
  }
  return EFI_SUCCESS;
}

EFIAPI EFI_STATUS SetTimeThunk(EFI_TIME *Time) {
  if (Time == nullptr || !IsValidTime(*Time)) {
    return EFI_INVALID_PARAMETER;
  }
  Board().SetClock(*Time);
  return EFI_SUCCESS;
}

EFIAPI EFI_STATUS GetWakeupTimeThunk(BOOLEAN *Enabled, BOOLEAN *Pending, EFI_TIME *Time) {
  if (Enabled == nullptr || Pending == nullptr || Time == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const Platform::WakeupTimer &Wakeup = Board().Wakeup();
  *Enabled = Wakeup.Enabled ? TRUE : FALSE;
  *Pending = FALSE;
  *Time = Wakeup.Time;
  return EFI_SUCCESS;
}

EFIAPI EFI_STATUS SetWakeupTimeThunk(BOOLEAN Enable, EFI_TIME *Time) {
  if (Enable && (Time == nullptr || !IsValidTime(*Time))) {
    return EFI_INVALID_PARAMETER;
  }
  Platform::WakeupTimer &Wakeup = Board().Wakeup();
  Wakeup.Enabled = Enable != FALSE;
  if (Enable) {
    Wakeup.Time = *Time;
  }
  return EFI_SUCCESS;
}

// The model never leaves boot services for an operating system, so the virtual-mode services and capsules are
// not there, as a platform without them reports.
EFIAPI EFI_STATUS SetVirtualAddressMapThunk(UINTN, UINTN, UINT32, EFI_MEMORY_DESCRIPTOR *) { return EFI_UNSUPPORTED; }
EFIAPI EFI_STATUS ConvertPointerThunk(UINTN, VOID **) { return EFI_UNSUPPORTED; }
EFIAPI EFI_STATUS UpdateCapsuleThunk(EFI_CAPSULE_HEADER **, UINTN, EFI_PHYSICAL_ADDRESS) { return EFI_UNSUPPORTED; }
EFIAPI EFI_STATUS QueryCapsuleCapabilitiesThunk(EFI_CAPSULE_HEADER **, UINTN, UINT64 *, EFI_RESET_TYPE *) {
  return EFI_UNSUPPORTED;
}

EFIAPI EFI_STATUS GetNextHighMonotonicCountThunk(UINT32 *HighCount) {
  if (HighCount == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *HighCount = static_cast<UINT32>(Board().NextMonotonicCount() >> 32) + 1;
  return EFI_SUCCESS;
}

EFIAPI VOID ResetSystemThunk(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize, VOID *ResetData) {
  Board().ResetSystem(ResetType, ResetStatus, DataSize, ResetData);
}

}  // namespace

void FillRuntimeServices(EFI_RUNTIME_SERVICES &Table) {
  Table.GetTime = GetTimeThunk;
  Table.SetTime = SetTimeThunk;
  Table.GetWakeupTime = GetWakeupTimeThunk;
  Table.SetWakeupTime = SetWakeupTimeThunk;
  Table.SetVirtualAddressMap = SetVirtualAddressMapThunk;
  Table.ConvertPointer = ConvertPointerThunk;
  Table.GetNextHighMonotonicCount = GetNextHighMonotonicCountThunk;
  Table.ResetSystem = ResetSystemThunk;
  Table.UpdateCapsule = UpdateCapsuleThunk;
  Table.QueryCapsuleCapabilities = QueryCapsuleCapabilitiesThunk;
}

}  // namespace host
