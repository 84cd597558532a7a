// The two checksums a PNG file carries: CRC-32 over each chunk, Adler-32 over the zlib stream's data.
#pragma once

#include <cstdint>
#include <span>

namespace board {

// CRC-32 as PNG, zlib and Ethernet use it (reflected polynomial 0xEDB88320). Crc32(B, Crc32(A)) == Crc32(A+B).
uint32_t Crc32(std::span<const uint8_t> Data, uint32_t Previous = 0);

// Adler-32 as zlib uses it. Adler32(B, Adler32(A)) == Adler32(A+B).
uint32_t Adler32(std::span<const uint8_t> Data, uint32_t Previous = 1);

}  // namespace board
