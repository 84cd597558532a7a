#include "StringSource.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "ByteWriter.h"

namespace hiic {
namespace {

constexpr uint8_t kStringsPackageType = 0x04;
constexpr uint8_t kBlockStringUcs2 = 0x14;
constexpr uint8_t kBlockEnd = 0x00;
constexpr size_t kStringPackageFixedHeader = 46;  // EFI_HII_STRING_PACKAGE_HDR up to Language
constexpr size_t kMaxStrings = 0xFFFE;

// A cursor over one file's text that knows its line.
class Reader {
 public:
  Reader(const std::string &Text, const std::string &File) : mText(Text), mFile(File) {}

  SourceLocation Where() const { return {mFile, mLine}; }
  bool AtEnd() { SkipBlanks(); return mPos >= mText.size(); }

  void SkipBlanks() {
    while (mPos < mText.size()) {
      char C = mText[mPos];
      if (C == '\n') {
        mLine++;
        mPos++;
      } else if (std::isspace(static_cast<unsigned char>(C))) {
        mPos++;
      } else if (mText.compare(mPos, 2, "//") == 0) {
        while (mPos < mText.size() && mText[mPos] != '\n') {
          mPos++;
        }
      } else {
        break;
      }
    }
  }

  bool Peek(char C) { SkipBlanks(); return mPos < mText.size() && mText[mPos] == C; }

  std::string Word() {
    SkipBlanks();
    size_t Start = mPos;
    while (mPos < mText.size() && !std::isspace(static_cast<unsigned char>(mText[mPos])) && mText[mPos] != '"') {
      mPos++;
    }
    if (Start == mPos) {
      throw CompileError(Where(), "expected a word");
    }
    return mText.substr(Start, mPos - Start);
  }

  // One or more adjacent string literals, concatenated.
  std::string Literal() {
    if (!Peek('"')) {
      throw CompileError(Where(), "expected a string in double quotes");
    }
    std::string Out;
    while (Peek('"')) {
      for (mPos++;; mPos++) {
        if (mPos >= mText.size() || mText[mPos] == '\n') {
          throw CompileError(Where(), "unterminated string");
        }
        char C = mText[mPos];
        if (C == '"') {
          mPos++;
          break;
        }
        if (C == '\\') {
          if (++mPos >= mText.size()) {
            throw CompileError(Where(), "unterminated string");
          }
          char E = mText[mPos];
          switch (E) {
            case 'n': Out += '\n'; break;
            case 'r': Out += '\r'; break;
            case 't': Out += '\t'; break;
            case '"': Out += '"'; break;
            case '\\': Out += '\\'; break;
            default: throw CompileError(Where(), std::string("unknown escape \\") + E);
          }
        } else {
          Out += C;
        }
      }
    }
    return Out;
  }

 private:
  const std::string &mText;
  std::string mFile;
  size_t mPos = 0;
  int mLine = 1;
};

bool IsIdentifier(const std::string &Name) {
  if (Name.empty() || std::isdigit(static_cast<unsigned char>(Name[0]))) {
    return false;
  }
  for (char C : Name) {
    if (!std::isalnum(static_cast<unsigned char>(C)) && C != '_') {
      return false;
    }
  }
  return true;
}

}  // namespace

uint16_t StringTable::IdOf(const std::string &Name) const {
  for (size_t Index = 0; Index < Strings.size(); Index++) {
    if (Strings[Index].Name == Name) {
      return static_cast<uint16_t>(Index + 2);
    }
  }
  return 0;
}

std::u16string Utf8ToUcs2(const std::string &Text, const SourceLocation &Where) {
  std::u16string Out;
  for (size_t I = 0; I < Text.size();) {
    unsigned char C = static_cast<unsigned char>(Text[I]);
    uint32_t Code;
    size_t More;
    if (C < 0x80) {
      Code = C;
      More = 0;
    } else if ((C & 0xE0) == 0xC0) {
      Code = C & 0x1F;
      More = 1;
    } else if ((C & 0xF0) == 0xE0) {
      Code = C & 0x0F;
      More = 2;
    } else {
      throw CompileError(Where, "text must be UTF-8 within the basic multilingual plane (UCS-2)");
    }
    if (More > 0 && I + More >= Text.size()) {
      throw CompileError(Where, "truncated UTF-8 sequence");
    }
    for (size_t K = 1; K <= More; K++) {
      unsigned char Next = static_cast<unsigned char>(Text[I + K]);
      if ((Next & 0xC0) != 0x80) {
        throw CompileError(Where, "bad UTF-8 sequence");
      }
      Code = (Code << 6) | (Next & 0x3F);
    }
    if (Code == 0 || (Code >= 0xD800 && Code <= 0xDFFF)) {
      throw CompileError(Where, "text holds a character UCS-2 cannot carry");
    }
    Out += static_cast<char16_t>(Code);
    I += More + 1;
  }
  return Out;
}

StringTable ParseStringSource(const std::string &Text, const std::string &File) {
  StringTable Table;
  Reader In(Text, File);
  std::map<std::string, SourceLocation> Seen;
  while (!In.AtEnd()) {
    SourceLocation Where = In.Where();
    std::string Directive = In.Word();
    if (Directive == "#langdef") {
      if (!Table.Language.empty()) {
        throw CompileError(Where, "a string package carries one language; '" + Table.Language + "' is defined");
      }
      Table.Language = In.Word();
      Table.LanguageName = Utf8ToUcs2(In.Literal(), Where);
    } else if (Directive == "#string") {
      StringEntry Entry;
      Entry.Where = Where;
      Entry.Name = In.Word();
      if (!IsIdentifier(Entry.Name)) {
        throw CompileError(Where, "'" + Entry.Name + "' is not a string name");
      }
      if (Seen.count(Entry.Name) != 0) {
        throw CompileError(Where, "string '" + Entry.Name + "' defined twice (first at line " +
                                      std::to_string(Seen[Entry.Name].Line) + ")");
      }
      if (In.Word() != "#language") {
        throw CompileError(Where, "expected #language after the string name");
      }
      std::string Language = In.Word();
      if (Table.Language.empty()) {
        throw CompileError(Where, "#string before #langdef");
      }
      if (Language != Table.Language) {
        throw CompileError(Where, "language '" + Language + "' is not the package's language '" +
                                      Table.Language + "'");
      }
      Entry.Text = Utf8ToUcs2(In.Literal(), Where);
      Seen[Entry.Name] = Where;
      Table.Strings.push_back(std::move(Entry));
      if (Table.Strings.size() > kMaxStrings) {
        throw CompileError(Where, "too many strings");
      }
    } else {
      throw CompileError(Where, "unknown directive '" + Directive + "'");
    }
  }
  if (Table.Language.empty()) {
    throw CompileError({File, 1}, "no #langdef");
  }
  return Table;
}

StringTable ReadStringSource(const std::string &Path) {
  std::ifstream Stream(Path, std::ios::binary);
  if (!Stream) {
    throw CompileError({Path, 0}, "cannot open '" + Path + "'");
  }
  std::ostringstream Text;
  Text << Stream.rdbuf();
  return ParseStringSource(Text.str(), Path);
}

std::vector<uint8_t> BuildStringPackage(const StringTable &Table) {
  ByteWriter Out;
  size_t HeaderSize = kStringPackageFixedHeader + Table.Language.size() + 1;
  Out.U32(0);  // package header, patched below
  Out.U32(static_cast<uint32_t>(HeaderSize));  // HdrSize
  Out.U32(static_cast<uint32_t>(HeaderSize));  // StringInfoOffset
  Out.Zeros(16 * 2);                           // LanguageWindow
  Out.U16(1);                                  // LanguageName: string 1
  Out.Bytes(Table.Language.data(), Table.Language.size());
  Out.U8(0);
  auto AddString = [&Out](const std::u16string &Text) {
    Out.U8(kBlockStringUcs2);
    for (char16_t C : Text) {
      Out.U16(C);
    }
    Out.U16(0);
  };
  AddString(Table.LanguageName);
  for (const StringEntry &Entry : Table.Strings) {
    AddString(Entry.Text);
  }
  Out.U8(kBlockEnd);
  Out.PatchPackageHeader(0, kStringsPackageType);
  return Out.Take();
}

}  // namespace hiic
