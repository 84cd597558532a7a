// The console protocols in front of the screen grid and the scripted keyboard.
#include <host/KeyScript.h>
#include <host/TextConsole.h>

namespace host {

// The EFIAPI entries of the three protocols. Each instance record starts with its protocol, so This leads back
// to the console that owns it.
struct ConsoleThunks {
  static TextConsole &Of(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This) {
    return *reinterpret_cast<TextConsole::OutInstance *>(This)->Owner;
  }
  static TextConsole &Of(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *This) {
    return *reinterpret_cast<TextConsole::InInstance *>(This)->Owner;
  }
  static TextConsole &Of(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This) {
    return *reinterpret_cast<TextConsole::InExInstance *>(This)->Owner;
  }

  // ---- Simple Text Output ----
  static EFIAPI EFI_STATUS Reset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, BOOLEAN) {
    TextConsole &Console = Of(This);
    Console.mScreen.SetAttribute(kDefaultTextAttribute);
    Console.mScreen.SetMode(0);
    Console.SyncMode();
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS OutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, CHAR16 *String) {
    if (String == nullptr) return EFI_INVALID_PARAMETER;
    TextConsole &Console = Of(This);
    Console.mScreen.Write(String);
    Console.SyncMode();
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS TestString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, CHAR16 *String) {
    return String == nullptr ? EFI_INVALID_PARAMETER : EFI_SUCCESS;  // every glyph can be shown
  }
  static EFIAPI EFI_STATUS QueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, UINTN ModeNumber, UINTN *Columns,
                                     UINTN *Rows) {
    if (ModeNumber >= std::size(kTextModes)) return EFI_UNSUPPORTED;
    if (Columns == nullptr || Rows == nullptr) return EFI_INVALID_PARAMETER;
    *Columns = kTextModes[ModeNumber].Columns;
    *Rows = kTextModes[ModeNumber].Rows;
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS SetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN ModeNumber) {
    TextConsole &Console = Of(This);
    if (!Console.mScreen.SetMode(ModeNumber)) return EFI_UNSUPPORTED;
    Console.SyncMode();
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS SetAttribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN Attribute) {
    if ((Attribute & ~UINTN(0x7F)) != 0) return EFI_UNSUPPORTED;  // bit 7 and above are not defined
    TextConsole &Console = Of(This);
    Console.mScreen.SetAttribute(static_cast<UINT8>(Attribute));
    Console.SyncMode();
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS ClearScreen(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This) {
    TextConsole &Console = Of(This);
    Console.mScreen.Clear();
    Console.SyncMode();
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS SetCursorPosition(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN Column, UINTN Row) {
    TextConsole &Console = Of(This);
    if (!Console.mScreen.SetCursor(Column, Row)) return EFI_UNSUPPORTED;
    Console.SyncMode();
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS EnableCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, BOOLEAN Visible) {
    TextConsole &Console = Of(This);
    Console.mScreen.SetCursorVisible(Visible != FALSE);
    Console.SyncMode();
    return EFI_SUCCESS;
  }

  // ---- Simple Text Input ----
  static EFIAPI EFI_STATUS InputReset(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *This, BOOLEAN) {
    Of(This).mBuffer.clear();
    return EFI_SUCCESS;
  }
  // The plain protocol has no shift state: Ctrl with a letter arrives as the control character, and keys that
  // carry neither a character nor a scan code are skipped.
  static EFIAPI EFI_STATUS ReadKeyStroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *This, EFI_INPUT_KEY *Key) {
    if (Key == nullptr) return EFI_INVALID_PARAMETER;
    EFI_KEY_DATA Data;
    do {
      if (!Of(This).TakeKey(Data)) return EFI_NOT_READY;
    } while (Data.Key.ScanCode == SCAN_NULL && Data.Key.UnicodeChar == CHAR_NULL);
    CHAR16 &Char = Data.Key.UnicodeChar;
    if ((Data.KeyState.KeyShiftState & (EFI_LEFT_CONTROL_PRESSED | EFI_RIGHT_CONTROL_PRESSED)) != 0) {
      if (Char >= u'a' && Char <= u'z') Char = static_cast<CHAR16>(Char - u'a' + 1);
      if (Char >= u'A' && Char <= u'Z') Char = static_cast<CHAR16>(Char - u'A' + 1);
    }
    *Key = Data.Key;
    return EFI_SUCCESS;
  }

  // ---- Simple Text Input Ex ----
  static EFIAPI EFI_STATUS InputResetEx(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, BOOLEAN) {
    Of(This).mBuffer.clear();
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS ReadKeyStrokeEx(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, EFI_KEY_DATA *KeyData) {
    if (KeyData == nullptr) return EFI_INVALID_PARAMETER;
    return Of(This).TakeKey(*KeyData) ? EFI_SUCCESS : EFI_NOT_READY;
  }
  static EFIAPI EFI_STATUS SetState(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, EFI_KEY_TOGGLE_STATE *State) {
    if (State == nullptr) return EFI_INVALID_PARAMETER;
    if ((*State & EFI_TOGGLE_STATE_VALID) == 0) return EFI_UNSUPPORTED;
    // Partial keystrokes (EFI_KEY_STATE_EXPOSED) are not reported by this keyboard.
    constexpr EFI_KEY_TOGGLE_STATE kKept =
        EFI_TOGGLE_STATE_VALID | EFI_SCROLL_LOCK_ACTIVE | EFI_NUM_LOCK_ACTIVE | EFI_CAPS_LOCK_ACTIVE;
    Of(This).mToggleState = *State & kKept;
    return EFI_SUCCESS;
  }
  static EFIAPI EFI_STATUS RegisterKeyNotify(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, EFI_KEY_DATA *KeyData,
                                             EFI_KEY_NOTIFY_FUNCTION Function, VOID **Handle) {
    if (KeyData == nullptr || Function == nullptr || Handle == nullptr) return EFI_INVALID_PARAMETER;
    return Of(This).RegisterKeyNotify(*KeyData, Function, Handle);
  }
  static EFIAPI EFI_STATUS UnregisterKeyNotify(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, VOID *Handle) {
    if (Handle == nullptr) return EFI_INVALID_PARAMETER;
    return Of(This).UnregisterKeyNotify(Handle);
  }

  // WaitForKey and WaitForKeyEx: checking the event polls the keyboard.
  static EFIAPI VOID WaitForKeyNotify(EFI_EVENT Event, VOID *Context) {
    TextConsole &Console = *static_cast<TextConsole *>(Context);
    Console.Poll();
    if (!Console.mBuffer.empty()) Console.mBootServices->SignalEvent(Event);
  }
};

namespace {

// A registration matches when the key is the same; a zero shift or toggle state in the registration means
// "any state", otherwise the state must be the same.
bool NotifyMatches(const EFI_KEY_DATA &Registered, const EFI_KEY_DATA &Typed) {
  if (Registered.Key.ScanCode != Typed.Key.ScanCode || Registered.Key.UnicodeChar != Typed.Key.UnicodeChar) {
    return false;
  }
  if (Registered.KeyState.KeyShiftState != 0 &&
      Registered.KeyState.KeyShiftState != Typed.KeyState.KeyShiftState) {
    return false;
  }
  return Registered.KeyState.KeyToggleState == 0 ||
         Registered.KeyState.KeyToggleState == Typed.KeyState.KeyToggleState;
}

bool SameRegistration(const EFI_KEY_DATA &A, const EFI_KEY_DATA &B) {
  return A.Key.ScanCode == B.Key.ScanCode && A.Key.UnicodeChar == B.Key.UnicodeChar &&
         A.KeyState.KeyShiftState == B.KeyState.KeyShiftState &&
         A.KeyState.KeyToggleState == B.KeyState.KeyToggleState;
}

}  // namespace

TextConsole::TextConsole()
    : mOut{{ConsoleThunks::Reset, ConsoleThunks::OutputString, ConsoleThunks::TestString, ConsoleThunks::QueryMode,
            ConsoleThunks::SetMode, ConsoleThunks::SetAttribute, ConsoleThunks::ClearScreen,
            ConsoleThunks::SetCursorPosition, ConsoleThunks::EnableCursor, &mMode},
           this},
      mIn{{ConsoleThunks::InputReset, ConsoleThunks::ReadKeyStroke, nullptr}, this},
      mInEx{{ConsoleThunks::InputResetEx, ConsoleThunks::ReadKeyStrokeEx, nullptr, ConsoleThunks::SetState,
             ConsoleThunks::RegisterKeyNotify, ConsoleThunks::UnregisterKeyNotify},
            this} {
  mMode.MaxMode = static_cast<INT32>(std::size(kTextModes));
  SyncMode();
}

TextConsole::~TextConsole() = default;

EFI_STATUS TextConsole::Attach(EFI_BOOT_SERVICES *BootServices) {
  if (BootServices == nullptr) return EFI_INVALID_PARAMETER;
  mBootServices = BootServices;
  EFI_STATUS Status = BootServices->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, ConsoleThunks::WaitForKeyNotify, this,
                                                &mIn.Protocol.WaitForKey);
  if (EFI_ERROR(Status)) return Status;
  return BootServices->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, ConsoleThunks::WaitForKeyNotify, this,
                                   &mInEx.Protocol.WaitForKeyEx);
}

void TextConsole::SyncMode() {
  mMode.Mode = static_cast<INT32>(mScreen.Mode());
  mMode.Attribute = mScreen.Attribute();
  mMode.CursorColumn = static_cast<INT32>(mScreen.Cursor().Column);
  mMode.CursorRow = static_cast<INT32>(mScreen.Cursor().Row);
  mMode.CursorVisible = mScreen.CursorVisible() ? TRUE : FALSE;
}

void TextConsole::PushKeys(std::string_view Script) {
  for (const EFI_KEY_DATA &Key : ParseKeyScript(Script)) PushKey(Key);
}

void TextConsole::PushKey(const EFI_KEY_DATA &Key) { mScript.push_back(Key); }
void TextConsole::PushChar(CHAR16 Char, UINT32 Modifiers) { PushKey(CharKey(Char, Modifiers)); }
void TextConsole::PushScan(UINT16 ScanCode, UINT32 Modifiers) { PushKey(ScanKey(ScanCode, Modifiers)); }

void TextConsole::DeliverAllKeys() {
  while (!mScript.empty()) {
    EFI_KEY_DATA Key = mScript.front();
    mScript.pop_front();
    Deliver(Key);
  }
}

void TextConsole::Poll() {
  if (!mBuffer.empty() || mScript.empty()) return;
  EFI_KEY_DATA Key = mScript.front();
  mScript.pop_front();
  Deliver(Key);
}

// A key reaches the buffer with the toggle state of the moment, then its notifications run. They are collected
// first because a notification may unregister itself.
void TextConsole::Deliver(EFI_KEY_DATA Key) {
  Key.KeyState.KeyToggleState = mToggleState;
  mBuffer.push_back(Key);
  std::vector<EFI_KEY_NOTIFY_FUNCTION> Functions;
  for (const auto &Notify : mNotifies) {
    if (NotifyMatches(Notify->Key, Key)) Functions.push_back(Notify->Function);
  }
  for (EFI_KEY_NOTIFY_FUNCTION Function : Functions) {
    EFI_KEY_DATA Copy = Key;
    Function(&Copy);
  }
}

bool TextConsole::TakeKey(EFI_KEY_DATA &Key) {
  Poll();
  if (mBuffer.empty()) return false;
  Key = mBuffer.front();
  mBuffer.pop_front();
  return true;
}

EFI_STATUS TextConsole::RegisterKeyNotify(const EFI_KEY_DATA &Key, EFI_KEY_NOTIFY_FUNCTION Function,
                                          VOID **Handle) {
  for (const auto &Notify : mNotifies) {
    if (Notify->Function == Function && SameRegistration(Notify->Key, Key)) {
      *Handle = Notify.get();  // registering the same pair again hands back the same handle
      return EFI_SUCCESS;
    }
  }
  mNotifies.push_back(std::make_unique<KeyNotify>(KeyNotify{Key, Function}));
  *Handle = mNotifies.back().get();
  return EFI_SUCCESS;
}

EFI_STATUS TextConsole::UnregisterKeyNotify(VOID *Handle) {
  for (auto It = mNotifies.begin(); It != mNotifies.end(); ++It) {
    if (It->get() == Handle) {
      mNotifies.erase(It);
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

}  // namespace host
