#include "PngWriter.h"

#include <array>
#include <span>
#include <string_view>

#include "Checksums.h"
#include "Deflate.h"

namespace board {
namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kBitDepth = 8;
constexpr uint8_t kColourTypeRgb = 2;
constexpr uint8_t kFilterNone = 0;

void PutBigEndian32(std::vector<uint8_t> &Out, uint32_t Value) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(static_cast<uint8_t>(Value >> Shift));
}

// Length, type, body, then the CRC-32 of type and body.
void PutChunk(std::vector<uint8_t> &Out, std::string_view Type, std::span<const uint8_t> Body) {
  PutBigEndian32(Out, static_cast<uint32_t>(Body.size()));
  size_t TypeStart = Out.size();
  Out.insert(Out.end(), Type.begin(), Type.end());
  Out.insert(Out.end(), Body.begin(), Body.end());
  PutBigEndian32(Out, Crc32(std::span(Out).subspan(TypeStart)));
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage &Image) {
  size_t Stride = size_t{Image.Width} * 3;
  if (Image.Width == 0 || Image.Height == 0 || Image.Pixels.size() != Stride * Image.Height) return {};
  std::vector<uint8_t> Header;
  PutBigEndian32(Header, Image.Width);
  PutBigEndian32(Header, Image.Height);
  Header.insert(Header.end(), {kBitDepth, kColourTypeRgb, 0, 0, 0});  // deflate, adaptive filters, no interlace

  std::vector<uint8_t> Rows;
  Rows.reserve((Stride + 1) * Image.Height);
  for (size_t Row = 0; Row < Image.Height; ++Row) {
    Rows.push_back(kFilterNone);
    Rows.insert(Rows.end(), Image.Pixels.begin() + static_cast<std::ptrdiff_t>(Row * Stride),
                Image.Pixels.begin() + static_cast<std::ptrdiff_t>((Row + 1) * Stride));
  }

  std::vector<uint8_t> Png(kSignature.begin(), kSignature.end());
  PutChunk(Png, "IHDR", Header);
  PutChunk(Png, "IDAT", ZlibCompress(Rows));
  PutChunk(Png, "IEND", {});
  return Png;
}

}  // namespace board
