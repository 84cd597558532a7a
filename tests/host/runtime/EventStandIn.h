// Just enough event services for the console to attach to: CreateEvent, SignalEvent and CheckEvent with the
// EVT_NOTIFY_WAIT behaviour of the UEFI specification (checking an unsignalled wait event runs its notification).
#pragma once
#include <uefi/Uefi.h>

#include <deque>

namespace host::test {

class EventStandIn {
 public:
  struct Event {
    UINT32 Type;
    EFI_TPL Tpl;
    EFI_EVENT_NOTIFY Notify;
    VOID *Context;
    bool Signalled;
  };

  EventStandIn() {
    mActive = this;
    mServices.CreateEvent = CreateEvent;
    mServices.SignalEvent = SignalEvent;
    mServices.CheckEvent = CheckEvent;
  }
  ~EventStandIn() { mActive = nullptr; }

  EFI_BOOT_SERVICES *Services() { return &mServices; }
  const std::deque<Event> &Events() const { return mEvents; }

 private:
  static EFIAPI EFI_STATUS CreateEvent(UINT32 Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, VOID *Context,
                                       EFI_EVENT *Out) {
    mActive->mEvents.push_back(Event{Type, Tpl, Notify, Context, false});
    *Out = &mActive->mEvents.back();
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS SignalEvent(EFI_EVENT E) {
    static_cast<Event *>(E)->Signalled = true;
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS CheckEvent(EFI_EVENT E) {
    Event &Ev = *static_cast<Event *>(E);
    if (!Ev.Signalled && (Ev.Type & EVT_NOTIFY_WAIT) != 0) Ev.Notify(E, Ev.Context);
    if (!Ev.Signalled) return EFI_NOT_READY;
    Ev.Signalled = false;
    return EFI_SUCCESS;
  }

  static inline EventStandIn *mActive = nullptr;
  EFI_BOOT_SERVICES mServices{};
  std::deque<Event> mEvents;  // stable addresses: the event handle is the record
};

}  // namespace host::test
