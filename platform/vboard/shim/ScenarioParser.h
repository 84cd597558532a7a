// The scenario file: the text on the ESP that tells the shim what the platform does in this boot.
//
// One command per line: words separated by blanks or tabs; a word in double quotes may hold blanks (no escapes);
// '#' starts a comment where a word could start; CR LF or LF ends a line. The file is outside data, so every
// limit is checked: a line of more than kScenarioMaxLine characters, more than kScenarioMaxWords words, an
// unterminated quote or a control character makes that line come back with a Problem, never a longer read.
//
// The parser is plain freestanding code: the shim uses it on the target, the host unit test links it directly.
#pragma once
#include <uefi/UefiBaseType.h>

inline constexpr UINTN kScenarioMaxLine = 512;
inline constexpr UINTN kScenarioMaxWords = 10;

struct ScenarioWord {
  const CHAR8 *Text;  // points into the scenario text; not NUL-terminated
  UINTN Length;
};

struct ScenarioLine {
  UINTN Number;  // 1-based line number in the file
  UINTN WordCount;
  ScenarioWord Words[kScenarioMaxWords];
  const CHAR8 *Problem;  // nullptr for a well-formed line
};

class ScenarioReader {
 public:
  ScenarioReader(const CHAR8 *Text, UINTN Size) : mText(Text), mSize(Text == nullptr ? 0 : Size) {}

  // Fills Line with the next line that holds a command (blank and comment lines are skipped); FALSE at the end.
  BOOLEAN Next(ScenarioLine &Line);

 private:
  VOID SplitWords(UINTN Start, UINTN End, ScenarioLine &Line) const;

  const CHAR8 *mText;
  UINTN mSize;
  UINTN mOffset = 0;
  UINTN mLineNumber = 0;
};

// Word helpers. Each returns FALSE for a word that does not fit its form, leaving the output unspecified.
BOOLEAN WordIs(const ScenarioWord &Word, const CHAR8 *Literal);
// Decimal, or hexadecimal with a 0x prefix; FALSE on overflow of 64 bits.
BOOLEAN ParseUnsigned(const ScenarioWord &Word, UINT64 *Value);
// XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX, optionally in braces.
BOOLEAN ParseGuid(const ScenarioWord &Word, EFI_GUID *Guid);
// Pairs of hex digits ("00A1FF"); a single "-" is the empty byte string.
BOOLEAN ParseHexBytes(const ScenarioWord &Word, UINT8 *Buffer, UINTN Capacity, UINTN *Size);
// ASCII word to a NUL-terminated CHAR16 string; FALSE when it does not fit CapacityChars (including the NUL).
BOOLEAN WordToWide(const ScenarioWord &Word, CHAR16 *Buffer, UINTN CapacityChars);
