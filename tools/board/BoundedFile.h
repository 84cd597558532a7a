// Reading files the board writes while it runs (serial log, report, screendumps) with a size bound, so a
// runaway log cannot exhaust memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace board {

inline constexpr size_t kMaxFileBytes = size_t{256} << 20;

// The file's bytes; a file longer than MaxBytes gives its last MaxBytes bytes (the newest output). A missing
// file reads as empty, since the board creates its files only when it first writes to them.
std::vector<uint8_t> ReadFileTail(const std::string &Path, size_t MaxBytes = kMaxFileBytes);

// The whole file, or nullopt (and Error) when it cannot be read or is longer than MaxBytes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string &Path, size_t MaxBytes, std::string &Error);

// Writes Bytes to Path through a temporary file and a rename, so a reader never sees half a file.
bool WriteFileAtomically(const std::string &Path, const std::vector<uint8_t> &Bytes, std::string &Error);

}  // namespace board
