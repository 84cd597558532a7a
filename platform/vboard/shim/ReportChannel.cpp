#include "ReportChannel.h"

#include <Library/UefiBootServicesTableLib.h>

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr CHAR8 kHexDigits[] = "0123456789ABCDEF";
CHAR8 mLastLine[121];

VOID WritePort(UINT8 Value) {
  __asm__ __volatile__("outb %b0, %w1" : : "a"(Value), "Nd"(kDebugConsolePort));
}

// Mirrors a report line on the console so a person watching the screen or the serial terminal sees progress.
VOID EchoOnConsole(const CHAR8 *Text, UINTN Length) {
  if (gST == nullptr || gST->ConOut == nullptr) {
    return;
  }
  CHAR16 Wide[130];
  UINTN Used = 0;
  for (UINTN Index = 0; Index < Length; Index++) {
    Wide[Used++] = static_cast<CHAR16>(static_cast<UINT8>(Text[Index]));
    if (Used == 127) {
      Wide[Used] = 0;
      gST->ConOut->OutputString(gST->ConOut, Wide);
      Used = 0;
    }
  }
  Wide[Used++] = u'\r';
  Wide[Used++] = u'\n';
  Wide[Used] = 0;
  gST->ConOut->OutputString(gST->ConOut, Wide);
}

}  // namespace

VOID ReportWriteBytes(const CHAR8 *Text, UINTN Length) {
  for (UINTN Index = 0; Index < Length; Index++) {
    WritePort(static_cast<UINT8>(Text[Index]));
  }
}

ReportLine::ReportLine(const CHAR8 *Command) { Text(Command); }

VOID ReportLine::Put(CHAR8 Character) {
  if (mLength < sizeof(mBuffer)) {
    mBuffer[mLength++] = Character;
  }
}

ReportLine &ReportLine::Text(const CHAR8 *Text) {
  for (UINTN Index = 0; Text != nullptr && Text[Index] != 0; Index++) {
    Put(Text[Index]);
  }
  return *this;
}

ReportLine &ReportLine::Text(const CHAR8 *Text, UINTN Length) {
  for (UINTN Index = 0; Index < Length; Index++) {
    Put(Text[Index]);
  }
  return *this;
}

ReportLine &ReportLine::Wide(const CHAR16 *Text) {
  for (UINTN Index = 0; Text != nullptr && Text[Index] != 0 && Index < sizeof(mBuffer); Index++) {
    CHAR16 Character = Text[Index];
    Put(Character >= 0x20 && Character < 0x7F ? static_cast<CHAR8>(Character) : '?');
  }
  return *this;
}

ReportLine &ReportLine::Hex(UINT64 Value) {
  Text("0x");
  CHAR8 Digits[16];
  UINTN Count = 0;
  do {
    Digits[Count++] = kHexDigits[Value & 0xF];
    Value >>= 4;
  } while (Value != 0);
  while (Count > 0) {
    Put(Digits[--Count]);
  }
  return *this;
}

ReportLine &ReportLine::Decimal(UINT64 Value) {
  CHAR8 Digits[20];
  UINTN Count = 0;
  do {
    Digits[Count++] = static_cast<CHAR8>('0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  while (Count > 0) {
    Put(Digits[--Count]);
  }
  return *this;
}

ReportLine &ReportLine::Guid(const EFI_GUID &Guid) {
  auto PutHex = [this](UINT64 Value, UINTN Digits) {
    for (UINTN Index = Digits; Index > 0; Index--) {
      Put(kHexDigits[(Value >> ((Index - 1) * 4)) & 0xF]);
    }
  };
  PutHex(Guid.Data1, 8);
  Put('-');
  PutHex(Guid.Data2, 4);
  Put('-');
  PutHex(Guid.Data3, 4);
  Put('-');
  PutHex(Guid.Data4[0], 2);
  PutHex(Guid.Data4[1], 2);
  Put('-');
  for (UINTN Index = 2; Index < 8; Index++) {
    PutHex(Guid.Data4[Index], 2);
  }
  return *this;
}

ReportLine &ReportLine::Bytes(const VOID *Data, UINTN Size) {
  const auto *Byte = static_cast<const UINT8 *>(Data);
  for (UINTN Index = 0; Index < Size; Index++) {
    Put(kHexDigits[Byte[Index] >> 4]);
    Put(kHexDigits[Byte[Index] & 0xF]);
  }
  return *this;
}

const CHAR8 *LastReportLine() { return mLastLine; }

VOID ReportLine::End() {
  UINTN Kept = mLength < sizeof(mLastLine) - 1 ? mLength : sizeof(mLastLine) - 1;
  for (UINTN Index = 0; Index < Kept; Index++) mLastLine[Index] = mBuffer[Index];
  mLastLine[Kept] = 0;
  ReportWriteBytes(mBuffer, mLength);
  ReportWriteBytes("\n", 1);
  EchoOnConsole(mBuffer, mLength);
  mLength = 0;
}
