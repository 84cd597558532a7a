#include <host/EventSystem.h>
#include <host/SystemReset.h>

#include <algorithm>
#include <exception>
#include <string>

namespace host {
namespace {

// The event types the UEFI specification defines (each may also carry EVT_RUNTIME).
constexpr UINT32 kValidEventTypes[] = {0,
                                       EVT_TIMER,
                                       EVT_NOTIFY_WAIT,
                                       EVT_NOTIFY_SIGNAL,
                                       EVT_TIMER | EVT_NOTIFY_WAIT,
                                       EVT_TIMER | EVT_NOTIFY_SIGNAL,
                                       EVT_SIGNAL_EXIT_BOOT_SERVICES,
                                       EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE};

bool IsValidEventType(UINT32 Type) {
  Type &= ~UINT32(EVT_RUNTIME);
  return std::find(std::begin(kValidEventTypes), std::end(kValidEventTypes), Type) != std::end(kValidEventTypes);
}

// EDK II's timer tick: what a periodic timer of period 0 means.
constexpr uint64_t kTimerTick100ns = 100000;

// A polling loop (CheckEvent without a pause) gets the idle hooks every so many fruitless checks, and is declared
// hung when they and the timers cannot change anything after this many.
constexpr uint64_t kChecksPerIdle = 64;
constexpr uint64_t kChecksBeforeHang = 4096;
// A wait that only periodic timers keep busy ends after this much virtual time without the wait being satisfied.
constexpr uint64_t kLongestIdle100ns = 3600ull * 10'000'000ull;

}  // namespace

// ---- TPL ------------------------------------------------------------------------------------------------------

EFI_TPL EventSystem::RaiseTpl(EFI_TPL NewTpl) {
  EFI_TPL OldTpl = mTpl;
  if (NewTpl < OldTpl) {
    mDiag.Report("RaiseTPL(" + std::to_string(NewTpl) + ") below the current TPL " + std::to_string(OldTpl));
  }
  if (NewTpl > TPL_HIGH_LEVEL) {
    mDiag.Report("RaiseTPL(" + std::to_string(NewTpl) + ") above TPL_HIGH_LEVEL");
    NewTpl = TPL_HIGH_LEVEL;
  }
  mTpl = NewTpl;
  return OldTpl;
}

VOID EventSystem::RestoreTpl(EFI_TPL OldTpl) {
  if (OldTpl > mTpl) {
    mDiag.Report("RestoreTPL(" + std::to_string(OldTpl) + ") above the current TPL " + std::to_string(mTpl));
  }
  if (OldTpl > TPL_HIGH_LEVEL) {
    mDiag.Report("RestoreTPL(" + std::to_string(OldTpl) + ") above TPL_HIGH_LEVEL");
    OldTpl = TPL_HIGH_LEVEL;
  }
  DispatchAbove(OldTpl);
  mTpl = OldTpl;
}

VOID EventSystem::DispatchAbove(EFI_TPL Level) {
  for (;;) {
    EFI_TPL Highest = 0;
    for (EFI_TPL Tpl = TPL_HIGH_LEVEL; Tpl > Level; Tpl--) {
      if (!mQueues[Tpl].empty()) {
        Highest = Tpl;
        break;
      }
    }
    if (Highest == 0) {
      return;
    }
    mTpl = Highest;
    DispatchQueue(Highest);
  }
}

VOID EventSystem::DispatchQueue(EFI_TPL Level) {
  auto &Queue = mQueues[Level];
  while (!Queue.empty()) {
    EventRecord *Record = Queue.front();
    Queue.pop_front();
    Record->Queued = false;
    if (Record->Type & EVT_NOTIFY_SIGNAL) {
      Record->Signalled = false;
    }
    // The notify function may close its own event: nothing of the record is touched after the call.
    Record->NotifyFunction(Record, Record->NotifyContext);
  }
}

EventSystem::Lock::Lock(EventSystem &Events, EFI_TPL Tpl)
    : mEvents(Events), mOldTpl(Events.mTpl), mUncaught(std::uncaught_exceptions()) {
  Events.mTpl = std::max(Events.mTpl, Tpl);
}

EventSystem::Lock::~Lock() noexcept(false) {
  if (std::uncaught_exceptions() > mUncaught) {
    mEvents.SetTplWithoutDispatch(mOldTpl);
    return;
  }
  mEvents.DispatchAbove(mOldTpl);
  mEvents.mTpl = mOldTpl;
}

// ---- Events ---------------------------------------------------------------------------------------------------

EventSystem::EventRecord *EventSystem::Find(EFI_EVENT Event) const {
  auto Found = mEvents.find(Event);
  return Found == mEvents.end() ? nullptr : Found->second.get();
}

EFI_STATUS EventSystem::CreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                    const VOID *NotifyContext, const EFI_GUID *EventGroup, EFI_EVENT *Event) {
  if (Event == nullptr || !IsValidEventType(Type)) {
    return EFI_INVALID_PARAMETER;
  }
  std::optional<EFI_GUID> Group;
  if (EventGroup != nullptr) {
    Group = *EventGroup;
  }
  // The two special types are event groups in disguise; with an explicit group they are contradictory.
  if (Type == EVT_SIGNAL_EXIT_BOOT_SERVICES || Type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE) {
    if (EventGroup != nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    Group = Type == EVT_SIGNAL_EXIT_BOOT_SERVICES ? kExitBootServicesEventGroup : kVirtualAddressChangeEventGroup;
    Type = EVT_NOTIFY_SIGNAL;
  }
  if (Type & (EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL)) {
    if (NotifyFunction == nullptr || NotifyTpl <= TPL_APPLICATION || NotifyTpl >= TPL_HIGH_LEVEL) {
      return EFI_INVALID_PARAMETER;
    }
  }
  auto Record = std::make_unique<EventRecord>();
  Record->Sequence = mNextSequence++;
  Record->Type = Type;
  Record->NotifyTpl = NotifyTpl;
  Record->NotifyFunction = NotifyFunction;
  Record->NotifyContext = const_cast<VOID *>(NotifyContext);
  Record->Group = Group;
  *Event = Record.get();
  mEvents.emplace(Record.get(), std::move(Record));
  return EFI_SUCCESS;
}

VOID EventSystem::QueueNotify(EventRecord &Record) {
  auto &Queue = mQueues[Record.NotifyTpl];
  if (Record.Queued) {
    Queue.erase(std::find(Queue.begin(), Queue.end(), &Record));
  }
  Queue.push_back(&Record);
  Record.Queued = true;
}

VOID EventSystem::SignalLocked(EventRecord &Record) {
  if (Record.Signalled) {
    return;
  }
  Record.Signalled = true;
  if (!(Record.Type & EVT_NOTIFY_SIGNAL)) {
    return;
  }
  if (Record.Group) {
    SignalGroupLocked(*Record.Group);
  } else {
    QueueNotify(Record);
  }
}

VOID EventSystem::SignalGroupLocked(const EFI_GUID &Group) {
  std::vector<EventRecord *> Members;
  for (auto &[Handle, Record] : mEvents) {
    if (Record->Group && *Record->Group == Group && (Record->Type & EVT_NOTIFY_SIGNAL)) {
      Members.push_back(Record.get());
    }
  }
  std::sort(Members.begin(), Members.end(),
            [](const EventRecord *A, const EventRecord *B) { return A->Sequence < B->Sequence; });
  for (EventRecord *Member : Members) {
    QueueNotify(*Member);
  }
}

EFI_STATUS EventSystem::SignalEvent(EFI_EVENT Event) {
  EventRecord *Record = Find(Event);
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // Something in the firmware changed: a polling loop or a wait gets a fresh allowance.
  mFruitlessChecks = 0;
  mIdleSince100ns = mNow100ns;
  Lock Guard(*this, TPL_HIGH_LEVEL);
  SignalLocked(*Record);
  return EFI_SUCCESS;
}

VOID EventSystem::SignalGroup(const EFI_GUID &Group) {
  Lock Guard(*this, TPL_HIGH_LEVEL);
  SignalGroupLocked(Group);
}

EFI_STATUS EventSystem::CheckEvent(EFI_EVENT Event) {
  EventRecord *Record = Find(Event);
  if (Record == nullptr || (Record->Type & EVT_NOTIFY_SIGNAL)) {
    return EFI_INVALID_PARAMETER;
  }
  if (!Record->Signalled && (Record->Type & EVT_NOTIFY_WAIT)) {
    // The notify function decides whether the event is signalled now (a key arrived, ...). It runs now if the
    // TPL allows, later otherwise.
    Lock Guard(*this, TPL_HIGH_LEVEL);
    QueueNotify(*Record);
  }
  // The notify function may have closed the event.
  Record = Find(Event);
  if (Record != nullptr && Record->Signalled) {
    Record->Signalled = false;
    mFruitlessChecks = 0;
    return EFI_SUCCESS;
  }
  NoteFruitlessCheck();
  return EFI_NOT_READY;
}

VOID EventSystem::NoteFruitlessCheck() {
  mFruitlessChecks++;
  if (mFruitlessChecks % kChecksPerIdle != 0) {
    return;
  }
  if (!Idle() && mFruitlessChecks >= kChecksBeforeHang) {
    mFruitlessChecks = 0;
    throw BootHang("CheckEvent polled " + std::to_string(kChecksBeforeHang) +
                   " times for an event that nothing in the model can signal (no key queued, no timer armed, "
                   "no idle hook making progress)");
  }
}

EFI_STATUS EventSystem::WaitForEvent(UINTN NumberOfEvents, EFI_EVENT *Events, UINTN *Index) {
  if (mTpl != TPL_APPLICATION) {
    return EFI_UNSUPPORTED;
  }
  if (NumberOfEvents == 0 || Events == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  mIdleSince100ns = mNow100ns;
  for (;;) {
    for (UINTN Position = 0; Position < NumberOfEvents; Position++) {
      EFI_STATUS Status = CheckEvent(Events[Position]);
      if (Status != EFI_NOT_READY) {
        if (Index != nullptr) {
          *Index = Position;
        }
        return Status;
      }
    }
    if (!Idle()) {
      throw BootHang("WaitForEvent on " + std::to_string(NumberOfEvents) +
                     " event(s) would block forever: nothing in the model can signal them (no key queued, no "
                     "timer armed, no idle hook making progress)");
    }
  }
}

EFI_STATUS EventSystem::CloseEvent(EFI_EVENT Event) {
  EventRecord *Record = Find(Event);
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (Record->Queued) {
    auto &Queue = mQueues[Record->NotifyTpl];
    Queue.erase(std::find(Queue.begin(), Queue.end(), Record));
  }
  if (mCloseListener) {
    mCloseListener(Event);
  }
  mEvents.erase(Event);
  return EFI_SUCCESS;
}

std::vector<EFI_EVENT> EventSystem::EventsReferencing(const void *Begin, size_t Size) const {
  auto Inside = [&](const void *Address) {
    auto Value = reinterpret_cast<uintptr_t>(Address);
    auto Start = reinterpret_cast<uintptr_t>(Begin);
    return Value >= Start && Value - Start < Size;
  };
  std::vector<EFI_EVENT> Found;
  for (const auto &[Handle, Record] : mEvents) {
    if (Inside(reinterpret_cast<const void *>(Record->NotifyFunction)) || Inside(Record->NotifyContext)) {
      Found.push_back(Handle);
    }
  }
  return Found;
}

// ---- Timers and virtual time ----------------------------------------------------------------------------------

EFI_STATUS EventSystem::SetTimer(EFI_EVENT Event, EFI_TIMER_DELAY Type, UINT64 TriggerTime) {
  EventRecord *Record = Find(Event);
  if (Record == nullptr || !(Record->Type & EVT_TIMER)) {
    return EFI_INVALID_PARAMETER;
  }
  switch (Type) {
    case TimerCancel:
      Record->TimerDue.reset();
      Record->TimerPeriod = 0;
      return EFI_SUCCESS;
    case TimerRelative:
      Record->TimerDue = mNow100ns + TriggerTime;
      Record->TimerPeriod = 0;
      return EFI_SUCCESS;
    case TimerPeriodic:
      Record->TimerPeriod = TriggerTime == 0 ? kTimerTick100ns : TriggerTime;
      Record->TimerDue = mNow100ns + Record->TimerPeriod;
      return EFI_SUCCESS;
    default:
      return EFI_INVALID_PARAMETER;
  }
}

std::optional<uint64_t> EventSystem::NextTimerDue() const {
  std::optional<uint64_t> Earliest;
  for (const auto &[Handle, Record] : mEvents) {
    if (Record->TimerDue && (!Earliest || *Record->TimerDue < *Earliest)) {
      Earliest = Record->TimerDue;
    }
  }
  return Earliest;
}

bool EventSystem::FireNextTimer(uint64_t Limit) {
  EventRecord *Next = nullptr;
  for (const auto &[Handle, Record] : mEvents) {
    if (Record->TimerDue && *Record->TimerDue <= Limit &&
        (Next == nullptr || *Record->TimerDue < *Next->TimerDue ||
         (*Record->TimerDue == *Next->TimerDue && Record->Sequence < Next->Sequence))) {
      Next = Record.get();
    }
  }
  if (Next == nullptr) {
    return false;
  }
  mNow100ns = std::max(mNow100ns, *Next->TimerDue);
  if (Next->TimerPeriod != 0) {
    *Next->TimerDue += Next->TimerPeriod;
  } else {
    Next->TimerDue.reset();
  }
  Lock Guard(*this, TPL_HIGH_LEVEL);
  SignalLocked(*Next);
  return true;
}

VOID EventSystem::AdvanceTime(uint64_t Microseconds) {
  uint64_t Target = mNow100ns + Microseconds * 10;
  while (FireNextTimer(Target)) {
  }
  mNow100ns = std::max(mNow100ns, Target);
}

bool EventSystem::Idle() {
  bool Progress = false;
  for (size_t Position = 0; Position < mIdleHooks.size(); Position++) {
    Progress = mIdleHooks[Position]() || Progress;
  }
  if (Progress) {
    return true;
  }
  std::optional<uint64_t> Due = NextTimerDue();
  if (!Due || (*Due > mIdleSince100ns && *Due - mIdleSince100ns > kLongestIdle100ns)) {
    return false;
  }
  return FireNextTimer(*Due);
}

}  // namespace host
