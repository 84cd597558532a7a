// ConIn and Simple Text Input Ex through their protocols, fed from the key script.
#include <host/TextConsole.h>

#include "EventStandIn.h"

#include <gtest/gtest.h>

#include <vector>

namespace host::test {
namespace {

class TextInputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mConsole.Attach(mEvents.Services()), EFI_SUCCESS); }

  EFI_INPUT_KEY Read() {
    EFI_INPUT_KEY Key{0xFFFF, 0xFFFF};
    EXPECT_EQ(mIn->ReadKeyStroke(mIn, &Key), EFI_SUCCESS);
    return Key;
  }
  EFI_KEY_DATA ReadEx() {
    EFI_KEY_DATA Key{};
    EXPECT_EQ(mInEx->ReadKeyStrokeEx(mInEx, &Key), EFI_SUCCESS);
    return Key;
  }

  EventStandIn mEvents;
  TextConsole mConsole;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *mIn = mConsole.ConIn();
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *mInEx = mConsole.ConInEx();
};

TEST_F(TextInputTest, ScriptIsReadInOrderThenNotReady) {
  EFI_INPUT_KEY Key;
  EXPECT_EQ(mIn->ReadKeyStroke(mIn, &Key), EFI_NOT_READY);
  mConsole.PushKeys("{Down}{Enter}ab{F10}");
  const std::vector<std::pair<UINT16, CHAR16>> Expected{
      {SCAN_DOWN, 0}, {0, CHAR_CARRIAGE_RETURN}, {0, u'a'}, {0, u'b'}, {SCAN_F10, 0}};
  for (auto [ScanCode, Char] : Expected) {
    EFI_INPUT_KEY Got = Read();
    EXPECT_EQ(Got.ScanCode, ScanCode);
    EXPECT_EQ(Got.UnicodeChar, Char);
  }
  EXPECT_EQ(mIn->ReadKeyStroke(mIn, &Key), EFI_NOT_READY);
  EXPECT_EQ(mIn->ReadKeyStroke(mIn, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(TextInputTest, ControlLettersBecomeControlCharactersOnlyWithoutShiftState) {
  mConsole.PushKeys("{Ctrl+c}{Ctrl+Z}{Ctrl+C}");
  EXPECT_EQ(Read().UnicodeChar, 0x03);
  EXPECT_EQ(Read().UnicodeChar, 0x1A);
  EFI_KEY_DATA Ex = ReadEx();
  EXPECT_EQ(Ex.Key.UnicodeChar, u'C');
  EXPECT_EQ(Ex.KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED);
}

TEST_F(TextInputTest, BothProtocolsShareOneKeyboard) {
  mConsole.PushKeys("xy{Esc}");
  EXPECT_EQ(Read().UnicodeChar, u'x');
  EXPECT_EQ(ReadEx().Key.UnicodeChar, u'y');
  EXPECT_EQ(Read().ScanCode, SCAN_ESC);
  EFI_KEY_DATA Key;
  EXPECT_EQ(mInEx->ReadKeyStrokeEx(mInEx, &Key), EFI_NOT_READY);
  EXPECT_EQ(mInEx->ReadKeyStrokeEx(mInEx, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(TextInputTest, ToggleStateIsSetAndReported) {
  EFI_KEY_TOGGLE_STATE State = EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE | EFI_KEY_STATE_EXPOSED;
  ASSERT_EQ(mInEx->SetState(mInEx, &State), EFI_SUCCESS);
  mConsole.PushKeys("q");
  EXPECT_EQ(ReadEx().KeyState.KeyToggleState, EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE);
  EFI_KEY_TOGGLE_STATE Invalid = EFI_NUM_LOCK_ACTIVE;
  EXPECT_EQ(mInEx->SetState(mInEx, &Invalid), EFI_UNSUPPORTED);
  EXPECT_EQ(mInEx->SetState(mInEx, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mConsole.ToggleState(), EFI_TOGGLE_STATE_VALID | EFI_CAPS_LOCK_ACTIVE);
}

TEST_F(TextInputTest, WaitEventsAreNotifyWaitEventsSignalledWhenAKeyIsThere) {
  ASSERT_EQ(mEvents.Events().size(), 2u);
  for (const EventStandIn::Event &Event : mEvents.Events()) EXPECT_EQ(Event.Type, UINT32(EVT_NOTIFY_WAIT));
  EFI_BOOT_SERVICES *Bs = mEvents.Services();
  EXPECT_NE(mIn->WaitForKey, mInEx->WaitForKeyEx);
  EXPECT_EQ(Bs->CheckEvent(mIn->WaitForKey), EFI_NOT_READY);
  EXPECT_EQ(Bs->CheckEvent(mInEx->WaitForKeyEx), EFI_NOT_READY);
  mConsole.PushKeys("k");
  EXPECT_EQ(Bs->CheckEvent(mIn->WaitForKey), EFI_SUCCESS);
  EXPECT_EQ(Bs->CheckEvent(mInEx->WaitForKeyEx), EFI_SUCCESS);
  EXPECT_EQ(Read().UnicodeChar, u'k');
  EXPECT_EQ(Bs->CheckEvent(mIn->WaitForKey), EFI_NOT_READY);
}

// Reset drops what the keyboard has buffered, not what the user has yet to type.
TEST_F(TextInputTest, ResetFlushesTheBufferButNotTheScript) {
  mConsole.PushKeys("ab");
  ASSERT_EQ(mEvents.Services()->CheckEvent(mIn->WaitForKey), EFI_SUCCESS);  // 'a' reached the buffer
  EXPECT_EQ(mConsole.BufferedKeys(), 1u);
  ASSERT_EQ(mInEx->Reset(mInEx, FALSE), EFI_SUCCESS);
  EXPECT_EQ(Read().UnicodeChar, u'b');
  mConsole.PushKeys("cd");
  mConsole.DeliverAllKeys();
  ASSERT_EQ(mIn->Reset(mIn, TRUE), EFI_SUCCESS);
  EFI_INPUT_KEY Key;
  EXPECT_EQ(mIn->ReadKeyStroke(mIn, &Key), EFI_NOT_READY);
}

// Key notifications record what they were called with.
std::vector<EFI_KEY_DATA> gNotified;
EFIAPI EFI_STATUS RecordKey(EFI_KEY_DATA *Key) {
  gNotified.push_back(*Key);
  return EFI_SUCCESS;
}
EFIAPI EFI_STATUS RecordKeyAgain(EFI_KEY_DATA *Key) { return RecordKey(Key); }

class KeyNotifyTest : public TextInputTest {
 protected:
  void SetUp() override {
    TextInputTest::SetUp();
    gNotified.clear();
  }
  VOID *Register(EFI_KEY_DATA Key, EFI_KEY_NOTIFY_FUNCTION Function = RecordKey) {
    VOID *Handle = nullptr;
    EXPECT_EQ(mInEx->RegisterKeyNotify(mInEx, &Key, Function, &Handle), EFI_SUCCESS);
    return Handle;
  }
};

TEST_F(KeyNotifyTest, RunsWhenTheKeyArrivesAndTheKeyStaysReadable) {
  Register(EFI_KEY_DATA{{SCAN_F10, 0}, {0, 0}});
  mConsole.PushKeys("{F9}{F10}");
  EXPECT_TRUE(gNotified.empty());  // nothing typed until the firmware looks
  mConsole.DeliverAllKeys();
  ASSERT_EQ(gNotified.size(), 1u);
  EXPECT_EQ(gNotified[0].Key.ScanCode, SCAN_F10);
  EXPECT_EQ(Read().ScanCode, SCAN_F9);
  EXPECT_EQ(Read().ScanCode, SCAN_F10);
}

TEST_F(KeyNotifyTest, NonZeroShiftStateMustMatch) {
  Register(EFI_KEY_DATA{{0, u'c'}, {EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED, 0}});
  mConsole.PushKeys("c{Ctrl+c}{Alt+c}");
  mConsole.DeliverAllKeys();
  ASSERT_EQ(gNotified.size(), 1u);
  EXPECT_EQ(gNotified[0].KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED);
}

TEST_F(KeyNotifyTest, PollingDeliversOneKeyAtATime) {
  Register(EFI_KEY_DATA{{0, u'z'}, {0, 0}});
  mConsole.PushKeys("az");
  ASSERT_EQ(mEvents.Services()->CheckEvent(mInEx->WaitForKeyEx), EFI_SUCCESS);
  EXPECT_TRUE(gNotified.empty());
  EXPECT_EQ(ReadEx().Key.UnicodeChar, u'a');
  EXPECT_EQ(gNotified.size(), 0u);
  EXPECT_EQ(ReadEx().Key.UnicodeChar, u'z');
  EXPECT_EQ(gNotified.size(), 1u);
}

TEST_F(KeyNotifyTest, RegistrationHandlesAndUnregistration) {
  EFI_KEY_DATA Enter{{0, CHAR_CARRIAGE_RETURN}, {0, 0}};
  VOID *First = Register(Enter);
  EXPECT_EQ(Register(Enter), First);                    // same key and function: same registration
  VOID *Second = Register(Enter, RecordKeyAgain);       // another function: another registration
  EXPECT_NE(Second, First);
  mConsole.PushKeys("{Enter}");
  mConsole.DeliverAllKeys();
  EXPECT_EQ(gNotified.size(), 2u);

  ASSERT_EQ(mInEx->UnregisterKeyNotify(mInEx, First), EFI_SUCCESS);
  EXPECT_EQ(mInEx->UnregisterKeyNotify(mInEx, First), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mInEx->UnregisterKeyNotify(mInEx, nullptr), EFI_INVALID_PARAMETER);
  mConsole.PushKeys("{Enter}");
  mConsole.DeliverAllKeys();
  EXPECT_EQ(gNotified.size(), 3u);

  VOID *Handle = nullptr;
  EXPECT_EQ(mInEx->RegisterKeyNotify(mInEx, nullptr, RecordKey, &Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mInEx->RegisterKeyNotify(mInEx, &Enter, nullptr, &Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mInEx->RegisterKeyNotify(mInEx, &Enter, RecordKey, nullptr), EFI_INVALID_PARAMETER);
}

// A notification may unregister itself while keys are being delivered.
VOID *gSelfHandle = nullptr;
EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *gSelfProtocol = nullptr;
EFIAPI EFI_STATUS UnregisterSelf(EFI_KEY_DATA *Key) {
  gNotified.push_back(*Key);
  return gSelfProtocol->UnregisterKeyNotify(gSelfProtocol, gSelfHandle);
}

TEST_F(KeyNotifyTest, NotificationMayUnregisterItself) {
  gSelfProtocol = mInEx;
  gSelfHandle = Register(EFI_KEY_DATA{{0, u'q'}, {0, 0}}, UnregisterSelf);
  mConsole.PushKeys("qq");
  mConsole.DeliverAllKeys();
  EXPECT_EQ(gNotified.size(), 1u);
}

}  // namespace
}  // namespace host::test
