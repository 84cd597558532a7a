// board-session: drives a running virtual board through QEMU's monitor.
//   board-session --monitor SOCKET --work DIR --shots DIR --keys SCRIPT   run a key script (KeyScript.h)
//   board-session --monitor SOCKET --work DIR --shots DIR --screenshot NAME   take one screenshot and leave
// Exit status: 0 done, 1 a step failed (a failed-<line> screenshot is left) or the monitor could not be reached,
// 2 bad command line or key script.
#include <cstdio>
#include <map>
#include <string>

#include "BoardSession.h"
#include "BoundedFile.h"
#include "KeyScript.h"
#include "MonitorClient.h"

namespace {

constexpr double kMonitorTimeoutSeconds = 30;

void Log(const std::string &Text) {
  std::printf("board-session: %s\n", Text.c_str());
  std::fflush(stdout);
}

int Usage() {
  std::fprintf(stderr,
               "usage: board-session --monitor SOCKET --work DIR --shots DIR (--keys SCRIPT | --screenshot NAME)\n");
  return 2;
}

}  // namespace

int main(int Argc, char **Argv) {
  std::map<std::string, std::string> Options;
  for (int Index = 1; Index < Argc; ++Index) {
    std::string Name = Argv[Index];
    if (Name == "-h" || Name == "--help") return Usage(), 0;
    if (Name != "--monitor" && Name != "--work" && Name != "--shots" && Name != "--keys" && Name != "--screenshot") {
      std::fprintf(stderr, "board-session: unknown option %s\n", Name.c_str());
      return Usage();
    }
    if (Index + 1 == Argc) return Usage();
    Options[Name] = Argv[++Index];
  }
  if (!Options.count("--monitor") || !Options.count("--work") || !Options.count("--shots") ||
      Options.count("--keys") == Options.count("--screenshot")) {
    return Usage();
  }

  board::KeyScript Script;
  if (Options.count("--keys")) {
    std::string Error;
    auto Text = board::ReadWholeFile(Options["--keys"], board::kMaxScriptBytes, Error);
    if (!Text) {
      std::fprintf(stderr, "board-session: %s\n", Error.c_str());
      return 2;
    }
    Script = board::ParseKeyScript(std::string(Text->begin(), Text->end()));
    for (const std::string &Problem : Script.Errors) {
      std::fprintf(stderr, "board-session: %s: %s\n", Options["--keys"].c_str(), Problem.c_str());
    }
    if (!Script.Errors.empty()) return 2;
  }

  board::MonitorClient Monitor;
  std::string Error;
  if (!Monitor.Connect(Options["--monitor"], kMonitorTimeoutSeconds, Error)) {
    Log(Error);
    return 1;
  }
  board::BoardSession Session(Monitor, {.Work = Options["--work"], .Shots = Options["--shots"]}, Log);
  if (Options.count("--screenshot")) {
    if (Session.Screenshot(Options["--screenshot"], Error)) return 0;
    Log(Error);
    return 1;
  }
  return Session.Run(Script.Steps);
}
