#include <host/Crc32.h>

#include <array>

namespace host {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> Table{};
  for (uint32_t Index = 0; Index < 256; Index++) {
    uint32_t Value = Index;
    for (int Bit = 0; Bit < 8; Bit++) {
      Value = (Value & 1) ? (Value >> 1) ^ 0xEDB88320u : Value >> 1;
    }
    Table[Index] = Value;
  }
  return Table;
}

constexpr auto mCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(std::span<const uint8_t> Bytes) {
  uint32_t Crc = 0xFFFFFFFFu;
  for (uint8_t Byte : Bytes) {
    Crc = (Crc >> 8) ^ mCrcTable[(Crc ^ Byte) & 0xFF];
  }
  return Crc ^ 0xFFFFFFFFu;
}

}  // namespace host
