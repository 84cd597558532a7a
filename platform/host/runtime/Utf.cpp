// UTF-16 <-> UTF-8 for reading the screen and writing key scripts. Unpaired surrogates and malformed UTF-8
// become U+FFFD rather than failing: the text is for people and test assertions.
#include <host/TextScreen.h>

namespace host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string &Out, char32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

void AppendUtf16(std::u16string &Out, char32_t Code) {
  if (Code < 0x10000) {
    Out += static_cast<char16_t>(Code);
  } else {
    Code -= 0x10000;
    Out += static_cast<char16_t>(0xD800 | (Code >> 10));
    Out += static_cast<char16_t>(0xDC00 | (Code & 0x3FF));
  }
}

bool IsHighSurrogate(char32_t C) { return C >= 0xD800 && C < 0xDC00; }
bool IsLowSurrogate(char32_t C) { return C >= 0xDC00 && C < 0xE000; }

}  // namespace

std::string Utf16ToUtf8(std::u16string_view Text) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); I++) {
    char32_t Code = Text[I];
    if (IsHighSurrogate(Code) && I + 1 < Text.size() && IsLowSurrogate(Text[I + 1])) {
      Code = 0x10000 + ((Code - 0xD800) << 10) + (Text[++I] - 0xDC00);
    } else if (IsHighSurrogate(Code) || IsLowSurrogate(Code)) {
      Code = kReplacement;
    }
    AppendUtf8(Out, Code);
  }
  return Out;
}

std::u16string Utf8ToUtf16(std::string_view Text) {
  std::u16string Out;
  size_t I = 0;
  while (I < Text.size()) {
    unsigned char Lead = static_cast<unsigned char>(Text[I]);
    size_t Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 0;
    if (Length == 0 || I + Length > Text.size()) {
      AppendUtf16(Out, kReplacement);
      I++;
      continue;
    }
    char32_t Code = Length == 1 ? Lead : Lead & (0x7F >> Length);
    bool Valid = true;
    for (size_t K = 1; K < Length; K++) {
      unsigned char Next = static_cast<unsigned char>(Text[I + K]);
      Valid = Valid && (Next & 0xC0) == 0x80;
      Code = (Code << 6) | (Next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};  // shorter forms are not UTF-8
    if (!Valid || Code < kSmallest[Length] || Code > 0x10FFFF || IsHighSurrogate(Code) || IsLowSurrogate(Code)) {
      AppendUtf16(Out, kReplacement);
      I++;
      continue;
    }
    AppendUtf16(Out, Code);
    I += Length;
  }
  return Out;
}

}  // namespace host
