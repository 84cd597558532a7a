// BaseLib CalculateCrc32: the CRC-32 of the UEFI specification (GPT headers and entry arrays, boot-services
// CalculateCrc32). The 256-entry table is built at compile time, so the image carries it as constant data.
#include <Library/BaseLib.h>

namespace {

constexpr UINT32 kReflectedPolynomial = 0xEDB88320;

struct Crc32Table {
  UINT32 Entries[256];
};

constexpr Crc32Table BuildCrc32Table() {
  Crc32Table Table{};
  for (UINT32 Index = 0; Index < 256; Index++) {
    UINT32 Value = Index;
    for (int Bit = 0; Bit < 8; Bit++) {
      Value = (Value & 1) != 0 ? (Value >> 1) ^ kReflectedPolynomial : Value >> 1;
    }
    Table.Entries[Index] = Value;
  }
  return Table;
}

constexpr Crc32Table mCrc32Table = BuildCrc32Table();

}  // namespace

UINT32 CalculateCrc32(IN CONST VOID *Buffer, IN UINTN Length) {
  if (Buffer == nullptr) {
    return 0;
  }
  const auto *Bytes = static_cast<const UINT8 *>(Buffer);
  UINT32 Crc = 0xFFFFFFFF;
  for (UINTN Index = 0; Index < Length; Index++) {
    Crc = mCrc32Table.Entries[(Crc ^ Bytes[Index]) & 0xFF] ^ (Crc >> 8);
  }
  return Crc ^ 0xFFFFFFFF;
}
