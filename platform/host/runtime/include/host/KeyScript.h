// The key script notation tests use to type at the host model's keyboard.
//
// Plain characters stand for themselves. Braces name a key: {Enter} {Esc} {Tab} {Backspace} {Space} {Up} {Down}
// {Left} {Right} {Home} {End} {Insert} {Delete} {PageUp} {PageDown} {F1}..{F24}; a name may carry modifiers,
// e.g. {Shift+Tab} {Ctrl+C} {Alt+F4} {Ctrl+Alt+Delete}; {{ is a literal '{'. Every key reports a valid shift
// state (EFI_SHIFT_STATE_VALID plus the modifiers written; typing 'A' does not imply Shift).
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Protocol/SimpleTextInEx.h>

#include <string_view>
#include <vector>

namespace host {

// Throws std::invalid_argument naming the offending part for a malformed script.
std::vector<EFI_KEY_DATA> ParseKeyScript(std::string_view Script);

EFI_KEY_DATA CharKey(CHAR16 Char, UINT32 Modifiers = 0);
EFI_KEY_DATA ScanKey(UINT16 ScanCode, UINT32 Modifiers = 0);

}  // namespace host
