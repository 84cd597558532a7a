// Key scripts: what a session does to a running board, one step per line.
//
//   wait-report TEXT [TIMEOUT]      until the shim's report (report.txt) holds TEXT
//   wait-screen TEXT [TIMEOUT]      until the console (rebuilt from serial.log) shows TEXT
//   wait-quiet [SECONDS] [TIMEOUT]  until the console has not changed for SECONDS (default 1.5)
//   sleep SECONDS
//   key NAME [COUNT]                QEMU key names: ret, esc, up, down, left, right, f10, y, n, 1, ...
//   type TEXT                       one key per character (letters, digits, space and . , - / = ;)
//   screenshot NAME                 NAME.png (the display) and NAME.txt (the console text)
//
// Words are split as a POSIX shell does: blanks separate them, "double" and 'single' quotes keep blanks, a
// backslash escapes the next character, '#' at the start of a word begins a comment. TIMEOUT defaults to 60 s.
// The whole script is checked before the board is touched, and every bad line is reported with its number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace board {

enum class StepKind { WaitReport, WaitScreen, WaitQuiet, Sleep, Key, Type, Screenshot };

struct Step {
  size_t Line = 0;
  StepKind Kind = StepKind::Sleep;
  std::string Text;             // wait-report/wait-screen text, key name, screenshot name
  std::vector<std::string> Keys;  // the QEMU key names to send, in order (key and type)
  double Seconds = 0;           // sleep length, or how long wait-quiet wants the console unchanged
  double Timeout = 0;           // for the waits
  std::string Source;           // the line's words, for the session log
};

struct KeyScript {
  std::vector<Step> Steps;
  std::vector<std::string> Errors;  // "line N: ..." in line order; the script must not run when any
};

inline constexpr double kDefaultWaitTimeout = 60.0;
inline constexpr double kDefaultQuietSeconds = 1.5;
inline constexpr double kMaxSeconds = 3600.0;
inline constexpr size_t kMaxScriptBytes = size_t{1} << 20;
inline constexpr size_t kMaxLineLength = 4096;
inline constexpr size_t kMaxKeyCount = 1000;

// Splits one line into words; false and Error for an unclosed quote or a backslash at the end of the line.
bool SplitWords(std::string_view Line, std::vector<std::string> &Words, std::string &Error);

KeyScript ParseKeyScript(std::string_view Text);

}  // namespace board
