#include "PpmImage.h"

namespace board {
namespace {

constexpr size_t kMaxFieldDigits = 9;

bool IsSpace(uint8_t Byte) { return Byte == ' ' || Byte == '\t' || Byte == '\n' || Byte == '\r' || Byte == '\f' || Byte == '\v'; }

// Walks the header: the next whitespace-separated field, skipping comments that run to the end of a line.
class HeaderReader {
 public:
  explicit HeaderReader(std::span<const uint8_t> File) : mFile(File) {}

  std::optional<std::string> NextField() {
    while (mPosition < mFile.size() && (IsSpace(mFile[mPosition]) || mFile[mPosition] == '#')) {
      if (mFile[mPosition] == '#') {
        while (mPosition < mFile.size() && mFile[mPosition] != '\n') ++mPosition;
      } else {
        ++mPosition;
      }
    }
    std::string Field;
    while (mPosition < mFile.size() && !IsSpace(mFile[mPosition]) && Field.size() <= kMaxFieldDigits) {
      Field.push_back(static_cast<char>(mFile[mPosition++]));
    }
    if (Field.empty() || Field.size() > kMaxFieldDigits) return std::nullopt;
    return Field;
  }

  std::optional<uint32_t> NextNumber() {
    std::optional<std::string> Field = NextField();
    if (!Field) return std::nullopt;
    uint32_t Value = 0;
    for (char Digit : *Field) {
      if (Digit < '0' || Digit > '9') return std::nullopt;
      Value = Value * 10 + static_cast<uint32_t>(Digit - '0');  // at most 9 digits: no overflow
    }
    return Value;
  }

  // The single whitespace byte that ends the header.
  bool EndHeader() {
    if (mPosition >= mFile.size() || !IsSpace(mFile[mPosition])) return false;
    ++mPosition;
    return true;
  }

  size_t Position() const { return mPosition; }

 private:
  std::span<const uint8_t> mFile;
  size_t mPosition = 0;
};

}  // namespace

std::optional<RgbImage> ParsePpm(std::span<const uint8_t> File, std::string &Error) {
  HeaderReader Header(File);
  std::optional<std::string> Magic = Header.NextField();
  if (!Magic || *Magic != "P6") {
    Error = "not a binary PPM (P6) image";
    return std::nullopt;
  }
  std::optional<uint32_t> Width = Header.NextNumber();
  std::optional<uint32_t> Height = Header.NextNumber();
  std::optional<uint32_t> MaxValue = Header.NextNumber();
  if (!Width || !Height || !MaxValue || !Header.EndHeader()) {
    Error = "damaged PPM header";
    return std::nullopt;
  }
  if (*MaxValue != 255) {
    Error = "not an 8-bit PPM image (maximum value " + std::to_string(*MaxValue) + ")";
    return std::nullopt;
  }
  if (*Width == 0 || *Height == 0 || *Width > kMaxImageSide || *Height > kMaxImageSide) {
    Error = "PPM size " + std::to_string(*Width) + "x" + std::to_string(*Height) + " out of range";
    return std::nullopt;
  }
  size_t PixelBytes = size_t{*Width} * *Height * 3;
  if (File.size() - Header.Position() < PixelBytes) {
    Error = "PPM pixels cut short: " + std::to_string(File.size() - Header.Position()) + " of " +
            std::to_string(PixelBytes) + " bytes";
    return std::nullopt;
  }
  RgbImage Image{*Width, *Height, {}};
  auto Pixels = File.subspan(Header.Position(), PixelBytes);
  Image.Pixels.assign(Pixels.begin(), Pixels.end());
  return Image;
}

}  // namespace board
