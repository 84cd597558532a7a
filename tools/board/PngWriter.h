// PNG files of screenshots: 8-bit RGB, no interlace, each row unfiltered, the pixels in one zlib stream.
#pragma once

#include <cstdint>
#include <vector>

#include "PpmImage.h"

namespace board {

// Empty when the image has no pixels or Pixels is not Width * Height * 3 bytes.
std::vector<uint8_t> EncodePng(const RgbImage &Image);

}  // namespace board
