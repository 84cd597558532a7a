// The key-script language: word splitting as a POSIX shell does it, every step's arguments and defaults, and
// bad lines reported with their numbers before anything runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyScript.h"

namespace {

using board::KeyScript;
using board::ParseKeyScript;
using board::SplitWords;
using board::Step;
using board::StepKind;

struct SplitCase {
  const char *Line;
  std::vector<std::string> Words;
};

const SplitCase kSplitCases[] = {
    {"key ret", {"key", "ret"}},
    {"  key\tdown   2  ", {"key", "down", "2"}},
    {"wait-report \"menu shown\" 120", {"wait-report", "menu shown", "120"}},
    {"wait-screen 'RTC Wake Up'", {"wait-screen", "RTC Wake Up"}},
    {"type \"say \\\"hi\\\" \\\\ \\n\"", {"type", "say \"hi\" \\ \\n"}},
    {"type a\\ b", {"type", "a b"}},
    {"type ''", {"type", ""}},
    {"wait-screen a\"b c\"d", {"wait-screen", "ab cd"}},
    {"key esc # leave the page", {"key", "esc"}},
    {"# only a comment", {}},
    {"wait-screen \"# not a comment\"", {"wait-screen", "# not a comment"}},
    {"wait-screen a#b", {"wait-screen", "a#b"}},
    {"", {}},
};

TEST(KeyScriptWords, SplitAsAShellDoes) {
  for (const SplitCase &Case : kSplitCases) {
    std::vector<std::string> Words;
    std::string Error;
    ASSERT_TRUE(SplitWords(Case.Line, Words, Error)) << Case.Line << ": " << Error;
    EXPECT_EQ(Words, Case.Words) << Case.Line;
  }
}

TEST(KeyScript, ReadsEveryStepWithItsArgumentsAndDefaults) {
  KeyScript Script = ParseKeyScript(
      "# tour\n"
      "wait-report \"menu shown\" 120\n"
      "wait-screen Setup\n"
      "wait-quiet\n"
      "wait-quiet 2 30\n"
      "\n"
      "sleep 0.5\n"
      "key down 3\n"
      "type \"Ab 1.\"\n"
      "screenshot 4b-rtc-wake-up\n");
  ASSERT_TRUE(Script.Errors.empty()) << Script.Errors[0];
  ASSERT_EQ(Script.Steps.size(), 8u);
  const std::vector<Step> &S = Script.Steps;

  EXPECT_EQ(S[0].Kind, StepKind::WaitReport);
  EXPECT_EQ(S[0].Line, 2u);
  EXPECT_EQ(S[0].Text, "menu shown");
  EXPECT_EQ(S[0].Timeout, 120);
  EXPECT_EQ(S[1].Kind, StepKind::WaitScreen);
  EXPECT_EQ(S[1].Timeout, board::kDefaultWaitTimeout);
  EXPECT_EQ(S[2].Kind, StepKind::WaitQuiet);
  EXPECT_EQ(S[2].Seconds, board::kDefaultQuietSeconds);
  EXPECT_EQ(S[2].Timeout, board::kDefaultWaitTimeout);
  EXPECT_EQ(S[3].Seconds, 2);
  EXPECT_EQ(S[3].Timeout, 30);
  EXPECT_EQ(S[4].Kind, StepKind::Sleep);
  EXPECT_EQ(S[4].Line, 7u);
  EXPECT_EQ(S[4].Seconds, 0.5);
  EXPECT_EQ(S[5].Kind, StepKind::Key);
  EXPECT_EQ(S[5].Keys, (std::vector<std::string>{"down", "down", "down"}));
  EXPECT_EQ(S[6].Kind, StepKind::Type);
  EXPECT_EQ(S[6].Keys, (std::vector<std::string>{"a", "b", "spc", "1", "dot"}));
  EXPECT_EQ(S[7].Kind, StepKind::Screenshot);
  EXPECT_EQ(S[7].Text, "4b-rtc-wake-up");
  EXPECT_EQ(S[7].Source, "screenshot 4b-rtc-wake-up");
}

struct ErrorCase {
  const char *Line;
  const char *Message;  // what the error must say after "line 2: "
};

const ErrorCase kErrorCases[] = {
    {"press ret", "unknown step \"press\""},
    {"wait-report \"menu shown", "no closing double quote"},
    {"wait-screen 'RTC", "no closing single quote"},
    {"key ret\\", "backslash at the end of the line"},
    {"key", "key takes 1 to 2 arguments, not 0"},
    {"key ret 2 3", "key takes 1 to 2 arguments, not 3"},
    {"sleep", "sleep takes 1 arguments, not 0"},
    {"screenshot a b", "screenshot takes 1 arguments, not 2"},
    {"wait-quiet 1 2 3", "wait-quiet takes 0 to 2 arguments, not 3"},
    {"key ret 0", "count \"0\" is not a number from 1 to 1000"},
    {"key ret 1001", "count \"1001\" is not a number from 1 to 1000"},
    {"key ret two", "count \"two\" is not a number from 1 to 1000"},
    {"key \"ret; quit\"", "\"ret; quit\" is not a key name"},
    {"sleep -1", "sleep \"-1\" is not a number of seconds from 0 to 3600"},
    {"sleep 1e9", "sleep \"1e9\" is not a number of seconds from 0 to 3600"},
    {"sleep nan", "sleep \"nan\" is not a number of seconds from 0 to 3600"},
    {"sleep 1s", "sleep \"1s\" is not a number of seconds from 0 to 3600"},
    {"wait-report done soon", "timeout \"soon\" is not a number of seconds from 0 to 3600"},
    {"wait-quiet x", "quiet time \"x\" is not a number of seconds from 0 to 3600"},
    {"wait-screen \"\"", "the text to wait for is empty"},
    {"type \"a!\"", "cannot type the character '!'"},
    {"screenshot ../escape", "\"../escape\" is not a screenshot name (letters, digits, . - _)"},
    {"screenshot .hidden", "\".hidden\" is not a screenshot name (letters, digits, . - _)"},
};

TEST(KeyScript, EachBadLineIsReportedWithItsNumber) {
  for (const ErrorCase &Case : kErrorCases) {
    KeyScript Script = ParseKeyScript(std::string("key ret\n") + Case.Line + "\nkey esc\n");
    ASSERT_EQ(Script.Errors.size(), 1u) << Case.Line;
    EXPECT_EQ(Script.Errors[0], std::string("line 2: ") + Case.Message);
    EXPECT_EQ(Script.Steps.size(), 2u) << Case.Line;  // the good lines around it are still read
  }
}

TEST(KeyScript, EveryBadLineIsReportedNotOnlyTheFirst) {
  KeyScript Script = ParseKeyScript("bogus\nkey ret\n\nsleep x\r\n" + std::string(5000, 'k') + "\n");
  ASSERT_EQ(Script.Errors.size(), 3u);
  EXPECT_EQ(Script.Errors[0], "line 1: unknown step \"bogus\"");
  EXPECT_EQ(Script.Errors[1], "line 4: sleep \"x\" is not a number of seconds from 0 to 3600");
  EXPECT_EQ(Script.Errors[2], "line 5: longer than 4096 characters");
}

TEST(KeyScript, CrLfLinesAndAMissingFinalNewlineAreRead) {
  KeyScript Script = ParseKeyScript("key ret\r\nkey esc");
  ASSERT_TRUE(Script.Errors.empty());
  ASSERT_EQ(Script.Steps.size(), 2u);
  EXPECT_EQ(Script.Steps[1].Keys, std::vector<std::string>{"esc"});
  EXPECT_EQ(Script.Steps[1].Line, 2u);
}

TEST(KeyScript, AnOversizedScriptIsRefusedWhole) {
  KeyScript Script = ParseKeyScript(std::string(board::kMaxScriptBytes + 1, '\n'));
  EXPECT_TRUE(Script.Steps.empty());
  ASSERT_EQ(Script.Errors.size(), 1u);
}

}  // namespace
