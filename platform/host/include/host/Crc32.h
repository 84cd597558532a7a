// The CRC-32 that UEFI uses for table headers, GPT headers and entries and CalculateCrc32: IEEE 802.3,
// reflected polynomial 0xEDB88320, initial value and final XOR 0xFFFFFFFF.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace host {

uint32_t Crc32(std::span<const uint8_t> Bytes);

inline uint32_t Crc32(const void *Data, size_t Size) {
  return Crc32(std::span<const uint8_t>(static_cast<const uint8_t *>(Data), Size));
}

}  // namespace host
