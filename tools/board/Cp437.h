// Code page 437, the character set of a PC-ANSI terminal: OVMF's serial console sends its box-drawing
// characters and the few accented letters of its fonts as single bytes of this code page.
#pragma once

#include <cstdint>
#include <string>

namespace board {

// The Unicode character a PC-ANSI terminal draws for Byte (0x20-0xFF; control bytes map to themselves).
char32_t Cp437ToUnicode(uint8_t Byte);

// Appends Character to Text as UTF-8 (characters past U+10FFFF become U+FFFD).
void AppendUtf8(std::string &Text, char32_t Character);

}  // namespace board
