// A small DEFLATE compressor for screenshots: one block with the fixed Huffman codes and greedy LZ77 matches
// found through a hash of the next three bytes. Console screens are large areas of one colour and repeated glyphs,
// which this alone shrinks about a hundredfold; a dynamic-code encoder would gain little more.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace board {

// Raw DEFLATE (RFC 1951) data of Input.
std::vector<uint8_t> DeflateFixed(std::span<const uint8_t> Input);

// A zlib stream (RFC 1950): header, DeflateFixed(Input), Adler-32 of Input.
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> Input);

}  // namespace board
