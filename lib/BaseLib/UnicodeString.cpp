// BaseLib CHAR16 string functions.
#include "StringCore.h"

UINTN StrLen(IN CONST CHAR16 *String) { return String == nullptr ? 0 : StringCore::Length(String); }

UINTN StrSize(IN CONST CHAR16 *String) { return String == nullptr ? 0 : (StrLen(String) + 1) * sizeof(CHAR16); }

UINTN StrnLenS(IN CONST CHAR16 *String, IN UINTN MaxSize) { return StringCore::BoundedLength(String, MaxSize); }

UINTN StrnSizeS(IN CONST CHAR16 *String, IN UINTN MaxSize) {
  if (String == nullptr || MaxSize == 0) {
    return 0;
  }
  return (StrnLenS(String, MaxSize) + 1) * sizeof(CHAR16);
}

INTN StrCmp(IN CONST CHAR16 *FirstString, IN CONST CHAR16 *SecondString) {
  return StringCore::Compare(FirstString, SecondString);
}

INTN StrnCmp(IN CONST CHAR16 *FirstString, IN CONST CHAR16 *SecondString, IN UINTN Length) {
  return StringCore::CompareLimited(FirstString, SecondString, Length);
}

CHAR16 *StrStr(IN CONST CHAR16 *String, IN CONST CHAR16 *SearchString) {
  if (String == nullptr || SearchString == nullptr) {
    return nullptr;
  }
  return StringCore::Search(String, SearchString);
}

RETURN_STATUS StrCpyS(OUT CHAR16 *Destination, IN UINTN DestMax, IN CONST CHAR16 *Source) {
  return StringCore::BoundedCopy(Destination, DestMax, Source, BASE_LIB_MAX_STRING_LENGTH);
}

RETURN_STATUS StrnCpyS(OUT CHAR16 *Destination, IN UINTN DestMax, IN CONST CHAR16 *Source, IN UINTN Length) {
  return StringCore::BoundedCopy(Destination, DestMax, Source, Length);
}

RETURN_STATUS StrCatS(IN OUT CHAR16 *Destination, IN UINTN DestMax, IN CONST CHAR16 *Source) {
  return StringCore::BoundedConcatenate(Destination, DestMax, Source, BASE_LIB_MAX_STRING_LENGTH);
}

RETURN_STATUS StrnCatS(IN OUT CHAR16 *Destination, IN UINTN DestMax, IN CONST CHAR16 *Source, IN UINTN Length) {
  return StringCore::BoundedConcatenate(Destination, DestMax, Source, Length);
}

RETURN_STATUS StrDecimalToUintnS(IN CONST CHAR16 *String, OUT CHAR16 **EndPointer OPTIONAL, OUT UINTN *Data) {
  return StringCore::ToUintn(String, EndPointer, Data, 10);
}

RETURN_STATUS StrHexToUintnS(IN CONST CHAR16 *String, OUT CHAR16 **EndPointer OPTIONAL, OUT UINTN *Data) {
  return StringCore::ToUintn(String, EndPointer, Data, 16);
}

UINTN StrDecimalToUintn(IN CONST CHAR16 *String) { return StringCore::ToUintnOrZero(String, 10); }

UINTN StrHexToUintn(IN CONST CHAR16 *String) { return StringCore::ToUintnOrZero(String, 16); }

CHAR16 CharToUpper(IN CHAR16 Char) { return StringCore::ToUpper(Char); }
