#include "Checksums.h"

#include <array>

namespace board {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> Table{};
  for (uint32_t Index = 0; Index < 256; ++Index) {
    uint32_t Value = Index;
    for (int Bit = 0; Bit < 8; ++Bit) Value = (Value & 1) ? 0xEDB88320u ^ (Value >> 1) : Value >> 1;
    Table[Index] = Value;
  }
  return Table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
constexpr uint32_t kAdlerModulus = 65521;
constexpr size_t kAdlerBlock = 5552;  // the longest run of sums that cannot overflow 32 bits before the modulus

}  // namespace

uint32_t Crc32(std::span<const uint8_t> Data, uint32_t Previous) {
  uint32_t Crc = ~Previous;
  for (uint8_t Byte : Data) Crc = kCrcTable[(Crc ^ Byte) & 0xFF] ^ (Crc >> 8);
  return ~Crc;
}

uint32_t Adler32(std::span<const uint8_t> Data, uint32_t Previous) {
  uint32_t Low = Previous & 0xFFFF;
  uint32_t High = Previous >> 16;
  while (!Data.empty()) {
    size_t Length = std::min(Data.size(), kAdlerBlock);
    for (uint8_t Byte : Data.first(Length)) {
      Low += Byte;
      High += Low;
    }
    Low %= kAdlerModulus;
    High %= kAdlerModulus;
    Data = Data.subspan(Length);
  }
  return (High << 16) | Low;
}

}  // namespace board
