// terminal-screen: prints the console text a terminal shows after the whole serial log (UTF-8).
//   terminal-screen SERIAL.LOG
#include <cstdio>
#include <filesystem>
#include <string>

#include "BoundedFile.h"
#include "TerminalScreen.h"

int main(int Argc, char **Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: terminal-screen SERIAL.LOG\n");
    return 2;
  }
  std::error_code Failure;
  if (!std::filesystem::is_regular_file(Argv[1], Failure)) {
    std::fprintf(stderr, "terminal-screen: cannot read %s\n", Argv[1]);
    return 2;
  }
  // A log past the size bound is read from its newest part: the screen is what the last output drew.
  std::string Text = board::ScreenText(board::ReadFileTail(Argv[1]));
  std::fwrite(Text.data(), 1, Text.size(), stdout);
  return 0;
}
