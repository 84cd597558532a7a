// Screenshots as PNG: the checksums against their published check values, the DEFLATE stream decoded back by
// a small independent inflater (stored and fixed-code blocks, which is all the encoder may emit), the PNG
// structure with every chunk's CRC, and the PPM reader's refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Checksums.h"
#include "Deflate.h"
#include "PngWriter.h"
#include "PpmImage.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view Text) { return {Text.begin(), Text.end()}; }

// Reads a raw DEFLATE stream of stored and fixed-Huffman blocks; nullopt on anything else or a damaged stream.
class Inflater {
 public:
  explicit Inflater(const std::vector<uint8_t> &Input) : mInput(Input) {}

  std::optional<std::vector<uint8_t>> Run() {
    bool Final = false;
    while (!Final) {
      Final = Bits(1) == 1;
      uint32_t Type = Bits(2);
      if (Type == 0 ? !Stored() : Type == 1 ? !Fixed() : true) return std::nullopt;
      if (mOverrun) return std::nullopt;
    }
    return mOutput;
  }

 private:
  uint32_t Bits(unsigned Count) {
    uint32_t Value = 0;
    for (unsigned Bit = 0; Bit < Count; ++Bit, ++mBit) {
      if (mBit / 8 >= mInput.size()) {
        mOverrun = true;
        return 0;
      }
      Value |= static_cast<uint32_t>((mInput[mBit / 8] >> (mBit % 8)) & 1) << Bit;
    }
    return Value;
  }
  // Huffman codes arrive most significant bit first.
  uint32_t CodeBits(unsigned Count) {
    uint32_t Value = 0;
    for (unsigned Bit = 0; Bit < Count; ++Bit) Value = (Value << 1) | Bits(1);
    return Value;
  }
  bool Stored() {
    mBit = (mBit + 7) / 8 * 8;
    uint32_t Length = Bits(16), Complement = Bits(16);
    if ((Length ^ 0xFFFF) != Complement) return false;
    for (uint32_t Index = 0; Index < Length; ++Index) mOutput.push_back(static_cast<uint8_t>(Bits(8)));
    return true;
  }
  // The fixed literal/length code of RFC 1951 3.2.6, read by code length.
  int FixedSymbol() {
    uint32_t Code = CodeBits(7);
    if (Code <= 0x17) return static_cast<int>(256 + Code);
    Code = (Code << 1) | Bits(1);
    if (Code >= 0x30 && Code <= 0xBF) return static_cast<int>(Code - 0x30);
    if (Code >= 0xC0 && Code <= 0xC7) return static_cast<int>(280 + Code - 0xC0);
    Code = (Code << 1) | Bits(1);
    return static_cast<int>(144 + Code - 0x190);
  }
  bool Fixed() {
    static constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr uint16_t kDistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,
                                                 33,   49,   65,   97,   129,  193,   257,   385,   513,   769,
                                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    for (;;) {
      if (mOverrun) return false;
      int Symbol = FixedSymbol();
      if (Symbol < 256) {
        mOutput.push_back(static_cast<uint8_t>(Symbol));
        continue;
      }
      if (Symbol == 256) return true;
      unsigned LengthCode = static_cast<unsigned>(Symbol - 257);
      if (LengthCode >= 29) return false;
      unsigned LengthExtra = LengthCode < 8 || LengthCode == 28 ? 0 : (LengthCode - 4) / 4;
      size_t Length = kLengthBase[LengthCode] + Bits(LengthExtra);
      unsigned DistanceCode = CodeBits(5);
      if (DistanceCode >= 30) return false;
      unsigned DistanceExtra = DistanceCode < 4 ? 0 : (DistanceCode - 2) / 2;
      size_t Distance = kDistanceBase[DistanceCode] + Bits(DistanceExtra);
      if (Distance > mOutput.size()) return false;
      for (size_t Index = 0; Index < Length; ++Index) mOutput.push_back(mOutput[mOutput.size() - Distance]);
    }
  }

  const std::vector<uint8_t> &mInput;
  size_t mBit = 0;
  bool mOverrun = false;
  std::vector<uint8_t> mOutput;
};

uint32_t BigEndian32(const std::vector<uint8_t> &Data, size_t Offset) {
  return uint32_t{Data[Offset]} << 24 | uint32_t{Data[Offset + 1]} << 16 | uint32_t{Data[Offset + 2]} << 8 |
         Data[Offset + 3];
}

TEST(Checksums, MatchThePublishedCheckValues) {
  EXPECT_EQ(board::Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(board::Crc32({}), 0u);
  EXPECT_EQ(board::Adler32(Bytes("Wikipedia")), 0x11E60398u);
  EXPECT_EQ(board::Adler32({}), 1u);
}

TEST(Checksums, RunningAndWholeValuesAgree) {
  std::vector<uint8_t> Data(20000);  // longer than one Adler-32 block, so the modulus steps are crossed
  for (size_t Index = 0; Index < Data.size(); ++Index) Data[Index] = static_cast<uint8_t>(Index * 7 + 0xF0);
  std::span<const uint8_t> All(Data);
  EXPECT_EQ(board::Crc32(All.subspan(12345), board::Crc32(All.first(12345))), board::Crc32(All));
  EXPECT_EQ(board::Adler32(All.subspan(777), board::Adler32(All.first(777))), board::Adler32(All));
  std::vector<uint8_t> Ones(6000, 0xFF);  // the largest byte values overflow an unreduced sum first
  EXPECT_EQ(board::Adler32(Ones), 0xA49759EAu);  // zlib's adler32() over the same bytes
}

std::vector<uint8_t> ScreenLikeData() {
  std::vector<uint8_t> Data;
  for (int Row = 0; Row < 200; ++Row) {
    for (int Column = 0; Column < 300; ++Column) {
      bool Glyph = (Row / 16 % 3 == 1) && (Column / 8 % 5 == 2) && ((Row * 13 + Column * 7) % 5 < 2);
      Data.insert(Data.end(), Glyph ? std::initializer_list<uint8_t>{0xAA, 0xAA, 0xAA}
                                    : std::initializer_list<uint8_t>{0x00, 0x00, 0xA8});
    }
  }
  return Data;
}

TEST(Deflate, DecodesBackToTheInput) {
  std::vector<std::vector<uint8_t>> Inputs = {{}, Bytes("a"), Bytes("abcabcabcabcabcabc"), std::vector<uint8_t>(70000, 7),
                                              ScreenLikeData()};
  std::vector<uint8_t> Mixed;
  for (uint32_t Index = 0, Seed = 1; Index < 50000; ++Index) {  // matches far back, literals of every value
    Seed = Seed * 1103515245 + 12345;
    size_t Back = Index >= 30000 ? 30000 : 3;
    Mixed.push_back(Index % 1000 < 500 ? static_cast<uint8_t>(Seed >> 24) : Mixed[Index - Back]);
  }
  Inputs.push_back(Mixed);
  for (const std::vector<uint8_t> &Input : Inputs) {
    std::vector<uint8_t> Compressed = board::DeflateFixed(Input);
    std::optional<std::vector<uint8_t>> Output = Inflater(Compressed).Run();
    ASSERT_TRUE(Output.has_value()) << Input.size();
    EXPECT_EQ(*Output, Input);
  }
}

TEST(Deflate, ShrinksAScreenOfOneColourAndRepeatedGlyphs) {
  std::vector<uint8_t> Screen = ScreenLikeData();
  EXPECT_LT(board::DeflateFixed(Screen).size(), Screen.size() / 20);
}

TEST(Deflate, ZlibStreamHasItsHeaderAndTheAdlerOfTheInput) {
  std::vector<uint8_t> Input = Bytes("RTC Wake Up RTC Wake Up");
  std::vector<uint8_t> Stream = board::ZlibCompress(Input);
  ASSERT_GE(Stream.size(), 6u);
  EXPECT_EQ(Stream[0] & 0x0F, 8);  // deflate
  EXPECT_EQ((Stream[0] << 8 | Stream[1]) % 31, 0);
  EXPECT_EQ(Stream[1] & 0x20, 0);  // no preset dictionary
  EXPECT_EQ(BigEndian32(Stream, Stream.size() - 4), board::Adler32(Input));
  std::vector<uint8_t> Body(Stream.begin() + 2, Stream.end() - 4);
  EXPECT_EQ(Inflater(Body).Run(), Input);
}

TEST(PngWriter, PixelsSurviveTheConversion) {
  const uint32_t Width = 3, Height = 2;
  std::string Ppm = "P6\n# written by a test\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
  for (int Index = 0; Index < 18; ++Index) Ppm.push_back(static_cast<char>(Index * 14));
  std::string Error;
  std::optional<board::RgbImage> Image = board::ParsePpm(Bytes(Ppm), Error);
  ASSERT_TRUE(Image) << Error;
  std::vector<uint8_t> Png = board::EncodePng(*Image);

  ASSERT_GT(Png.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(Png.begin(), Png.begin() + 8),
            (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  std::vector<std::string> Order;
  std::vector<uint8_t> Header, Data;
  for (size_t Position = 8; Position < Png.size();) {
    ASSERT_LE(Position + 12, Png.size());
    uint32_t Length = BigEndian32(Png, Position);
    ASSERT_LE(Position + 12 + Length, Png.size());
    std::string Type(Png.begin() + Position + 4, Png.begin() + Position + 8);
    std::vector<uint8_t> Body(Png.begin() + Position + 8, Png.begin() + Position + 8 + Length);
    EXPECT_EQ(BigEndian32(Png, Position + 8 + Length),
              board::Crc32(std::span(Png).subspan(Position + 4, 4 + Length)))
        << Type;
    Order.push_back(Type);
    if (Type == "IHDR") Header = Body;
    if (Type == "IDAT") Data.insert(Data.end(), Body.begin(), Body.end());
    Position += 12 + Length;
  }
  EXPECT_EQ(Order, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(Header, (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 2, 8, 2, 0, 0, 0}));
  ASSERT_GT(Data.size(), 6u);
  std::optional<std::vector<uint8_t>> Rows = Inflater(std::vector<uint8_t>(Data.begin() + 2, Data.end() - 4)).Run();
  ASSERT_TRUE(Rows);
  std::vector<uint8_t> Expected = {0};  // filter type None, then the row's pixels
  Expected.insert(Expected.end(), Image->Pixels.begin(), Image->Pixels.begin() + 9);
  Expected.push_back(0);
  Expected.insert(Expected.end(), Image->Pixels.begin() + 9, Image->Pixels.end());
  EXPECT_EQ(*Rows, Expected);
}

TEST(PngWriter, AnImageWithoutAllItsPixelsGivesNoFile) {
  EXPECT_TRUE(board::EncodePng({2, 2, std::vector<uint8_t>(11)}).empty());
  EXPECT_TRUE(board::EncodePng({0, 0, {}}).empty());
}

struct PpmRefusal {
  std::string File;
  const char *Error;
};

TEST(PpmImage, OtherFormatsAndDamagedFilesAreRefused) {
  const PpmRefusal kRefusals[] = {
      {"P5\n1 1\n255\n\x00", "not a binary PPM (P6) image"},
      {"", "not a binary PPM (P6) image"},
      {"P6\n1 1\n65535\n" + std::string(6, 'x'), "not an 8-bit PPM image (maximum value 65535)"},
      {"P6\n2 1\n255\n" + std::string(5, 'x'), "PPM pixels cut short: 5 of 6 bytes"},
      {"P6\n1 1\n255", "damaged PPM header"},
      {"P6\n1 x\n255\n\x00\x00\x00", "damaged PPM header"},
      {"P6\n1 1234567890\n255\n", "damaged PPM header"},
      {"P6\n0 1\n255\n", "PPM size 0x1 out of range"},
      {"P6\n8193 1\n255\n", "PPM size 8193x1 out of range"},
  };
  for (const PpmRefusal &Refusal : kRefusals) {
    std::string Error;
    EXPECT_FALSE(board::ParsePpm(Bytes(Refusal.File), Error).has_value()) << Refusal.File;
    EXPECT_EQ(Error, Refusal.Error);
  }
}

}  // namespace
