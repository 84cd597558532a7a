#include "TerminalScreen.h"

#include <algorithm>

#include "Cp437.h"

namespace board {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr size_t kMaxParameterValue = 9999;  // far past any screen; keeps the arithmetic small

bool IsFinalByte(uint8_t Byte) { return Byte >= 0x40 && Byte <= 0x7E; }

// "12;5" -> {12, 5}; an empty or non-numeric field counts as 0, as terminals read it.
std::vector<size_t> ParseParameters(std::span<const uint8_t> Parameters) {
  std::vector<size_t> Numbers;
  if (Parameters.empty()) return Numbers;
  size_t Value = 0;
  bool Numeric = true;
  for (uint8_t Byte : Parameters) {
    if (Byte == ';') {
      Numbers.push_back(Numeric ? Value : 0);
      Value = 0;
      Numeric = true;
    } else if (Byte >= '0' && Byte <= '9') {
      Value = std::min(Value * 10 + (Byte - '0'), kMaxParameterValue);
    } else {
      Numeric = false;
    }
  }
  Numbers.push_back(Numeric ? Value : 0);
  return Numbers;
}

// A 1-based terminal coordinate (0 and absent mean 1) as a 0-based index inside [0, Limit).
size_t ClampPosition(const std::vector<size_t> &Numbers, size_t Index, size_t Limit) {
  size_t Position = Index < Numbers.size() ? Numbers[Index] : 1;
  return std::min(Position == 0 ? 0 : Position - 1, Limit - 1);
}

}  // namespace

TerminalScreen::TerminalScreen(size_t Rows, size_t Columns)
    : mRows(std::max<size_t>(Rows, 1)), mColumns(std::max<size_t>(Columns, 1)) {
  Clear();
}

void TerminalScreen::Clear() {
  mCells.assign(mRows, std::vector<char32_t>(mColumns, U' '));
  mRow = 0;
  mColumn = 0;
}

void TerminalScreen::Feed(std::span<const uint8_t> Data) {
  size_t Index = 0;
  while (Index < Data.size()) {
    uint8_t Byte = Data[Index];
    if (Byte == kEscape && Index + 1 < Data.size() && Data[Index + 1] == '[') {
      size_t End = Index + 2;
      size_t Limit = std::min(Data.size(), Index + 2 + kMaxSequenceLength);
      while (End < Limit && !IsFinalByte(Data[End])) ++End;
      if (End == Data.size()) return;  // cut off: the rest of it is not written yet
      if (End < Limit) {
        Control(Data.subspan(Index + 2, End - Index - 2), Data[End]);
        Index = End + 1;
        continue;
      }
      ++Index;  // no final byte within bounds: not a sequence, show what follows as text
      continue;
    }
    if (Byte == '\r') {
      mColumn = 0;
    } else if (Byte == '\n') {
      LineFeed();
    } else if (Byte == '\b') {
      mColumn = mColumn == 0 ? 0 : std::min(mColumn, mColumns) - 1;
    } else if (Byte >= 0x20 && Byte != 0x7F) {
      Put(Cp437ToUnicode(Byte));
    }
    ++Index;
  }
}

void TerminalScreen::Control(std::span<const uint8_t> Parameters, uint8_t Final) {
  if (!Parameters.empty() && Parameters[0] == '?') return;  // cursor visibility and other private modes
  std::vector<size_t> Numbers = ParseParameters(Parameters);
  if (Final == 'H' || Final == 'f') {
    mRow = ClampPosition(Numbers, 0, mRows);
    mColumn = ClampPosition(Numbers, 1, mColumns);
  } else if (Final == 'J' && !Numbers.empty() && Numbers[0] == 2) {
    Clear();
  } else if (Final == 'K') {
    std::fill(mCells[mRow].begin() + static_cast<std::ptrdiff_t>(std::min(mColumn, mColumns)), mCells[mRow].end(),
              U' ');
  }
  // Attributes (m) and everything else draw nothing.
}

void TerminalScreen::Put(char32_t Character) {
  if (mColumn >= mColumns) {
    mColumn = 0;
    LineFeed();
  }
  mCells[mRow][mColumn] = Character;
  ++mColumn;
}

void TerminalScreen::LineFeed() {
  if (mRow + 1 < mRows) {
    ++mRow;
    return;
  }
  mCells.erase(mCells.begin());
  mCells.emplace_back(mColumns, U' ');
}

std::string TerminalScreen::Text() const {
  std::vector<std::string> Lines;
  for (const std::vector<char32_t> &Row : mCells) {
    std::string Line;
    for (char32_t Character : Row) AppendUtf8(Line, Character);
    Line.erase(Line.find_last_not_of(' ') + 1);  // npos + 1 == 0 clears a blank line
    Lines.push_back(std::move(Line));
  }
  while (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
  std::string Result;
  for (const std::string &Line : Lines) Result += Line + "\n";
  return Result.empty() ? "\n" : Result;
}

std::string ScreenText(std::span<const uint8_t> SerialBytes) {
  TerminalScreen Screen;
  Screen.Feed(SerialBytes);
  return Screen.Text();
}

}  // namespace board
