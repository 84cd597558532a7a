// Readers of configuration string values shared by the defaults, validation and browser helpers.
#include "InternalHiiLib.h"

INTN InternalHiiHexDigit(CHAR16 Char) {
  if (Char >= u'0' && Char <= u'9') {
    return Char - u'0';
  }
  if (Char >= u'a' && Char <= u'f') {
    return Char - u'a' + 10;
  }
  if (Char >= u'A' && Char <= u'F') {
    return Char - u'A' + 10;
  }
  return -1;
}

UINTN InternalHiiValueLength(CONST CHAR16 *Value) {
  UINTN Length = 0;
  while (Value[Length] != u'\0' && Value[Length] != u'&') {
    Length++;
  }
  return Length;
}

UINT8 *InternalHiiHexToBytes(CONST CHAR16 *Hex, UINTN Length) {
  if (Length % 2 != 0) {
    return nullptr;
  }
  // One spare byte so that an empty value still gives a buffer.
  auto *Bytes = static_cast<UINT8 *>(AllocateZeroPool(Length / 2 + 1));
  if (Bytes == nullptr) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < Length; Index += 2) {
    INTN High = InternalHiiHexDigit(Hex[Index]);
    INTN Low = InternalHiiHexDigit(Hex[Index + 1]);
    if (High < 0 || Low < 0) {
      FreePool(Bytes);
      return nullptr;
    }
    Bytes[Index / 2] = static_cast<UINT8>((High << 4) | Low);
  }
  return Bytes;
}

CHAR16 *InternalHiiHexToName(CONST CHAR16 *Hex, UINTN Length) {
  if (Length % 4 != 0) {
    return nullptr;
  }
  auto *Name = static_cast<CHAR16 *>(AllocateZeroPool((Length / 4 + 1) * sizeof(CHAR16)));
  if (Name == nullptr) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < Length; Index += 4) {
    UINT32 Value = 0;
    for (UINTN Digit = 0; Digit < 4; Digit++) {
      INTN Nibble = InternalHiiHexDigit(Hex[Index + Digit]);
      if (Nibble < 0) {
        FreePool(Name);
        return nullptr;
      }
      Value = (Value << 4) | static_cast<UINT32>(Nibble);
    }
    Name[Index / 4] = static_cast<CHAR16>(Value);
  }
  return Name;
}

BOOLEAN InternalHiiReadHexNumber(CONST CHAR16 *String, UINTN *Value) {
  UINTN Length = InternalHiiValueLength(String);
  // A number wider than UINTN cannot be an offset or a width of any buffer.
  if (Length == 0 || Length > 16) {
    return FALSE;
  }
  UINTN Result = 0;
  for (UINTN Index = 0; Index < Length; Index++) {
    INTN Nibble = InternalHiiHexDigit(String[Index]);
    if (Nibble < 0) {
      return FALSE;
    }
    Result = (Result << 4) | static_cast<UINTN>(Nibble);
  }
  *Value = Result;
  return TRUE;
}
