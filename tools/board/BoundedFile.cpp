#include "BoundedFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace board {
namespace {

std::vector<uint8_t> ReadRange(std::ifstream &Input, std::streamoff Offset, size_t Length) {
  std::vector<uint8_t> Bytes(Length);
  Input.seekg(Offset);
  Input.read(reinterpret_cast<char *>(Bytes.data()), static_cast<std::streamsize>(Length));
  Bytes.resize(static_cast<size_t>(std::max<std::streamsize>(Input.gcount(), 0)));
  return Bytes;
}

}  // namespace

std::vector<uint8_t> ReadFileTail(const std::string &Path, size_t MaxBytes) {
  std::ifstream Input(Path, std::ios::binary | std::ios::ate);
  if (!Input) return {};
  std::streamoff Size = Input.tellg();
  if (Size <= 0) return {};
  size_t Length = std::min(static_cast<size_t>(Size), MaxBytes);
  return ReadRange(Input, Size - static_cast<std::streamoff>(Length), Length);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string &Path, size_t MaxBytes, std::string &Error) {
  std::ifstream Input(Path, std::ios::binary | std::ios::ate);
  if (!Input) {
    Error = "cannot read " + Path;
    return std::nullopt;
  }
  std::streamoff Size = Input.tellg();
  if (Size < 0 || static_cast<uint64_t>(Size) > MaxBytes) {
    Error = Path + " is larger than " + std::to_string(MaxBytes) + " bytes";
    return std::nullopt;
  }
  return ReadRange(Input, 0, static_cast<size_t>(Size));
}

bool WriteFileAtomically(const std::string &Path, const std::vector<uint8_t> &Bytes, std::string &Error) {
  std::string Temporary = Path + ".part";
  {
    std::ofstream Output(Temporary, std::ios::binary | std::ios::trunc);
    Output.write(reinterpret_cast<const char *>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    if (!Output.flush()) {
      Error = "cannot write " + Temporary;
      return false;
    }
  }
  std::error_code Failure;
  std::filesystem::rename(Temporary, Path, Failure);
  if (Failure) {
    Error = "cannot rename " + Temporary + ": " + Failure.message();
    return false;
  }
  return true;
}

}  // namespace board
