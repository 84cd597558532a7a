// Events and TPL through the boot-services table: when notifications run, in which order, at which TPL, and how
// waits behave on virtual time.
#include "BoardFixture.h"

#include <string>
#include <vector>

namespace host::test {
namespace {

struct Recorder;

struct Probe {
  Recorder *Owner;
  std::string Name;
  EFI_EVENT Event = nullptr;
  EFI_TPL SeenTpl = 0;
  std::function<void()> Then;  // runs inside the notification
};

struct Recorder {
  EFI_BOOT_SERVICES *Bs;
  std::vector<std::string> Log;
  std::vector<std::unique_ptr<Probe>> Probes;

  static VOID EFIAPI Notify(EFI_EVENT, VOID *Context) {
    auto *Self = static_cast<Probe *>(Context);
    // Raising to the same level returns the level the notification runs at.
    Self->SeenTpl = Self->Owner->Bs->RaiseTPL(TPL_HIGH_LEVEL);
    Self->Owner->Bs->RestoreTPL(Self->SeenTpl);
    Self->Owner->Log.push_back(Self->Name);
    if (Self->Then) Self->Then();
  }

  Probe &Make(const std::string &Name, EFI_TPL Tpl, UINT32 Type = EVT_NOTIFY_SIGNAL) {
    Probes.push_back(std::make_unique<Probe>(Probe{this, Name, nullptr, 0, {}}));
    Probe &Made = *Probes.back();
    EXPECT_EQ(Bs->CreateEvent(Type, Tpl, Notify, &Made, &Made.Event), EFI_SUCCESS);
    return Made;
  }

  std::string Order() const {
    std::string Text;
    for (const auto &Name : Log) Text += (Text.empty() ? "" : " ") + Name;
    return Text;
  }
};

class EventTest : public BoardTest {
 protected:
  Recorder Events{Bs, {}, {}};
};

struct OrderCase {
  const char *Name;
  EFI_TPL RaisedTo;
  std::vector<std::pair<std::string, EFI_TPL>> Signals;  // in signal order
  std::string RunDuringSignals;                          // notifications above RaisedTo run at once
  std::string RunOnRestore;
};

TEST_F(EventTest, NotificationsRunWhenTheTplDropsHighestFirstThenInSignalOrder) {
  const OrderCase Cases[] = {
      {"all held at TPL_HIGH_LEVEL",
       TPL_HIGH_LEVEL,
       {{"a8", TPL_CALLBACK}, {"b16", TPL_NOTIFY}, {"c8", TPL_CALLBACK}, {"d6", 6}, {"e16", TPL_NOTIFY}},
       "",
       "b16 e16 a8 c8 d6"},
      {"above the raised TPL runs at once",
       TPL_CALLBACK,
       {{"a8", TPL_CALLBACK}, {"b16", TPL_NOTIFY}, {"c6", 6}, {"d8", TPL_CALLBACK}},
       "b16",
       "b16 a8 d8 c6"},
      {"at TPL_APPLICATION everything runs inside SignalEvent",
       TPL_APPLICATION,
       {{"a8", TPL_CALLBACK}, {"b16", TPL_NOTIFY}},
       "a8 b16",
       "a8 b16"},
  };
  for (const OrderCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Events.Log.clear();
    std::vector<Probe *> Made;
    for (const auto &[Name, Tpl] : Case.Signals) Made.push_back(&Events.Make(Name, Tpl));
    EFI_TPL Old = Bs->RaiseTPL(Case.RaisedTo);
    for (Probe *Each : Made) ASSERT_EQ(Bs->SignalEvent(Each->Event), EFI_SUCCESS);
    EXPECT_EQ(Events.Order(), Case.RunDuringSignals);
    Bs->RestoreTPL(Old);
    EXPECT_EQ(Events.Order(), Case.RunOnRestore);
    for (Probe *Each : Made) {
      EXPECT_EQ(Each->SeenTpl, Each->Name == "d6" || Each->Name == "c6" ? 6u : std::stoul(Each->Name.substr(1)))
          << Each->Name << " did not run at its own TPL";
    }
  }
  EXPECT_TRUE(Board.Violations().empty());
}

TEST_F(EventTest, SignallingTwiceBeforeTheNotificationQueuesItOnce) {
  Probe &Once = Events.Make("once", TPL_CALLBACK);
  Probe &Other = Events.Make("other", TPL_CALLBACK);
  EFI_TPL Old = Bs->RaiseTPL(TPL_NOTIFY);
  Bs->SignalEvent(Once.Event);
  Bs->SignalEvent(Other.Event);
  Bs->SignalEvent(Once.Event);  // neither a second run nor a later place in the queue
  Bs->RestoreTPL(Old);
  EXPECT_EQ(Events.Order(), "once other");
  Events.Log.clear();
  // Once it ran, the event can be signalled again.
  Bs->SignalEvent(Once.Event);
  EXPECT_EQ(Events.Order(), "once");
}

TEST_F(EventTest, NotificationSignalledFromANotificationPreemptsOnlyFromAboveItsTpl) {
  Probe &Outer = Events.Make("outer8", TPL_CALLBACK);
  Probe &Higher = Events.Make("higher16", TPL_NOTIFY);
  Probe &Same = Events.Make("same8", TPL_CALLBACK);
  Outer.Then = [&] {
    Bs->SignalEvent(Same.Event);
    Bs->SignalEvent(Higher.Event);
    Events.Log.push_back("outer-ends");
  };
  Bs->SignalEvent(Outer.Event);
  EXPECT_EQ(Events.Order(), "outer8 higher16 outer-ends same8");
}

TEST_F(EventTest, ClosingAQueuedEventDropsItsNotification) {
  Probe &Closed = Events.Make("closed", TPL_CALLBACK);
  Probe &Kept = Events.Make("kept", TPL_CALLBACK);
  EFI_TPL Old = Bs->RaiseTPL(TPL_NOTIFY);
  Bs->SignalEvent(Closed.Event);
  Bs->SignalEvent(Kept.Event);
  EXPECT_EQ(Bs->CloseEvent(Closed.Event), EFI_SUCCESS);
  Bs->RestoreTPL(Old);
  EXPECT_EQ(Events.Order(), "kept");
  EXPECT_EQ(Bs->SignalEvent(Closed.Event), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->CloseEvent(Closed.Event), EFI_INVALID_PARAMETER);
}

TEST_F(EventTest, AnEventMayCloseItselfInItsNotification) {
  Probe &SelfClosing = Events.Make("self", TPL_CALLBACK);
  SelfClosing.Then = [&] { EXPECT_EQ(Bs->CloseEvent(SelfClosing.Event), EFI_SUCCESS); };
  Bs->SignalEvent(SelfClosing.Event);
  EXPECT_EQ(Events.Order(), "self");
  EXPECT_EQ(Board.Events().OpenEventCount(), 2u);  // the console's two key events remain
}

TEST_F(EventTest, CreateEventParameterChecks) {
  struct Case {
    const char *Name;
    UINT32 Type;
    EFI_TPL Tpl;
    bool WithNotify;
    EFI_STATUS Expected;
  } Cases[] = {
      {"signal event", EVT_NOTIFY_SIGNAL, TPL_CALLBACK, true, EFI_SUCCESS},
      {"TPL 6 is a valid notify level", EVT_NOTIFY_SIGNAL, 6, true, EFI_SUCCESS},
      {"plain timer without notification", EVT_TIMER, 0, false, EFI_SUCCESS},
      {"signal without a function", EVT_NOTIFY_SIGNAL, TPL_CALLBACK, false, EFI_INVALID_PARAMETER},
      {"notify at TPL_APPLICATION", EVT_NOTIFY_SIGNAL, TPL_APPLICATION, true, EFI_INVALID_PARAMETER},
      {"notify at TPL_HIGH_LEVEL", EVT_NOTIFY_WAIT, TPL_HIGH_LEVEL, true, EFI_INVALID_PARAMETER},
      {"wait and signal together", EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, true, EFI_INVALID_PARAMETER},
      {"unknown type bit", 0x00000001, TPL_CALLBACK, true, EFI_INVALID_PARAMETER},
  };
  for (const Case &Each : Cases) {
    EFI_EVENT Event = nullptr;
    EXPECT_EQ(Bs->CreateEvent(Each.Type, Each.Tpl, Each.WithNotify ? Recorder::Notify : nullptr, nullptr, &Event),
              Each.Expected)
        << Each.Name;
  }
  EXPECT_EQ(Bs->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

// ---- Wait events ----------------------------------------------------------------------------------------------

struct WaitState {
  EFI_BOOT_SERVICES *Bs;
  int Polls = 0;
  int ReadyAfter = 0;  // the notification signals the event on this poll
};

VOID EFIAPI SignalWhenReady(EFI_EVENT Event, VOID *Context) {
  auto *State = static_cast<WaitState *>(Context);
  if (++State->Polls >= State->ReadyAfter) State->Bs->SignalEvent(Event);
}

TEST_F(EventTest, CheckEventRunsTheWaitNotificationUntilTheEventIsSignalled) {
  WaitState State{Bs, 0, 3};
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_WAIT, TPL_CALLBACK, SignalWhenReady, &State, &Event), EFI_SUCCESS);
  EXPECT_EQ(Bs->CheckEvent(Event), EFI_NOT_READY);
  EXPECT_EQ(Bs->CheckEvent(Event), EFI_NOT_READY);
  EXPECT_EQ(Bs->CheckEvent(Event), EFI_SUCCESS);
  EXPECT_EQ(State.Polls, 3);
  // CheckEvent consumed the signal: the next check asks the notification again.
  State.ReadyAfter = 100;
  EXPECT_EQ(Bs->CheckEvent(Event), EFI_NOT_READY);
  EXPECT_EQ(State.Polls, 4);
  // At or above the notification's TPL the notification cannot run.
  EFI_TPL Old = Bs->RaiseTPL(TPL_CALLBACK);
  EXPECT_EQ(Bs->CheckEvent(Event), EFI_NOT_READY);
  EXPECT_EQ(State.Polls, 4);
  Bs->RestoreTPL(Old);
}

TEST_F(EventTest, CheckAndWaitRefuseSignalTypeEventsAndRaisedTpl) {
  Probe &Signal = Events.Make("signal", TPL_CALLBACK);
  EXPECT_EQ(Bs->CheckEvent(Signal.Event), EFI_INVALID_PARAMETER);
  UINTN Index = 99;
  EXPECT_EQ(Bs->WaitForEvent(1, &Signal.Event, &Index), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Index, 0u);
  EXPECT_EQ(Bs->WaitForEvent(0, &Signal.Event, &Index), EFI_INVALID_PARAMETER);
  EFI_TPL Old = Bs->RaiseTPL(TPL_CALLBACK);
  EXPECT_EQ(Bs->WaitForEvent(1, &Signal.Event, &Index), EFI_UNSUPPORTED);
  Bs->RestoreTPL(Old);
}

TEST_F(EventTest, WaitForEventReturnsTheIndexOfTheReadyEvent) {
  WaitState Never{Bs, 0, 1000000};
  WaitState Soon{Bs, 0, 2};
  EFI_EVENT Events2[2] = {};
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, SignalWhenReady, &Never, &Events2[0]), EFI_SUCCESS);
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, SignalWhenReady, &Soon, &Events2[1]), EFI_SUCCESS);
  int HookCalls = 0;
  Board.AddIdleHook([&] { return ++HookCalls < 10; });
  UINTN Index = 99;
  EXPECT_EQ(Bs->WaitForEvent(2, Events2, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 1u);
}

// ---- Virtual time ---------------------------------------------------------------------------------------------

TEST_F(EventTest, TimersFireOnVirtualTime) {
  EFI_EVENT Timer = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &Timer), EFI_SUCCESS);
  ASSERT_EQ(Bs->SetTimer(Timer, TimerRelative, 2500 * 10), EFI_SUCCESS);  // 2.5 ms in 100 ns units
  uint64_t Start = Board.Now();
  UINTN Index = 99;
  EXPECT_EQ(Bs->WaitForEvent(1, &Timer, &Index), EFI_SUCCESS);
  EXPECT_EQ(Board.Now() - Start, 2500u);

  Probe &Tick = Events.Make("tick", TPL_CALLBACK, EVT_TIMER | EVT_NOTIFY_SIGNAL);
  ASSERT_EQ(Bs->SetTimer(Tick.Event, TimerPeriodic, 1000 * 10), EFI_SUCCESS);
  EXPECT_EQ(Bs->Stall(3500), EFI_SUCCESS);
  EXPECT_EQ(Events.Order(), "tick tick tick");
  ASSERT_EQ(Bs->SetTimer(Tick.Event, TimerCancel, 0), EFI_SUCCESS);
  Bs->Stall(5000);
  EXPECT_EQ(Events.Log.size(), 3u);
  EXPECT_EQ(Bs->SetTimer(Events.Make("no timer", TPL_CALLBACK).Event, TimerRelative, 1), EFI_INVALID_PARAMETER);
}

TEST_F(EventTest, AWaitNothingCanSatisfyFailsInsteadOfHanging) {
  WaitState Never{Bs, 0, 1000000};
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, SignalWhenReady, &Never, &Event), EFI_SUCCESS);
  UINTN Index = 0;
  EXPECT_THROW(Bs->WaitForEvent(1, &Event, &Index), BootHang);
  // A polling loop on CheckEvent is caught the same way.
  EXPECT_THROW(
      {
        while (Bs->CheckEvent(Event) != EFI_SUCCESS) {
        }
      },
      BootHang);
}

TEST_F(EventTest, EventGroupsAreSignalledTogetherAndByConfigurationTables) {
  const EFI_GUID Group = TestGuid(40);
  Recorder &R = Events;
  auto Make = [&](const std::string &Name) {
    R.Probes.push_back(std::make_unique<Probe>(Probe{&R, Name, nullptr, 0, {}}));
    Probe &Made = *R.Probes.back();
    EXPECT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Recorder::Notify, &Made, &Group, &Made.Event),
              EFI_SUCCESS);
    return &Made;
  };
  Probe *First = Make("first");
  Make("second");
  Bs->SignalEvent(First->Event);
  EXPECT_EQ(Events.Order(), "first second");
  UINT32 Table = 0;
  EXPECT_EQ(Bs->InstallConfigurationTable(const_cast<EFI_GUID *>(&Group), &Table), EFI_SUCCESS);
  EXPECT_EQ(Events.Order(), "first second first second");
}

TEST_F(EventTest, TplMisuseIsRecorded) {
  EFI_TPL Old = Bs->RaiseTPL(TPL_NOTIFY);
  Bs->RaiseTPL(TPL_CALLBACK);
  Bs->RestoreTPL(Old);
  EXPECT_EQ(Board.Violations().size(), 1u);
  Bs->RestoreTPL(TPL_NOTIFY);
  EXPECT_EQ(Board.Violations().size(), 2u);
}

}  // namespace
}  // namespace host::test
