// The decimal and hexadecimal readers parse configuration files from disks: they must stop inside the string,
// report where they stopped, and give the value of the digits between the blanks/zeros and that point.
#include <Library/BaseLib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool Condition) {
  if (!Condition) {
    std::abort();
  }
}

void CheckReader(const std::string &Text, UINTN Radix) {
  CHAR8 *End = nullptr;
  UINTN Value = 0;
  const RETURN_STATUS Status = Radix == 10 ? AsciiStrDecimalToUintnS(Text.c_str(), &End, &Value)
                                           : AsciiStrHexToUintnS(Text.c_str(), &End, &Value);
  Check(End >= Text.c_str() && End <= Text.c_str() + Text.size());
  if (Status == RETURN_UNSUPPORTED) {
    Check(Value == MAX_UINTN);
    return;
  }
  Check(Status == RETURN_SUCCESS);
  // Recompute from the digits just before End.
  UINTN Expected = 0;
  UINTN Scale = 1;
  for (const CHAR8 *Digit = End; Digit > Text.c_str() && Scale != 0; Digit--) {
    const CHAR8 Char = Digit[-1];
    UINTN DigitValue;
    if (Char >= '0' && Char <= '9') {
      DigitValue = static_cast<UINTN>(Char - '0');
    } else if (Radix == 16 && ((Char >= 'a' && Char <= 'f') || (Char >= 'A' && Char <= 'F'))) {
      DigitValue = static_cast<UINTN>((Char | 0x20) - 'a' + 10);
    } else {
      break;
    }
    Expected += DigitValue * Scale;
    Scale = Scale > MAX_UINTN / Radix ? 0 : Scale * Radix;
  }
  Check(Value == Expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char *>(Data), Size);
  const std::string Terminated = Text.substr(0, Text.find('\0'));
  CheckReader(Terminated, 10);
  CheckReader(Terminated, 16);
  return 0;
}
