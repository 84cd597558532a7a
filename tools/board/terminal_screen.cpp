// terminal-screen: prints the console text a terminal shows after the whole serial log (UTF-8).
//   terminal-screen SERIAL.LOG
#include <cstdio>
#include <string>

#include "BoundedFile.h"
#include "TerminalScreen.h"

int main(int Argc, char **Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: terminal-screen SERIAL.LOG\n");
    return 2;
  }
  std::string Error;
  auto Serial = board::ReadWholeFile(Argv[1], board::kMaxFileBytes, Error);
  if (!Serial) {
    std::fprintf(stderr, "terminal-screen: %s\n", Error.c_str());
    return 2;
  }
  std::string Text = board::ScreenText(*Serial);
  std::fwrite(Text.data(), 1, Text.size(), stdout);
  return 0;
}
