// The character grid behind the host model's console output: what a user would see on the screen, kept apart
// from the protocol so that it can be reasoned about (and tested) as a terminal.
#pragma once
#include <uefi/Uefi.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct TextMode {
  UINTN Columns;
  UINTN Rows;
};

// Mode 0 is 80x25 and mode 1 is 80x50, as the UEFI specification numbers them; mode 2 is 100x31.
inline constexpr TextMode kTextModes[] = {{80, 25}, {80, 50}, {100, 31}};
inline constexpr UINT8 kDefaultTextAttribute = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);

struct ScreenPosition {
  UINTN Column;
  UINTN Row;
  bool operator==(const ScreenPosition &) const = default;
};

class TextScreen {
 public:
  TextScreen();

  UINTN Columns() const { return mColumns; }
  UINTN Rows() const { return mRows; }
  UINTN Mode() const { return mMode; }
  UINT8 Attribute() const { return mAttribute; }
  ScreenPosition Cursor() const { return mCursor; }
  bool CursorVisible() const { return mCursorVisible; }

  bool SetMode(UINTN Mode);  // false for a mode that does not exist; clears the screen
  void SetAttribute(UINT8 Attribute) { mAttribute = Attribute; }
  void Clear();  // blanks in the current attribute, cursor home
  bool SetCursor(UINTN Column, UINTN Row);  // false beyond the grid
  void SetCursorVisible(bool Visible) { mCursorVisible = Visible; }

  // Writes like a terminal: CR returns to column 0, LF moves down a row, backspace erases the cell before the
  // cursor (wrapping to the end of the row above), and a character written in the last column moves the cursor
  // to the next row; moving below the last row scrolls the grid up by one row.
  void Write(std::u16string_view Text);

  CHAR16 CharAt(UINTN Column, UINTN Row) const;
  UINT8 AttributeAt(UINTN Column, UINTN Row) const;
  std::u16string Row16(UINTN Row) const;  // full width
  std::string Row(UINTN Row) const;       // UTF-8, trailing blanks removed
  std::string Text() const;               // every row, '\n' after each, trailing blank rows removed
  std::optional<ScreenPosition> Find(std::string_view Utf8) const;
  const std::u16string &Transcript() const { return mTranscript; }  // everything written, scrolled away or not
  void ClearTranscript() { mTranscript.clear(); }

 private:
  struct Cell {
    CHAR16 Char;
    UINT8 Attribute;
  };
  Cell &At(UINTN Column, UINTN Row) { return mCells[Row * mColumns + Column]; }
  const Cell &At(UINTN Column, UINTN Row) const { return mCells[Row * mColumns + Column]; }
  void LineFeed();
  void Backspace();
  void Put(CHAR16 Char);

  UINTN mMode = 0;
  UINTN mColumns = 0;
  UINTN mRows = 0;
  UINT8 mAttribute = kDefaultTextAttribute;
  ScreenPosition mCursor{0, 0};
  bool mCursorVisible = true;
  std::vector<Cell> mCells;
  std::u16string mTranscript;
};

std::string Utf16ToUtf8(std::u16string_view Text);
std::u16string Utf8ToUtf16(std::string_view Text);

}  // namespace host
