// One input fed to every reader of outside data in the board tools: the screen model (serial log), the key
// script parser, and the PPM reader with the PNG encoder behind it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "KeyScript.h"
#include "PngWriter.h"
#include "PpmImage.h"
#include "TerminalScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::span<const uint8_t> Input(Data, Size);
  board::TerminalScreen Screen(5, 7);  // small, so wrapping and scrolling are reached often
  Screen.Feed(Input);
  (void)Screen.Text();
  (void)board::ScreenText(Input);
  (void)board::ParseKeyScript(std::string_view(reinterpret_cast<const char *>(Data), Size));
  std::string Error;
  if (auto Image = board::ParsePpm(Input, Error)) (void)board::EncodePng(*Image);
  return 0;
}
