// BaseLib ASCII string functions.
#include "StringCore.h"

UINTN AsciiStrLen(IN CONST CHAR8 *String) { return String == nullptr ? 0 : StringCore::Length(String); }

UINTN AsciiStrSize(IN CONST CHAR8 *String) { return String == nullptr ? 0 : AsciiStrLen(String) + 1; }

UINTN AsciiStrnLenS(IN CONST CHAR8 *String, IN UINTN MaxSize) { return StringCore::BoundedLength(String, MaxSize); }

UINTN AsciiStrnSizeS(IN CONST CHAR8 *String, IN UINTN MaxSize) {
  if (String == nullptr || MaxSize == 0) {
    return 0;
  }
  return AsciiStrnLenS(String, MaxSize) + 1;
}

INTN AsciiStrCmp(IN CONST CHAR8 *FirstString, IN CONST CHAR8 *SecondString) {
  return StringCore::Compare(FirstString, SecondString);
}

INTN AsciiStriCmp(IN CONST CHAR8 *FirstString, IN CONST CHAR8 *SecondString) {
  while (*FirstString != 0 && StringCore::ToUpper(*FirstString) == StringCore::ToUpper(*SecondString)) {
    FirstString++;
    SecondString++;
  }
  return static_cast<INTN>(static_cast<UINT8>(StringCore::ToUpper(*FirstString))) -
         static_cast<INTN>(static_cast<UINT8>(StringCore::ToUpper(*SecondString)));
}

INTN AsciiStrnCmp(IN CONST CHAR8 *FirstString, IN CONST CHAR8 *SecondString, IN UINTN Length) {
  return StringCore::CompareLimited(FirstString, SecondString, Length);
}

CHAR8 *AsciiStrStr(IN CONST CHAR8 *String, IN CONST CHAR8 *SearchString) {
  if (String == nullptr || SearchString == nullptr) {
    return nullptr;
  }
  return StringCore::Search(String, SearchString);
}

RETURN_STATUS AsciiStrCpyS(OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source) {
  return StringCore::BoundedCopy(Destination, DestMax, Source, BASE_LIB_MAX_STRING_LENGTH);
}

RETURN_STATUS AsciiStrnCpyS(OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source, IN UINTN Length) {
  return StringCore::BoundedCopy(Destination, DestMax, Source, Length);
}

RETURN_STATUS AsciiStrCatS(IN OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source) {
  return StringCore::BoundedConcatenate(Destination, DestMax, Source, BASE_LIB_MAX_STRING_LENGTH);
}

RETURN_STATUS AsciiStrnCatS(IN OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source, IN UINTN Length) {
  return StringCore::BoundedConcatenate(Destination, DestMax, Source, Length);
}

RETURN_STATUS AsciiStrDecimalToUintnS(IN CONST CHAR8 *String, OUT CHAR8 **EndPointer OPTIONAL, OUT UINTN *Data) {
  return StringCore::ToUintn(String, EndPointer, Data, 10);
}

RETURN_STATUS AsciiStrHexToUintnS(IN CONST CHAR8 *String, OUT CHAR8 **EndPointer OPTIONAL, OUT UINTN *Data) {
  return StringCore::ToUintn(String, EndPointer, Data, 16);
}

UINTN AsciiStrDecimalToUintn(IN CONST CHAR8 *String) { return StringCore::ToUintnOrZero(String, 10); }

UINTN AsciiStrHexToUintn(IN CONST CHAR8 *String) { return StringCore::ToUintnOrZero(String, 16); }

CHAR8 AsciiCharToUpper(IN CHAR8 Chr) { return StringCore::ToUpper(Chr); }
