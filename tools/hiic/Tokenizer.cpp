#include "Tokenizer.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace hiic {
namespace {

constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxExpansionDepth = 32;

std::string ReadFile(const std::string &Path, const SourceLocation &From) {
  std::ifstream Stream(Path, std::ios::binary);
  if (!Stream) {
    throw CompileError(From, "cannot open '" + Path + "'");
  }
  std::ostringstream Text;
  Text << Stream.rdbuf();
  return Text.str();
}

std::string DirectoryOf(const std::string &Path) {
  auto Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

// Replaces comments by blanks (keeping newlines, so line numbers stay right) and joins continued lines,
// returning the logical lines with the number of the physical line each starts on.
std::vector<std::pair<int, std::string>> LogicalLines(const std::string &Text, const std::string &File) {
  std::string Clean;
  Clean.reserve(Text.size());
  int Line = 1;
  for (size_t I = 0; I < Text.size(); I++) {
    char C = Text[I];
    if (C == '"') {
      // Copy a string literal whole: comment markers inside it are text.
      Clean += C;
      for (I++; I < Text.size() && Text[I] != '"' && Text[I] != '\n'; I++) {
        Clean += Text[I];
        if (Text[I] == '\\' && I + 1 < Text.size() && Text[I + 1] != '\n') {
          Clean += Text[++I];
        }
      }
      if (I >= Text.size() || Text[I] == '\n') {
        throw CompileError({File, Line}, "unterminated string");
      }
      Clean += '"';
    } else if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '/') {
      while (I < Text.size() && Text[I] != '\n') {
        I++;
      }
      I--;
    } else if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '*') {
      int Start = Line;
      for (I += 2; I + 1 < Text.size() && !(Text[I] == '*' && Text[I + 1] == '/'); I++) {
        if (Text[I] == '\n') {
          Clean += '\n';
          Line++;
        }
      }
      if (I + 1 >= Text.size()) {
        throw CompileError({File, Start}, "unterminated comment");
      }
      I++;
      Clean += ' ';
    } else {
      if (C == '\n') {
        Line++;
      }
      Clean += C == '\r' ? ' ' : C;
    }
  }

  std::vector<std::pair<int, std::string>> Lines;
  std::string Current;
  int CurrentStart = 1;
  int Physical = 1;
  for (size_t I = 0; I <= Clean.size(); I++) {
    if (I == Clean.size() || Clean[I] == '\n') {
      if (!Current.empty() && Current.back() == '\\' && I < Clean.size()) {
        Current.pop_back();
        Current += ' ';
      } else {
        Lines.emplace_back(CurrentStart, Current);
        Current.clear();
        CurrentStart = Physical + 1;
      }
      Physical++;
    } else {
      Current += Clean[I];
    }
  }
  return Lines;
}

class Preprocessor {
 public:
  std::vector<Token> Run(const std::string &Text, const std::string &File, bool IsHeader, int Depth) {
    std::vector<Token> Out;
    for (auto &[LineNumber, Line] : LogicalLines(Text, File)) {
      SourceLocation Where{File, LineNumber};
      size_t First = Line.find_first_not_of(" \t");
      if (First != std::string::npos && Line[First] == '#') {
        Directive(Line.substr(First + 1), Where, Out, Depth);
        continue;
      }
      std::vector<Token> Raw = Lex(Line, Where, IsHeader);
      for (auto &T : Raw) {
        Expand(T, Out, 0);
      }
    }
    return Out;
  }

  std::map<std::string, std::vector<Token>> Macros;
  std::vector<std::string> Included;

 private:
  void Directive(const std::string &Body, const SourceLocation &Where, std::vector<Token> &Out, int Depth) {
    std::vector<Token> Words = Lex(Body, Where, true);
    if (Words.empty()) {
      return;
    }
    const std::string &Name = Words[0].Text;
    if (Name == "include") {
      if (Words.size() >= 2 && Words[1].Kind == TokenKind::String) {
        if (Depth >= kMaxIncludeDepth) {
          throw CompileError(Where, "#include nested too deeply");
        }
        std::string Path = DirectoryOf(Where.File) + Words[1].Text;
        Included.push_back(Path);
        std::vector<Token> Included = Run(ReadFile(Path, Where), Path, true, Depth + 1);
        Out.insert(Out.end(), Included.begin(), Included.end());
      }
      // <system> headers hold nothing a form needs.
      return;
    }
    if (Name == "define") {
      if (Words.size() < 2 || Words[1].Kind != TokenKind::Identifier) {
        throw CompileError(Where, "#define needs a name");
      }
      // Function-like macros are C code, not form constants.
      size_t NameEnd = Body.find(Words[1].Text) + Words[1].Text.size();
      if (NameEnd < Body.size() && Body[NameEnd] == '(') {
        return;
      }
      Macros[Words[1].Text] = std::vector<Token>(Words.begin() + 2, Words.end());
      return;
    }
    // #pragma, include guards and the like do not change a form.
  }

  void Expand(const Token &T, std::vector<Token> &Out, int Depth) {
    if (T.Kind == TokenKind::Identifier) {
      auto Macro = Macros.find(T.Text);
      if (Macro != Macros.end()) {
        if (Depth >= kMaxExpansionDepth) {
          throw CompileError(T.Where, "macro '" + T.Text + "' expands too deeply");
        }
        for (Token Inner : Macro->second) {
          Inner.Where = T.Where;
          Inner.FromHeader = T.FromHeader;
          Expand(Inner, Out, Depth + 1);
        }
        return;
      }
    }
    Out.push_back(T);
  }

  static std::vector<Token> Lex(const std::string &Line, const SourceLocation &Where, bool IsHeader) {
    std::vector<Token> Tokens;
    size_t I = 0;
    while (I < Line.size()) {
      char C = Line[I];
      Token T;
      T.Where = Where;
      T.FromHeader = IsHeader;
      if (std::isspace(static_cast<unsigned char>(C))) {
        I++;
        continue;
      }
      if (std::isalpha(static_cast<unsigned char>(C)) || C == '_') {
        size_t Start = I;
        while (I < Line.size() && (std::isalnum(static_cast<unsigned char>(Line[I])) || Line[I] == '_')) {
          I++;
        }
        // u"..." / L"..." string literals
        if (I < Line.size() && Line[I] == '"' && I - Start == 1 && (C == 'u' || C == 'L')) {
          continue;
        }
        T.Kind = TokenKind::Identifier;
        T.Text = Line.substr(Start, I - Start);
      } else if (std::isdigit(static_cast<unsigned char>(C))) {
        size_t Start = I;
        while (I < Line.size() && (std::isalnum(static_cast<unsigned char>(Line[I])))) {
          I++;
        }
        std::string Text = Line.substr(Start, I - Start);
        while (!Text.empty() && (Text.back() == 'u' || Text.back() == 'U' || Text.back() == 'l' ||
                                 Text.back() == 'L') && Text.rfind("0x", 0) != 0) {
          Text.pop_back();
        }
        size_t Used = 0;
        try {
          T.Value = std::stoull(Text, &Used, 0);
        } catch (const std::exception &) {
          throw CompileError(Where, "bad number '" + Text + "'");
        }
        if (Used != Text.size()) {
          throw CompileError(Where, "bad number '" + Text + "'");
        }
        T.Kind = TokenKind::Number;
        T.Text = Text;
      } else if (C == '"') {
        T.Kind = TokenKind::String;
        for (I++; I < Line.size() && Line[I] != '"'; I++) {
          if (Line[I] == '\\' && I + 1 < Line.size()) {
            char E = Line[++I];
            T.Text += E == 'n' ? '\n' : E == 'r' ? '\r' : E == 't' ? '\t' : E;
          } else {
            T.Text += Line[I];
          }
        }
        if (I >= Line.size()) {
          throw CompileError(Where, "unterminated string");
        }
        I++;
      } else {
        static const char *const kTwoCharPuncts[] = {"==", "!=", "<=", ">=", "&&", "||", "::"};
        T.Kind = TokenKind::Punct;
        T.Text = std::string(1, C);
        for (const char *P : kTwoCharPuncts) {
          if (Line.compare(I, 2, P) == 0) {
            T.Text = P;
          }
        }
        I += T.Text.size();
      }
      Tokens.push_back(T);
    }
    return Tokens;
  }
};

}  // namespace

namespace {

std::vector<Token> Tokenize(const std::string &Text, const std::string &Name, std::vector<std::string> *Included) {
  Preprocessor P;
  std::vector<Token> Tokens = P.Run(Text, Name, false, 0);
  Token End;
  End.Where = {Name, Tokens.empty() ? 1 : Tokens.back().Where.Line};
  Tokens.push_back(End);
  if (Included != nullptr) {
    *Included = P.Included;
  }
  return Tokens;
}

}  // namespace

std::vector<Token> TokenizeText(const std::string &Text, const std::string &Name) {
  return Tokenize(Text, Name, nullptr);
}

std::vector<Token> TokenizeFile(const std::string &Path, std::vector<std::string> *Included) {
  return Tokenize(ReadFile(Path, {Path, 0}), Path, Included);
}

}  // namespace hiic
