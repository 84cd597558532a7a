// BaseLib conversions between CHAR16 and ASCII strings.
#include "StringCore.h"

RETURN_STATUS UnicodeStrToAsciiStrS(IN CONST CHAR16 *Source, OUT CHAR8 *Destination, IN UINTN DestMax) {
  return StringCore::BoundedCopy(Destination, DestMax, Source, BASE_LIB_MAX_STRING_LENGTH);
}

RETURN_STATUS AsciiStrToUnicodeStrS(IN CONST CHAR8 *Source, OUT CHAR16 *Destination, IN UINTN DestMax) {
  return StringCore::BoundedCopy(Destination, DestMax, Source, BASE_LIB_MAX_STRING_LENGTH);
}
