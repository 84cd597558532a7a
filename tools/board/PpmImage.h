// The binary PPM (P6) images QEMU's monitor writes for "screendump".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace board {

struct RgbImage {
  uint32_t Width = 0;
  uint32_t Height = 0;
  std::vector<uint8_t> Pixels;  // Width * Height * 3 bytes, rows top to bottom, R G B
};

// Far past any display QEMU's VGA offers; bounds the pixel buffer a header can ask for.
inline constexpr uint32_t kMaxImageSide = 8192;
inline constexpr size_t kMaxPpmBytes = size_t{kMaxImageSide} * kMaxImageSide * 3 + 64;

// Reads an 8-bit P6 image: "P6", width, height and maximum value 255 separated by whitespace (and '#' comments),
// one whitespace byte, then exactly the pixels (extra bytes after them are ignored). nullopt and Error for any
// other format, a header field out of range, or pixels cut short.
std::optional<RgbImage> ParsePpm(std::span<const uint8_t> File, std::string &Error);

}  // namespace board
