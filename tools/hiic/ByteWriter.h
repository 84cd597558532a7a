// Little-endian byte output of the compiler, with the few patch-ups a package needs once its length is known.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace hiic {

class ByteWriter {
 public:
  void U8(uint64_t Value) { mBytes.push_back(static_cast<uint8_t>(Value)); }
  void U16(uint64_t Value) { Le(Value, 2); }
  void U32(uint64_t Value) { Le(Value, 4); }
  void U64(uint64_t Value) { Le(Value, 8); }
  void Le(uint64_t Value, size_t Width) {
    for (size_t I = 0; I < Width; I++) {
      mBytes.push_back(static_cast<uint8_t>(Value >> (8 * I)));
    }
  }
  void Zeros(size_t Count) { mBytes.insert(mBytes.end(), Count, 0); }
  void Bytes(const void *Data, size_t Size) {
    auto *P = static_cast<const uint8_t *>(Data);
    mBytes.insert(mBytes.end(), P, P + Size);
  }
  void OrU8(size_t Offset, uint8_t Value) { mBytes.at(Offset) |= Value; }
  void PatchU16(size_t Offset, uint16_t Value) {
    mBytes.at(Offset) = static_cast<uint8_t>(Value);
    mBytes.at(Offset + 1) = static_cast<uint8_t>(Value >> 8);
  }
  // EFI_HII_PACKAGE_HEADER at Offset: 24-bit length of everything from Offset to the end, 8-bit type.
  void PatchPackageHeader(size_t Offset, uint8_t Type) {
    size_t Length = mBytes.size() - Offset;
    if (Length > 0xFFFFFF) {
      throw std::length_error("package longer than 16 MiB");
    }
    for (int I = 0; I < 3; I++) {
      mBytes.at(Offset + I) = static_cast<uint8_t>(Length >> (8 * I));
    }
    mBytes.at(Offset + 3) = Type;
  }
  size_t Size() const { return mBytes.size(); }
  std::vector<uint8_t> Take() { return std::move(mBytes); }

 private:
  std::vector<uint8_t> mBytes;
};

}  // namespace hiic
