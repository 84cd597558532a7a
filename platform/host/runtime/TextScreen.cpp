// The console's character grid and its terminal behaviour.
#include <host/TextScreen.h>

namespace host {

TextScreen::TextScreen() { SetMode(0); }

bool TextScreen::SetMode(UINTN Mode) {
  if (Mode >= std::size(kTextModes)) return false;
  mMode = Mode;
  mColumns = kTextModes[Mode].Columns;
  mRows = kTextModes[Mode].Rows;
  mCells.assign(mColumns * mRows, Cell{u' ', mAttribute});
  Clear();
  return true;
}

void TextScreen::Clear() {
  for (Cell &C : mCells) C = Cell{u' ', mAttribute};
  mCursor = {0, 0};
}

bool TextScreen::SetCursor(UINTN Column, UINTN Row) {
  if (Column >= mColumns || Row >= mRows) return false;
  mCursor = {Column, Row};
  return true;
}

void TextScreen::Write(std::u16string_view Text) {
  mTranscript.append(Text);
  for (CHAR16 C : Text) {
    switch (C) {
      case CHAR_CARRIAGE_RETURN:
        mCursor.Column = 0;
        break;
      case CHAR_LINEFEED:
        LineFeed();
        break;
      case CHAR_BACKSPACE:
        Backspace();
        break;
      case CHAR_NULL:
        break;
      default:
        Put(C);
        break;
    }
  }
}

// Scrolling brings in a blank row in the current attribute, as a terminal clears with its current background.
void TextScreen::LineFeed() {
  if (mCursor.Row + 1 < mRows) {
    mCursor.Row++;
    return;
  }
  mCells.erase(mCells.begin(), mCells.begin() + static_cast<std::ptrdiff_t>(mColumns));
  mCells.insert(mCells.end(), mColumns, Cell{u' ', mAttribute});
}

void TextScreen::Backspace() {
  if (mCursor.Column > 0) {
    mCursor.Column--;
  } else if (mCursor.Row > 0) {
    mCursor.Row--;
    mCursor.Column = mColumns - 1;
  } else {
    return;
  }
  At(mCursor.Column, mCursor.Row) = Cell{u' ', mAttribute};
}

void TextScreen::Put(CHAR16 Char) {
  At(mCursor.Column, mCursor.Row) = Cell{Char, mAttribute};
  if (++mCursor.Column == mColumns) {
    mCursor.Column = 0;
    LineFeed();
  }
}

CHAR16 TextScreen::CharAt(UINTN Column, UINTN Row) const {
  return Column < mColumns && Row < mRows ? At(Column, Row).Char : 0;
}

UINT8 TextScreen::AttributeAt(UINTN Column, UINTN Row) const {
  return Column < mColumns && Row < mRows ? At(Column, Row).Attribute : 0;
}

std::u16string TextScreen::Row16(UINTN Row) const {
  std::u16string Text;
  if (Row >= mRows) return Text;
  for (UINTN Column = 0; Column < mColumns; Column++) Text += At(Column, Row).Char;
  return Text;
}

std::string TextScreen::Row(UINTN Row) const {
  std::u16string Text = Row16(Row);
  Text.erase(Text.find_last_not_of(u' ') + 1);
  return Utf16ToUtf8(Text);
}

std::string TextScreen::Text() const {
  std::string Text;
  for (UINTN Row = 0; Row < mRows; Row++) Text += this->Row(Row) + "\n";
  size_t End = Text.find_last_not_of('\n');
  Text.erase(End == std::string::npos ? 0 : End + 2);
  return Text;
}

std::optional<ScreenPosition> TextScreen::Find(std::string_view Utf8) const {
  std::u16string Needle = Utf8ToUtf16(Utf8);
  if (Needle.empty()) return std::nullopt;
  for (UINTN Row = 0; Row < mRows; Row++) {
    size_t Column = Row16(Row).find(Needle);
    if (Column != std::u16string::npos) return ScreenPosition{Column, Row};
  }
  return std::nullopt;
}

}  // namespace host

