#include "KeyScript.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace board {
namespace {

constexpr size_t kMaxNameLength = 64;

// Characters of "type" that are not their own key name.
constexpr std::array<std::pair<char, const char *>, 7> kTypedKeys = {{
    {' ', "spc"}, {'.', "dot"}, {',', "comma"}, {'-', "minus"}, {'/', "slash"}, {'=', "equal"}, {';', "semicolon"}}};

bool IsBlank(char Character) { return Character == ' ' || Character == '\t' || Character == '\r' || Character == '\n'; }
bool IsAlphanumeric(char Character) {
  return (Character >= 'a' && Character <= 'z') || (Character >= 'A' && Character <= 'Z') ||
         (Character >= '0' && Character <= '9');
}

// A key name goes into a monitor command line: letters, digits, '-' and '_' only (e.g. "ctrl-alt-delete").
bool IsKeyName(const std::string &Name) {
  if (Name.empty() || Name.size() > kMaxNameLength) return false;
  for (char Character : Name) {
    if (!IsAlphanumeric(Character) && Character != '-' && Character != '_') return false;
  }
  return true;
}

// A screenshot name becomes a file name in the shots folder: no path separators, no leading dot.
bool IsShotName(const std::string &Name) {
  if (Name.empty() || Name.size() > kMaxNameLength || Name[0] == '.') return false;
  for (char Character : Name) {
    if (!IsAlphanumeric(Character) && Character != '-' && Character != '_' && Character != '.') return false;
  }
  return true;
}

std::optional<std::string> TypedKey(char Character) {
  if (Character >= 'A' && Character <= 'Z') Character = static_cast<char>(Character - 'A' + 'a');
  if (IsAlphanumeric(Character)) return std::string(1, Character);
  for (const auto &[Typed, Name] : kTypedKeys) {
    if (Typed == Character) return std::string(Name);
  }
  return std::nullopt;
}

std::optional<double> ParseSeconds(const std::string &Word) {
  double Value = 0;
  const char *End = Word.data() + Word.size();
  auto [Stop, Failure] = std::from_chars(Word.data(), End, Value);
  if (Failure != std::errc() || Stop != End || !std::isfinite(Value) || Value < 0 || Value > kMaxSeconds) {
    return std::nullopt;
  }
  return Value;
}

std::optional<size_t> ParseCount(const std::string &Word) {
  size_t Value = 0;
  const char *End = Word.data() + Word.size();
  auto [Stop, Failure] = std::from_chars(Word.data(), End, Value);
  if (Failure != std::errc() || Stop != End || Value < 1 || Value > kMaxKeyCount) return std::nullopt;
  return Value;
}

struct VerbShape {
  const char *Name;
  StepKind Kind;
  size_t MinArguments;
  size_t MaxArguments;
};

constexpr std::array<VerbShape, 7> kVerbs = {{
    {"wait-report", StepKind::WaitReport, 1, 2},
    {"wait-screen", StepKind::WaitScreen, 1, 2},
    {"wait-quiet", StepKind::WaitQuiet, 0, 2},
    {"sleep", StepKind::Sleep, 1, 1},
    {"key", StepKind::Key, 1, 2},
    {"type", StepKind::Type, 1, 1},
    {"screenshot", StepKind::Screenshot, 1, 1},
}};

// Fills Step from the verb's arguments; an empty result means the line is good.
std::string BuildStep(const VerbShape &Verb, const std::vector<std::string> &Arguments, Step &Result) {
  Result.Kind = Verb.Kind;
  Result.Timeout = kDefaultWaitTimeout;
  auto SecondsAt = [&](size_t Index, double &Into, const char *What) -> std::string {
    if (Index >= Arguments.size()) return "";
    std::optional<double> Value = ParseSeconds(Arguments[Index]);
    if (!Value) return std::string(What) + " \"" + Arguments[Index] + "\" is not a number of seconds from 0 to 3600";
    Into = *Value;
    return "";
  };
  switch (Verb.Kind) {
    case StepKind::WaitReport:
    case StepKind::WaitScreen:
      if (Arguments[0].empty()) return "the text to wait for is empty";
      Result.Text = Arguments[0];
      return SecondsAt(1, Result.Timeout, "timeout");
    case StepKind::WaitQuiet: {
      Result.Seconds = kDefaultQuietSeconds;
      std::string Error = SecondsAt(0, Result.Seconds, "quiet time");
      return Error.empty() ? SecondsAt(1, Result.Timeout, "timeout") : Error;
    }
    case StepKind::Sleep:
      return SecondsAt(0, Result.Seconds, "sleep");
    case StepKind::Key: {
      if (!IsKeyName(Arguments[0])) return "\"" + Arguments[0] + "\" is not a key name";
      size_t Count = 1;
      if (Arguments.size() > 1) {
        std::optional<size_t> Parsed = ParseCount(Arguments[1]);
        if (!Parsed) return "count \"" + Arguments[1] + "\" is not a number from 1 to 1000";
        Count = *Parsed;
      }
      Result.Text = Arguments[0];
      Result.Keys.assign(Count, Arguments[0]);
      return "";
    }
    case StepKind::Type:
      if (Arguments[0].size() > kMaxKeyCount) return "more than 1000 characters to type";
      for (char Character : Arguments[0]) {
        std::optional<std::string> Key = TypedKey(Character);
        if (!Key) return "cannot type the character '" + std::string(1, Character) + "'";
        Result.Keys.push_back(*Key);
      }
      Result.Text = Arguments[0];
      return "";
    case StepKind::Screenshot:
      if (!IsShotName(Arguments[0])) return "\"" + Arguments[0] + "\" is not a screenshot name (letters, digits, . - _)";
      Result.Text = Arguments[0];
      return "";
  }
  return "unhandled step";
}

std::string ParseLine(const std::vector<std::string> &Words, Step &Result) {
  for (const VerbShape &Verb : kVerbs) {
    if (Words[0] != Verb.Name) continue;
    std::vector<std::string> Arguments(Words.begin() + 1, Words.end());
    if (Arguments.size() < Verb.MinArguments || Arguments.size() > Verb.MaxArguments) {
      return std::string(Verb.Name) + " takes " + std::to_string(Verb.MinArguments) +
             (Verb.MaxArguments == Verb.MinArguments ? "" : " to " + std::to_string(Verb.MaxArguments)) +
             " arguments, not " + std::to_string(Arguments.size());
    }
    return BuildStep(Verb, Arguments, Result);
  }
  return "unknown step \"" + Words[0] + "\"";
}

std::string JoinWords(const std::vector<std::string> &Words) {
  std::string Joined;
  for (const std::string &Word : Words) Joined += (Joined.empty() ? "" : " ") + Word;
  return Joined;
}

}  // namespace

bool SplitWords(std::string_view Line, std::vector<std::string> &Words, std::string &Error) {
  Words.clear();
  std::string Word;
  bool InWord = false;
  size_t Index = 0;
  while (Index < Line.size()) {
    char Character = Line[Index++];
    if (IsBlank(Character)) {
      if (InWord) Words.push_back(std::move(Word));
      Word.clear();
      InWord = false;
    } else if (Character == '#' && !InWord) {
      break;
    } else if (Character == '\\') {
      if (Index == Line.size()) {
        Error = "backslash at the end of the line";
        return false;
      }
      Word.push_back(Line[Index++]);
      InWord = true;
    } else if (Character == '"' || Character == '\'') {
      InWord = true;
      for (;;) {
        if (Index == Line.size()) {
          Error = std::string("no closing ") + (Character == '"' ? "double" : "single") + " quote";
          return false;
        }
        char Inner = Line[Index++];
        if (Inner == Character) break;
        // Inside double quotes a backslash escapes only a quote or a backslash, as in a POSIX shell.
        if (Character == '"' && Inner == '\\' && Index < Line.size() && (Line[Index] == '"' || Line[Index] == '\\')) {
          Inner = Line[Index++];
        }
        Word.push_back(Inner);
      }
    } else {
      Word.push_back(Character);
      InWord = true;
    }
  }
  if (InWord) Words.push_back(std::move(Word));
  return true;
}

KeyScript ParseKeyScript(std::string_view Text) {
  KeyScript Script;
  if (Text.size() > kMaxScriptBytes) {
    Script.Errors.push_back("the key script is larger than " + std::to_string(kMaxScriptBytes) + " bytes");
    return Script;
  }
  size_t LineNumber = 0;
  while (!Text.empty()) {
    size_t End = Text.find('\n');
    std::string_view Line = Text.substr(0, End);
    Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    ++LineNumber;
    std::string Prefix = "line " + std::to_string(LineNumber) + ": ";
    if (Line.size() > kMaxLineLength) {
      Script.Errors.push_back(Prefix + "longer than " + std::to_string(kMaxLineLength) + " characters");
      continue;
    }
    std::vector<std::string> Words;
    std::string Error;
    if (!SplitWords(Line, Words, Error)) {
      Script.Errors.push_back(Prefix + Error);
      continue;
    }
    if (Words.empty()) continue;
    Step Parsed;
    Parsed.Line = LineNumber;
    Parsed.Source = JoinWords(Words);
    Error = ParseLine(Words, Parsed);
    if (!Error.empty()) {
      Script.Errors.push_back(Prefix + Error);
      continue;
    }
    Script.Steps.push_back(std::move(Parsed));
  }
  return Script;
}

}  // namespace board
