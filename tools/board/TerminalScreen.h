// A text screen rebuilt from the firmware's serial console output.
//
// OVMF mirrors its console on the serial port as a PC-ANSI terminal: text, CR/LF/BS, "ESC [ row ; col H" cursor
// moves, "ESC [ ... m" attributes, "ESC [ 2 J" clears and "ESC [ K" line erases; box-drawing characters arrive
// as code page 437 bytes. Feeding the bytes of serial.log through a TerminalScreen gives the characters a
// terminal would show at that moment, which tests and key scripts can search (the screenshots show the same
// screen as pixels). The model is small on purpose: good for "is this text on the screen", not exact at the
// right edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace board {

class TerminalScreen {
 public:
  // The largest text mode OVMF's terminal offers; smaller modes use the top-left part.
  static constexpr size_t kDefaultRows = 31;
  static constexpr size_t kDefaultColumns = 100;
  // A control sequence longer than this is not one OVMF sends: its ESC is dropped and the rest shown as text.
  static constexpr size_t kMaxSequenceLength = 32;

  explicit TerminalScreen(size_t Rows = kDefaultRows, size_t Columns = kDefaultColumns);

  // Draws Data. A control sequence cut off at the end of Data is dropped together with everything after it:
  // the serial log is read while the firmware writes it, so the rest arrives with the next read of the file.
  void Feed(std::span<const uint8_t> Data);

  // The screen as UTF-8 lines, trailing blanks and trailing empty lines removed, each line ended by '\n'.
  std::string Text() const;

 private:
  void Clear();
  void Control(std::span<const uint8_t> Parameters, uint8_t Final);
  void Put(char32_t Character);
  void LineFeed();

  size_t mRows;
  size_t mColumns;
  std::vector<std::vector<char32_t>> mCells;
  size_t mRow = 0;
  size_t mColumn = 0;  // may equal mColumns: the next character wraps first
};

// The screen a terminal shows after receiving all of SerialBytes.
std::string ScreenText(std::span<const uint8_t> SerialBytes);

}  // namespace board
