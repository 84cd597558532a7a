#include "ScenarioParser.h"

namespace {

BOOLEAN IsBlank(CHAR8 Character) { return Character == ' ' || Character == '\t'; }

INTN HexValue(CHAR8 Character) {
  if (Character >= '0' && Character <= '9') return Character - '0';
  if (Character >= 'a' && Character <= 'f') return Character - 'a' + 10;
  if (Character >= 'A' && Character <= 'F') return Character - 'A' + 10;
  return -1;
}

// Reads Digits hex digits at Text into Value.
BOOLEAN ReadHexField(const CHAR8 *Text, UINTN Digits, UINT64 *Value) {
  UINT64 Result = 0;
  for (UINTN Index = 0; Index < Digits; Index++) {
    INTN Digit = HexValue(Text[Index]);
    if (Digit < 0) return FALSE;
    Result = (Result << 4) | static_cast<UINT64>(Digit);
  }
  *Value = Result;
  return TRUE;
}

}  // namespace

BOOLEAN ScenarioReader::Next(ScenarioLine &Line) {
  while (mOffset < mSize) {
    UINTN Start = mOffset;
    UINTN End = Start;
    while (End < mSize && mText[End] != '\n') End++;
    mOffset = End < mSize ? End + 1 : End;
    mLineNumber++;
    if (End > Start && mText[End - 1] == '\r') End--;

    Line.Number = mLineNumber;
    Line.WordCount = 0;
    Line.Problem = nullptr;
    if (End - Start > kScenarioMaxLine) {
      Line.Problem = "line too long";
      return TRUE;
    }
    SplitWords(Start, End, Line);
    if (Line.WordCount > 0 || Line.Problem != nullptr) return TRUE;
  }
  return FALSE;
}

VOID ScenarioReader::SplitWords(UINTN Start, UINTN End, ScenarioLine &Line) const {
  UINTN Position = Start;
  while (Position < End) {
    CHAR8 Character = mText[Position];
    if (IsBlank(Character)) {
      Position++;
      continue;
    }
    if (Character == '#') return;
    if (Line.WordCount == kScenarioMaxWords) {
      Line.Problem = "too many words";
      return;
    }
    UINTN WordStart = Position;
    UINTN WordEnd;
    if (Character == '"') {
      WordStart = ++Position;
      while (Position < End && mText[Position] != '"') Position++;
      if (Position == End) {
        Line.Problem = "unterminated quote";
        return;
      }
      WordEnd = Position++;
    } else {
      while (Position < End && !IsBlank(mText[Position])) Position++;
      WordEnd = Position;
    }
    for (UINTN Index = WordStart; Index < WordEnd; Index++) {
      if (static_cast<UINT8>(mText[Index]) < 0x20 || static_cast<UINT8>(mText[Index]) >= 0x7F) {
        Line.Problem = "control or non-ASCII character";
        return;
      }
    }
    Line.Words[Line.WordCount++] = ScenarioWord{mText + WordStart, WordEnd - WordStart};
  }
}

BOOLEAN WordIs(const ScenarioWord &Word, const CHAR8 *Literal) {
  UINTN Index = 0;
  for (; Index < Word.Length; Index++) {
    if (Literal[Index] == 0 || Literal[Index] != Word.Text[Index]) return FALSE;
  }
  return Literal[Index] == 0;
}

BOOLEAN ParseUnsigned(const ScenarioWord &Word, UINT64 *Value) {
  if (Word.Length == 0) return FALSE;
  UINT64 Result = 0;
  if (Word.Length > 2 && Word.Text[0] == '0' && (Word.Text[1] == 'x' || Word.Text[1] == 'X')) {
    if (Word.Length - 2 > 16) return FALSE;
    if (!ReadHexField(Word.Text + 2, Word.Length - 2, &Result)) return FALSE;
    *Value = Result;
    return TRUE;
  }
  for (UINTN Index = 0; Index < Word.Length; Index++) {
    CHAR8 Character = Word.Text[Index];
    if (Character < '0' || Character > '9') return FALSE;
    UINT64 Digit = static_cast<UINT64>(Character - '0');
    if (Result > (MAX_UINT64 - Digit) / 10) return FALSE;
    Result = Result * 10 + Digit;
  }
  *Value = Result;
  return TRUE;
}

BOOLEAN ParseGuid(const ScenarioWord &Word, EFI_GUID *Guid) {
  const CHAR8 *Text = Word.Text;
  UINTN Length = Word.Length;
  if (Length == 38 && Text[0] == '{' && Text[37] == '}') {
    Text++;
    Length -= 2;
  }
  if (Length != 36 || Text[8] != '-' || Text[13] != '-' || Text[18] != '-' || Text[23] != '-') return FALSE;
  UINT64 Field;
  if (!ReadHexField(Text, 8, &Field)) return FALSE;
  Guid->Data1 = static_cast<UINT32>(Field);
  if (!ReadHexField(Text + 9, 4, &Field)) return FALSE;
  Guid->Data2 = static_cast<UINT16>(Field);
  if (!ReadHexField(Text + 14, 4, &Field)) return FALSE;
  Guid->Data3 = static_cast<UINT16>(Field);
  constexpr UINTN kByteOffsets[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (UINTN Index = 0; Index < 8; Index++) {
    if (!ReadHexField(Text + kByteOffsets[Index], 2, &Field)) return FALSE;
    Guid->Data4[Index] = static_cast<UINT8>(Field);
  }
  return TRUE;
}

BOOLEAN ParseHexBytes(const ScenarioWord &Word, UINT8 *Buffer, UINTN Capacity, UINTN *Size) {
  if (Word.Length == 1 && Word.Text[0] == '-') {
    *Size = 0;
    return TRUE;
  }
  if (Word.Length == 0 || Word.Length % 2 != 0 || Word.Length / 2 > Capacity) return FALSE;
  for (UINTN Index = 0; Index < Word.Length / 2; Index++) {
    UINT64 Byte;
    if (!ReadHexField(Word.Text + 2 * Index, 2, &Byte)) return FALSE;
    Buffer[Index] = static_cast<UINT8>(Byte);
  }
  *Size = Word.Length / 2;
  return TRUE;
}

BOOLEAN WordToWide(const ScenarioWord &Word, CHAR16 *Buffer, UINTN CapacityChars) {
  if (Word.Length >= CapacityChars) return FALSE;
  for (UINTN Index = 0; Index < Word.Length; Index++) {
    Buffer[Index] = static_cast<CHAR16>(static_cast<UINT8>(Word.Text[Index]));
  }
  Buffer[Word.Length] = 0;
  return TRUE;
}
