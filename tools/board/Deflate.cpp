#include "Deflate.h"

#include <array>

#include "Checksums.h"

namespace board {
namespace {

constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 258;
constexpr size_t kWindow = 32768;
constexpr size_t kHashBits = 15;
constexpr size_t kMaxChainSteps = 32;  // candidates tried per position: speed over the last few bytes saved
constexpr size_t kNoPosition = SIZE_MAX;

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {1,   2,   3,   4,    5,    7,    9,    13,    17,    25,
                                                    33,  49,  65,  97,   129,  193,  257,  385,   513,   769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Bits go into bytes from the least significant end (RFC 1951 3.1.1).
class BitWriter {
 public:
  void Bits(uint32_t Value, unsigned Count) {
    for (unsigned Bit = 0; Bit < Count; ++Bit) Push((Value >> Bit) & 1);
  }
  // Huffman codes are sent most significant bit first.
  void Code(uint32_t Value, unsigned Length) {
    for (unsigned Bit = Length; Bit-- > 0;) Push((Value >> Bit) & 1);
  }
  std::vector<uint8_t> Finish() {
    if (mFilled != 0) mBytes.push_back(mCurrent);
    return std::move(mBytes);
  }

 private:
  void Push(uint32_t Bit) {
    mCurrent = static_cast<uint8_t>(mCurrent | (Bit << mFilled));
    if (++mFilled == 8) {
      mBytes.push_back(mCurrent);
      mCurrent = 0;
      mFilled = 0;
    }
  }
  std::vector<uint8_t> mBytes;
  uint8_t mCurrent = 0;
  unsigned mFilled = 0;
};

// The fixed literal/length code (RFC 1951 3.2.6).
void WriteLiteralOrLength(BitWriter &Writer, unsigned Symbol) {
  if (Symbol < 144) {
    Writer.Code(0x30 + Symbol, 8);
  } else if (Symbol < 256) {
    Writer.Code(0x190 + (Symbol - 144), 9);
  } else if (Symbol < 280) {
    Writer.Code(Symbol - 256, 7);
  } else {
    Writer.Code(0xC0 + (Symbol - 280), 8);
  }
}

template <size_t N>
unsigned BucketOf(const std::array<uint16_t, N> &Bases, size_t Value) {
  unsigned Index = 0;
  while (Index + 1 < N && Bases[Index + 1] <= Value) ++Index;
  return Index;
}

void WriteMatch(BitWriter &Writer, size_t Length, size_t Distance) {
  unsigned LengthCode = BucketOf(kLengthBase, Length);
  WriteLiteralOrLength(Writer, 257 + LengthCode);
  Writer.Bits(static_cast<uint32_t>(Length - kLengthBase[LengthCode]), kLengthExtra[LengthCode]);
  unsigned DistanceCode = BucketOf(kDistanceBase, Distance);
  Writer.Code(DistanceCode, 5);
  Writer.Bits(static_cast<uint32_t>(Distance - kDistanceBase[DistanceCode]), kDistanceExtra[DistanceCode]);
}

size_t HashAt(std::span<const uint8_t> Input, size_t Position) {
  uint32_t Key = Input[Position] | (Input[Position + 1] << 8) | (Input[Position + 2] << 16);
  return (Key * 2654435761u) >> (32 - kHashBits);
}

// Chained hash of earlier positions with the same three-byte prefix, newest first.
class MatchFinder {
 public:
  explicit MatchFinder(std::span<const uint8_t> Input)
      : mInput(Input), mHead(size_t{1} << kHashBits, kNoPosition), mPrevious(Input.size(), kNoPosition) {}

  void Insert(size_t Position) {
    if (Position + kMinMatch > mInput.size()) return;
    size_t Hash = HashAt(mInput, Position);
    mPrevious[Position] = mHead[Hash];
    mHead[Hash] = Position;
  }

  // The longest earlier match for Position within the window: {length, distance}, length 0 when none.
  std::pair<size_t, size_t> Longest(size_t Position) const {
    if (Position + kMinMatch > mInput.size()) return {0, 0};
    size_t Limit = std::min(kMaxMatch, mInput.size() - Position);
    size_t BestLength = 0, BestDistance = 0;
    size_t Candidate = mHead[HashAt(mInput, Position)];
    for (size_t Step = 0; Candidate != kNoPosition && Step < kMaxChainSteps; ++Step) {
      if (Position - Candidate > kWindow) break;
      size_t Length = 0;
      while (Length < Limit && mInput[Candidate + Length] == mInput[Position + Length]) ++Length;
      if (Length > BestLength) {
        BestLength = Length;
        BestDistance = Position - Candidate;
        if (Length == Limit) break;
      }
      Candidate = mPrevious[Candidate];
    }
    return BestLength >= kMinMatch ? std::pair{BestLength, BestDistance} : std::pair<size_t, size_t>{0, 0};
  }

 private:
  std::span<const uint8_t> mInput;
  std::vector<size_t> mHead;
  std::vector<size_t> mPrevious;
};

}  // namespace

std::vector<uint8_t> DeflateFixed(std::span<const uint8_t> Input) {
  BitWriter Writer;
  Writer.Bits(1, 1);  // BFINAL: the only block
  Writer.Bits(1, 2);  // BTYPE 01: fixed Huffman codes
  MatchFinder Finder(Input);
  size_t Position = 0;
  while (Position < Input.size()) {
    auto [Length, Distance] = Finder.Longest(Position);
    if (Length == 0) {
      WriteLiteralOrLength(Writer, Input[Position]);
      Finder.Insert(Position++);
      continue;
    }
    WriteMatch(Writer, Length, Distance);
    for (size_t End = Position + Length; Position < End; ++Position) Finder.Insert(Position);
  }
  WriteLiteralOrLength(Writer, 256);  // end of block
  return Writer.Finish();
}

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> Input) {
  // CMF 0x78: deflate with a 32 KiB window; FLG 0x01 makes CMF*256+FLG a multiple of 31 (no dictionary).
  std::vector<uint8_t> Stream = {0x78, 0x01};
  std::vector<uint8_t> Body = DeflateFixed(Input);
  Stream.insert(Stream.end(), Body.begin(), Body.end());
  uint32_t Checksum = Adler32(Input);
  for (int Shift = 24; Shift >= 0; Shift -= 8) Stream.push_back(static_cast<uint8_t>(Checksum >> Shift));
  return Stream;
}

}  // namespace board
