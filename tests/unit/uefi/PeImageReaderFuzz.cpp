// libFuzzer target for the PE reader: any byte string is either rejected or read, and the relocation walk and
// the driver checks then stay inside the buffer (ASan/UBSan report any read outside it).
#include <cstddef>
#include <cstdint>
#include <span>

#include "PeImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::span<const uint8_t> File(Data, Size);
  pe::ReadResult Read = pe::ReadPeImage(File);
  if (Read.Image) {
    pe::ReadBaseRelocations(*Read.Image, File);
    pe::CheckEfiDriverImage(*Read.Image, File);
  }
  return 0;
}
