// libFuzzer target: any bytes as the shim's scenario file, and every word through the word converters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ScenarioParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::vector<CHAR8> Text(Data, Data + Size);  // exactly Size bytes: a read past the end is caught
  ScenarioReader Reader(Text.data(), Text.size());
  ScenarioLine Line;
  while (Reader.Next(Line)) {
    for (UINTN Index = 0; Index < Line.WordCount; Index++) {
      const ScenarioWord &Word = Line.Words[Index];
      UINT64 Value;
      EFI_GUID Guid;
      UINT8 Bytes[16];
      UINTN Count;
      CHAR16 Wide[32];
      ParseUnsigned(Word, &Value);
      ParseGuid(Word, &Guid);
      ParseHexBytes(Word, Bytes, sizeof(Bytes), &Count);
      WordToWide(Word, Wide, 32);
    }
  }
  return 0;
}
