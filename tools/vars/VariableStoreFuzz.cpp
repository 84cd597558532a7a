// libFuzzer target: any bytes as a VARS file. The reader must end in a store or an error, never read outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VariableStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  // The fuzzer's inputs are small; lay them over a valid volume and store header now and then so the variable
  // walk is reached, not only the header checks.
  std::vector<uint8_t> File(Data, Data + Size);
  if (Size > 0 && (Data[0] & 1) && Size < 4096) {
    std::vector<uint8_t> Framed(4096, 0xFF);
    std::fill(Framed.begin(), Framed.begin() + 100, 0);
    Framed[32 + 1] = 0x10;  // volume length 4096
    Framed[40] = '_', Framed[41] = 'F', Framed[42] = 'V', Framed[43] = 'H';
    Framed[48] = 72;
    const uint8_t Signature[16] = {0x78, 0x2C, 0xF3, 0xAA, 0x7B, 0x94, 0x9A, 0x43,
                                   0xA1, 0x80, 0x2E, 0x14, 0x4E, 0xC3, 0x77, 0x92};
    std::copy(Signature, Signature + 16, Framed.begin() + 72);
    Framed[88] = 0x00, Framed[89] = 0x0F;  // store size 0xF00
    Framed[92] = 0x5A;
    std::copy(Data + 1, Data + Size, Framed.begin() + 100);
    File = std::move(Framed);
  }
  varstore::Store Store = varstore::ReadStore(File);
  size_t Total = 0;
  for (const auto &Variable : Store.Variables) Total += Variable.Data.size() + Variable.Name.size();
  return Total > File.size() * 2 ? 1 : 0;  // a store never holds more than the file
}
