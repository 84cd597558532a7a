// Parsing of the key script notation (KeyScript.h).
#include <host/KeyScript.h>
#include <host/TextScreen.h>

#include <stdexcept>
#include <string>

namespace host {
namespace {

struct NamedKey {
  std::string_view Name;
  UINT16 ScanCode;
  CHAR16 Char;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", SCAN_NULL, CHAR_CARRIAGE_RETURN},
    {"Tab", SCAN_NULL, CHAR_TAB},
    {"Backspace", SCAN_NULL, CHAR_BACKSPACE},
    {"Space", SCAN_NULL, u' '},
    {"Esc", SCAN_ESC, CHAR_NULL},
    {"Up", SCAN_UP, CHAR_NULL},
    {"Down", SCAN_DOWN, CHAR_NULL},
    {"Right", SCAN_RIGHT, CHAR_NULL},
    {"Left", SCAN_LEFT, CHAR_NULL},
    {"Home", SCAN_HOME, CHAR_NULL},
    {"End", SCAN_END, CHAR_NULL},
    {"Insert", SCAN_INSERT, CHAR_NULL},
    {"Delete", SCAN_DELETE, CHAR_NULL},
    {"PageUp", SCAN_PAGE_UP, CHAR_NULL},
    {"PageDown", SCAN_PAGE_DOWN, CHAR_NULL},
};

struct Modifier {
  std::string_view Prefix;
  UINT32 State;
};

constexpr Modifier kModifiers[] = {
    {"Shift+", EFI_LEFT_SHIFT_PRESSED},
    {"Ctrl+", EFI_LEFT_CONTROL_PRESSED},
    {"Alt+", EFI_LEFT_ALT_PRESSED},
};

// F1..F12 and F13..F24 are two separate runs of scan codes.
bool FunctionKey(std::string_view Name, UINT16 &ScanCode) {
  if (Name.size() < 2 || Name.size() > 3 || Name[0] != 'F') return false;
  unsigned Number = 0;
  for (char C : Name.substr(1)) {
    if (C < '0' || C > '9') return false;
    Number = Number * 10 + static_cast<unsigned>(C - '0');
  }
  if (Number >= 1 && Number <= 12) {
    ScanCode = static_cast<UINT16>(SCAN_F1 + Number - 1);
  } else if (Number >= 13 && Number <= 24) {
    ScanCode = static_cast<UINT16>(SCAN_F13 + Number - 13);
  } else {
    return false;
  }
  return true;
}

EFI_KEY_DATA NamedKeyData(std::string_view Body) {
  UINT32 Modifiers = 0;
  for (bool Matched = true; Matched;) {
    Matched = false;
    for (const Modifier &M : kModifiers) {
      if (Body.size() > M.Prefix.size() && Body.starts_with(M.Prefix)) {
        Modifiers |= M.State;
        Body.remove_prefix(M.Prefix.size());
        Matched = true;
      }
    }
  }
  for (const NamedKey &K : kNamedKeys) {
    if (K.Name == Body) return K.ScanCode != SCAN_NULL ? ScanKey(K.ScanCode, Modifiers) : CharKey(K.Char, Modifiers);
  }
  UINT16 ScanCode = SCAN_NULL;
  if (FunctionKey(Body, ScanCode)) return ScanKey(ScanCode, Modifiers);
  std::u16string Single = Utf8ToUtf16(Body);
  if (Single.size() == 1 && Modifiers != 0) return CharKey(Single[0], Modifiers);
  throw std::invalid_argument("unknown key {" + std::string(Body) + "} in key script");
}

}  // namespace

EFI_KEY_DATA CharKey(CHAR16 Char, UINT32 Modifiers) {
  return EFI_KEY_DATA{{SCAN_NULL, Char}, {EFI_SHIFT_STATE_VALID | Modifiers, EFI_TOGGLE_STATE_VALID}};
}

EFI_KEY_DATA ScanKey(UINT16 ScanCode, UINT32 Modifiers) {
  return EFI_KEY_DATA{{ScanCode, CHAR_NULL}, {EFI_SHIFT_STATE_VALID | Modifiers, EFI_TOGGLE_STATE_VALID}};
}

std::vector<EFI_KEY_DATA> ParseKeyScript(std::string_view Script) {
  std::vector<EFI_KEY_DATA> Keys;
  size_t I = 0;
  while (I < Script.size()) {
    if (Script.substr(I, 2) == "{{") {
      Keys.push_back(CharKey(u'{'));
      I += 2;
    } else if (Script[I] == '{') {
      size_t Close = Script.find('}', I);
      if (Close == std::string_view::npos) throw std::invalid_argument("unclosed { in key script");
      Keys.push_back(NamedKeyData(Script.substr(I + 1, Close - I - 1)));
      I = Close + 1;
    } else {
      size_t Next = Script.find('{', I);
      for (char16_t C : Utf8ToUtf16(Script.substr(I, Next == std::string_view::npos ? Next : Next - I))) {
        Keys.push_back(CharKey(C));
      }
      I = Next == std::string_view::npos ? Script.size() : Next;
    }
  }
  return Keys;
}

}  // namespace host
