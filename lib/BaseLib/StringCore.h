// The string algorithms behind BaseLib's CHAR16 and ASCII functions, written once for both character types.
// Private to lib/BaseLib.
#pragma once
#include <Library/BaseLib.h>

namespace StringCore {

// A character's code as an unsigned value (CHAR8 is signed).
inline UINT32 Code(CHAR8 Char) { return static_cast<UINT8>(Char); }
inline UINT32 Code(CHAR16 Char) { return Char; }

template <typename CharT>
UINTN Length(const CharT *String) {
  UINTN Count = 0;
  while (String[Count] != 0) {
    Count++;
  }
  return Count;
}

template <typename CharT>
UINTN BoundedLength(const CharT *String, UINTN MaxSize) {
  if (String == nullptr || MaxSize == 0) {
    return 0;
  }
  UINTN Count = 0;
  while (Count < MaxSize && String[Count] != 0) {
    Count++;
  }
  return Count;
}

// Characters compare as unsigned values.
template <typename CharT>
INTN CompareLimited(const CharT *First, const CharT *Second, UINTN Length) {
  if (Length == 0) {
    return 0;
  }
  while (*First != 0 && *First == *Second && Length > 1) {
    First++;
    Second++;
    Length--;
  }
  return static_cast<INTN>(Code(*First)) - static_cast<INTN>(Code(*Second));
}

template <typename CharT>
INTN Compare(const CharT *First, const CharT *Second) {
  return CompareLimited(First, Second, MAX_UINTN);
}

// The first occurrence of Search in String; an empty Search matches at String.
template <typename CharT>
CharT *Search(const CharT *String, const CharT *Search) {
  if (*Search == 0) {
    return const_cast<CharT *>(String);
  }
  for (; *String != 0; String++) {
    UINTN Matched = 0;
    while (Search[Matched] != 0 && String[Matched] == Search[Matched]) {
      Matched++;
    }
    if (Search[Matched] == 0) {
      return const_cast<CharT *>(String);
    }
  }
  return nullptr;
}

// Whether [First, First + FirstCount) and [Second, Second + SecondCount) share a character.
template <typename CharA, typename CharB>
bool Overlap(const CharA *First, UINTN FirstCount, const CharB *Second, UINTN SecondCount) {
  const auto FirstStart = reinterpret_cast<UINTN>(First);
  const auto SecondStart = reinterpret_cast<UINTN>(Second);
  const UINTN FirstEnd = FirstStart + FirstCount * sizeof(CharA);
  const UINTN SecondEnd = SecondStart + SecondCount * sizeof(CharB);
  return FirstStart < SecondEnd && SecondStart < FirstEnd;
}

// Checks shared by every copy: RETURN_SUCCESS when Destination/DestMax/Source are usable.
template <typename DestChar, typename SourceChar>
RETURN_STATUS CheckCopyArguments(DestChar *Destination, UINTN DestMax, const SourceChar *Source) {
  if (Destination == nullptr || DestMax == 0) {
    return RETURN_INVALID_PARAMETER;
  }
  if (Source == nullptr || DestMax > BASE_LIB_MAX_STRING_LENGTH) {
    Destination[0] = 0;
    return RETURN_INVALID_PARAMETER;
  }
  return RETURN_SUCCESS;
}

// Copies at most Length characters of Source (stopping at its terminator) and terminates. Characters are
// converted to the destination type by keeping their low bits, as EDK II's release builds do.
template <typename DestChar, typename SourceChar>
RETURN_STATUS BoundedCopy(DestChar *Destination, UINTN DestMax, const SourceChar *Source, UINTN Length) {
  RETURN_STATUS Status = CheckCopyArguments(Destination, DestMax, Source);
  if (RETURN_ERROR(Status)) {
    return Status;
  }
  if (Length > BASE_LIB_MAX_STRING_LENGTH) {
    Destination[0] = 0;
    return RETURN_INVALID_PARAMETER;
  }
  const UINTN SourceLength = BoundedLength(Source, Length < DestMax ? Length : DestMax);
  if (SourceLength >= DestMax) {
    Destination[0] = 0;
    return RETURN_BUFFER_TOO_SMALL;
  }
  if (Overlap(Destination, DestMax, Source, SourceLength + 1)) {
    return RETURN_ACCESS_DENIED;
  }
  for (UINTN Index = 0; Index < SourceLength; Index++) {
    Destination[Index] = static_cast<DestChar>(Code(Source[Index]));
  }
  Destination[SourceLength] = 0;
  return RETURN_SUCCESS;
}

template <typename CharT>
RETURN_STATUS BoundedConcatenate(CharT *Destination, UINTN DestMax, const CharT *Source, UINTN Length) {
  if (Destination == nullptr || Source == nullptr || DestMax == 0 || DestMax > BASE_LIB_MAX_STRING_LENGTH ||
      Length > BASE_LIB_MAX_STRING_LENGTH) {
    return RETURN_INVALID_PARAMETER;
  }
  const UINTN DestLength = BoundedLength(Destination, DestMax);
  const UINTN Room = DestMax - DestLength;
  if (Room == 0) {
    return RETURN_BAD_BUFFER_SIZE;
  }
  const UINTN SourceLength = BoundedLength(Source, Length < Room ? Length : Room);
  if (SourceLength >= Room) {
    return RETURN_BUFFER_TOO_SMALL;
  }
  if (Overlap(Destination, DestMax, Source, SourceLength + 1)) {
    return RETURN_ACCESS_DENIED;
  }
  for (UINTN Index = 0; Index < SourceLength; Index++) {
    Destination[DestLength + Index] = Source[Index];
  }
  Destination[DestLength + SourceLength] = 0;
  return RETURN_SUCCESS;
}

template <typename CharT>
CharT ToUpper(CharT Char) {
  return (Char >= 'a' && Char <= 'z') ? static_cast<CharT>(Char - ('a' - 'A')) : Char;
}

template <typename CharT>
bool IsBlank(CharT Char) {
  return Char == ' ' || Char == '\t';
}

// Value of a digit in Radix (10 or 16), or -1.
template <typename CharT>
int DigitValue(CharT Char, UINTN Radix) {
  if (Char >= '0' && Char <= '9') {
    return static_cast<int>(Char - '0');
  }
  if (Radix == 16) {
    const CharT Upper = ToUpper(Char);
    if (Upper >= 'A' && Upper <= 'F') {
      return static_cast<int>(Upper - 'A' + 10);
    }
  }
  return -1;
}

// EDK II's Str/AsciiStr{Decimal,Hex}ToUintnS: blanks and leading zeros are skipped (and "0x" for hexadecimal),
// digits are read up to the first other character. EndPointer, when given, receives the first character not
// consumed. Overflow gives MAX_UINTN and RETURN_UNSUPPORTED.
template <typename CharT>
RETURN_STATUS ToUintn(const CharT *String, CharT **EndPointer, UINTN *Data, UINTN Radix) {
  if (String == nullptr || Data == nullptr) {
    return RETURN_INVALID_PARAMETER;
  }
  if (EndPointer != nullptr) {
    *EndPointer = const_cast<CharT *>(String);
  }
  while (IsBlank(*String)) {
    String++;
  }
  bool SkippedZero = false;
  while (*String == '0') {
    String++;
    SkippedZero = true;
  }
  *Data = 0;
  if (Radix == 16 && ToUpper(*String) == 'X') {
    if (!SkippedZero) {
      return RETURN_SUCCESS;  // "x" without a leading zero is not a number: nothing is consumed
    }
    String++;
  }
  for (int Digit = DigitValue(*String, Radix); Digit >= 0; Digit = DigitValue(*String, Radix)) {
    if (*Data > (MAX_UINTN - static_cast<UINTN>(Digit)) / Radix) {
      *Data = MAX_UINTN;
      if (EndPointer != nullptr) {
        *EndPointer = const_cast<CharT *>(String);
      }
      return RETURN_UNSUPPORTED;
    }
    *Data = *Data * Radix + static_cast<UINTN>(Digit);
    String++;
  }
  if (EndPointer != nullptr) {
    *EndPointer = const_cast<CharT *>(String);
  }
  return RETURN_SUCCESS;
}

// The non-S conversions: 0 for bad arguments, MAX_UINTN on overflow.
template <typename CharT>
UINTN ToUintnOrZero(const CharT *String, UINTN Radix) {
  UINTN Result = 0;
  if (ToUintn<CharT>(String, nullptr, &Result, Radix) == RETURN_INVALID_PARAMETER) {
    return 0;
  }
  return Result;
}

}  // namespace StringCore
