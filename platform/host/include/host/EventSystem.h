// Events, task priority levels and virtual time, with the semantics of the UEFI specification (and of EDK II's
// DXE core where the UEFI specification leaves the order open):
//  - SignalEvent on an EVT_NOTIFY_SIGNAL event queues its notification once; signalling it again before the
//    notification ran does not queue it twice.
//  - Queued notifications run when the TPL drops below theirs: the highest TPL first, in signal order within a
//    TPL; a notification runs with the TPL raised to the event's TPL.
//  - EVT_NOTIFY_WAIT: the notification runs from CheckEvent/WaitForEvent while the event is not signalled.
//  - Time is virtual: Stall and waits advance it and fire armed timers; nothing sleeps. A wait that nothing can
//    satisfy throws BootHang instead of hanging the test.
#pragma once
#include <uefi/Uefi.h>

#include <host/Diagnostics.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace host {

// The event groups that the UEFI specification maps the two special event types onto.
inline constexpr EFI_GUID kExitBootServicesEventGroup = {
    0x27abf055, 0xb1b8, 0x4c26, {0x80, 0x48, 0x74, 0x8f, 0x37, 0xba, 0xa2, 0xdf}};
inline constexpr EFI_GUID kVirtualAddressChangeEventGroup = {
    0x13fa7698, 0xc831, 0x49c7, {0x87, 0xea, 0x8f, 0x43, 0xfc, 0xc2, 0x51, 0x96}};

class EventSystem {
 public:
  // An idle hook runs when the firmware waits for something that has not happened; it returns true when it
  // changed something (queued a key, installed a protocol, signalled an event) so the wait looks again.
  using IdleHook = std::function<bool()>;

  explicit EventSystem(Diagnostics &Diag) : mDiag(Diag) {}
  EventSystem(const EventSystem &) = delete;
  EventSystem &operator=(const EventSystem &) = delete;

  // Task priority levels.
  EFI_TPL CurrentTpl() const { return mTpl; }
  EFI_TPL RaiseTpl(EFI_TPL NewTpl);
  VOID RestoreTpl(EFI_TPL OldTpl);

  // The boot services of the same names, with their parameter checks.
  EFI_STATUS CreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction, const VOID *NotifyContext,
                         const EFI_GUID *EventGroup, EFI_EVENT *Event);
  EFI_STATUS SignalEvent(EFI_EVENT Event);
  EFI_STATUS CheckEvent(EFI_EVENT Event);
  EFI_STATUS WaitForEvent(UINTN NumberOfEvents, EFI_EVENT *Events, UINTN *Index);
  EFI_STATUS CloseEvent(EFI_EVENT Event);
  EFI_STATUS SetTimer(EFI_EVENT Event, EFI_TIMER_DELAY Type, UINT64 TriggerTime);

  // Queues the notifications of every EVT_NOTIFY_SIGNAL event in Group (InstallConfigurationTable does this for
  // the table's GUID) and runs those the current TPL allows.
  VOID SignalGroup(const EFI_GUID &Group);
  bool IsEvent(EFI_EVENT Event) const { return mEvents.count(Event) != 0; }
  size_t OpenEventCount() const { return mEvents.size(); }
  // Events whose notify function or context lies in [Begin, Begin + Size): references into an image.
  std::vector<EFI_EVENT> EventsReferencing(const void *Begin, size_t Size) const;

  // Virtual time in microseconds since the platform was made.
  uint64_t Now() const { return mNow100ns / 10; }
  // Moves time on by Microseconds, firing the timers that fall due in order (Stall).
  VOID AdvanceTime(uint64_t Microseconds);
  VOID AddIdleHook(IdleHook Hook) { mIdleHooks.push_back(std::move(Hook)); }
  // Called when an event is closed, so that protocol notify registrations on it go too.
  VOID SetCloseListener(std::function<void(EFI_EVENT)> Listener) { mCloseListener = std::move(Listener); }

  // Raises to TPL_HIGH_LEVEL or the given level for the lifetime of the object, like a DXE core lock, and restores
  // (running what became runnable) at the end. During an unwind (a reset leaving the boot) it only restores the
  // level: no firmware code runs while an exception is in flight.
  class Lock {
   public:
    Lock(EventSystem &Events, EFI_TPL Tpl);
    ~Lock() noexcept(false);  // notifications it runs may end the boot (SystemReset)
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

   private:
    EventSystem &mEvents;
    EFI_TPL mOldTpl;
    int mUncaught;
  };

 private:
  struct EventRecord {
    uint64_t Sequence = 0;
    UINT32 Type = 0;
    EFI_TPL NotifyTpl = 0;
    EFI_EVENT_NOTIFY NotifyFunction = nullptr;
    VOID *NotifyContext = nullptr;
    std::optional<EFI_GUID> Group;
    bool Signalled = false;
    bool Queued = false;
    std::optional<uint64_t> TimerDue;  // absolute, 100 ns units
    uint64_t TimerPeriod = 0;          // 0 for a one-shot timer
  };

  EventRecord *Find(EFI_EVENT Event) const;
  VOID QueueNotify(EventRecord &Record);
  VOID SignalLocked(EventRecord &Record);
  VOID SignalGroupLocked(const EFI_GUID &Group);
  VOID DispatchAbove(EFI_TPL Level);
  VOID DispatchQueue(EFI_TPL Level);
  VOID SetTplWithoutDispatch(EFI_TPL Tpl) { mTpl = Tpl; }
  // Fires the earliest armed timer at or before Limit (100 ns units); false when there is none.
  bool FireNextTimer(uint64_t Limit);
  std::optional<uint64_t> NextTimerDue() const;
  // One step of waiting: idle hooks, else time moves to the next timer. False when nothing can change.
  bool Idle();
  VOID NoteFruitlessCheck();

  Diagnostics &mDiag;
  EFI_TPL mTpl = TPL_APPLICATION;
  std::map<EFI_EVENT, std::unique_ptr<EventRecord>> mEvents;
  std::array<std::deque<EventRecord *>, TPL_HIGH_LEVEL + 1> mQueues;
  uint64_t mNextSequence = 1;
  uint64_t mNow100ns = 0;
  std::vector<IdleHook> mIdleHooks;
  std::function<void(EFI_EVENT)> mCloseListener;
  uint64_t mFruitlessChecks = 0;
  uint64_t mIdleSince100ns = 0;
};

}  // namespace host
