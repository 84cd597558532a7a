// The host model's console: ConOut as a character grid a test can read back, and ConIn / Simple Text Input Ex
// fed from a key script, with the UEFI protocols drivers use in front of them.
//
// Keyboard model: keys a test pushes wait in a script until the firmware polls the keyboard (ReadKeyStroke,
// ReadKeyStrokeEx or a check of WaitForKey/WaitForKeyEx). Each poll with nothing buffered takes the next scripted
// key into the keyboard buffer, which is when registered key notifications run, as on a keyboard whose driver
// polls it. Reset empties the buffer but not the script (keys the user has yet to type).
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Protocol/SimpleTextInEx.h>

#include <host/TextScreen.h>

#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace host {

class TextConsole {
 public:
  TextConsole();
  ~TextConsole();
  TextConsole(const TextConsole &) = delete;
  TextConsole &operator=(const TextConsole &) = delete;

  // Creates WaitForKey and WaitForKeyEx as EVT_NOTIFY_WAIT events through BootServices->CreateEvent; their
  // notification signals the event when a key is ready.
  EFI_STATUS Attach(EFI_BOOT_SERVICES *BootServices);

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut() { return &mOut.Protocol; }
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *ConIn() { return &mIn.Protocol; }
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *ConInEx() { return &mInEx.Protocol; }

  // The screen.
  TextScreen &Screen() { return mScreen; }
  const TextScreen &Screen() const { return mScreen; }
  std::string Row(UINTN Row) const { return mScreen.Row(Row); }
  std::u16string Row16(UINTN Row) const { return mScreen.Row16(Row); }
  std::string Text() const { return mScreen.Text(); }
  UINT8 AttributeAt(UINTN Column, UINTN Row) const { return mScreen.AttributeAt(Column, Row); }
  ScreenPosition Cursor() const { return mScreen.Cursor(); }
  std::string Transcript() const { return Utf16ToUtf8(mScreen.Transcript()); }

  // The keyboard.
  void PushKeys(std::string_view Script);  // key script notation, see KeyScript.h
  void PushKey(const EFI_KEY_DATA &Key);
  void PushChar(CHAR16 Char, UINT32 Modifiers = 0);
  void PushScan(UINT16 ScanCode, UINT32 Modifiers = 0);
  void DeliverAllKeys();  // the user types everything scripted before the firmware looks
  size_t ScriptedKeys() const { return mScript.size(); }
  size_t BufferedKeys() const { return mBuffer.size(); }
  EFI_KEY_TOGGLE_STATE ToggleState() const { return mToggleState; }

 private:
  struct OutInstance {
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Protocol;
    TextConsole *Owner;
  };
  struct InInstance {
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL Protocol;
    TextConsole *Owner;
  };
  struct InExInstance {
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL Protocol;
    TextConsole *Owner;
  };
  struct KeyNotify {
    EFI_KEY_DATA Key;
    EFI_KEY_NOTIFY_FUNCTION Function;
  };

  friend struct ConsoleThunks;
  void SyncMode();
  void Poll();
  void Deliver(EFI_KEY_DATA Key);
  bool TakeKey(EFI_KEY_DATA &Key);
  EFI_STATUS RegisterKeyNotify(const EFI_KEY_DATA &Key, EFI_KEY_NOTIFY_FUNCTION Function, VOID **Handle);
  EFI_STATUS UnregisterKeyNotify(VOID *Handle);

  EFI_SIMPLE_TEXT_OUTPUT_MODE mMode{};
  OutInstance mOut;
  InInstance mIn;
  InExInstance mInEx;
  TextScreen mScreen;
  EFI_BOOT_SERVICES *mBootServices = nullptr;
  std::deque<EFI_KEY_DATA> mScript;
  std::deque<EFI_KEY_DATA> mBuffer;
  EFI_KEY_TOGGLE_STATE mToggleState = EFI_TOGGLE_STATE_VALID;
  std::vector<std::unique_ptr<KeyNotify>> mNotifies;  // the record's address is the notify handle
};

}  // namespace host
