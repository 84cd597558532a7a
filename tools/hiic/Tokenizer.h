// The front end of the form compiler: a small C preprocessor subset (#include "file", object-like #define,
// comments, line continuations; other directives are ignored) and the tokens of what remains. Form sources
// include their driver's settings header this way, as VFR files include their NV data header.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace hiic {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
  TokenKind Kind = TokenKind::End;
  std::string Text;       // identifier, punctuation, or the string's bytes (UTF-8) without quotes
  unsigned long long Value = 0;  // numbers
  SourceLocation Where;
  bool FromHeader = false;  // came from an #included file
};

// Reads Path and everything it includes, expanding macros; the last token is End. Included receives the
// paths of the #included files (for the build's dependency file).
std::vector<Token> TokenizeFile(const std::string &Path, std::vector<std::string> *Included = nullptr);

// Tokenizes Text as if it were the file Name (for tests).
std::vector<Token> TokenizeText(const std::string &Text, const std::string &Name);

}  // namespace hiic
