// BaseLib: string, conversion, checksum, unaligned-access and linked-list helpers with EDK II's contracts
// (MdePkg/Include/Library/BaseLib.h).
//
// Lengths are in characters, DestMax is the size of the destination in characters (CHAR16 or CHAR8) and counts
// the terminator. The safe-string functions (...S) never write past DestMax. Results as EDK II documents them:
// RETURN_INVALID_PARAMETER (NULL pointer, DestMax 0 or above BASE_LIB_MAX_STRING_LENGTH), RETURN_BUFFER_TOO_SMALL
// (the result would not fit with its terminator), RETURN_ACCESS_DENIED (source and destination overlap),
// RETURN_BAD_BUFFER_SIZE (concatenation onto a destination that is not terminated within DestMax). When a copy or
// conversion fails for a reason other than overlap, a non-NULL destination with DestMax > 0 is left as an empty
// string, so that a failed copy is never mistaken for a good one; a failed concatenation leaves it unchanged.
#pragma once
#include <uefi/UefiBaseType.h>

// Longest string the safe-string functions accept (EDK II's default PcdMaximumUnicodeStringLength and
// PcdMaximumAsciiStringLength): DestMax beyond this is RETURN_INVALID_PARAMETER.
#define BASE_LIB_MAX_STRING_LENGTH 1000000

#ifndef RETURN_BAD_BUFFER_SIZE
#define RETURN_BAD_BUFFER_SIZE EFI_BAD_BUFFER_SIZE
#endif

// ---- CHAR16 strings ------------------------------------------------------------------------------------------

UINTN StrLen(IN CONST CHAR16 *String);
UINTN StrSize(IN CONST CHAR16 *String);  // bytes, terminator included
UINTN StrnLenS(IN CONST CHAR16 *String, IN UINTN MaxSize);  // 0 for NULL; at most MaxSize
UINTN StrnSizeS(IN CONST CHAR16 *String, IN UINTN MaxSize);
INTN StrCmp(IN CONST CHAR16 *FirstString, IN CONST CHAR16 *SecondString);
INTN StrnCmp(IN CONST CHAR16 *FirstString, IN CONST CHAR16 *SecondString, IN UINTN Length);
CHAR16 *StrStr(IN CONST CHAR16 *String, IN CONST CHAR16 *SearchString);

RETURN_STATUS StrCpyS(OUT CHAR16 *Destination, IN UINTN DestMax, IN CONST CHAR16 *Source);
RETURN_STATUS StrnCpyS(OUT CHAR16 *Destination, IN UINTN DestMax, IN CONST CHAR16 *Source, IN UINTN Length);
RETURN_STATUS StrCatS(IN OUT CHAR16 *Destination, IN UINTN DestMax, IN CONST CHAR16 *Source);
RETURN_STATUS StrnCatS(IN OUT CHAR16 *Destination, IN UINTN DestMax, IN CONST CHAR16 *Source, IN UINTN Length);

// Skips leading blanks (space, tab) and zeros, converts decimal digits up to the first non-digit; EndPointer
// (optional) receives where the conversion stopped. RETURN_UNSUPPORTED on overflow (Data = MAX_UINTN).
RETURN_STATUS StrDecimalToUintnS(IN CONST CHAR16 *String, OUT CHAR16 **EndPointer OPTIONAL, OUT UINTN *Data);
// As above for hexadecimal; an optional "0x"/"0X" after the zeros is skipped.
RETURN_STATUS StrHexToUintnS(IN CONST CHAR16 *String, OUT CHAR16 **EndPointer OPTIONAL, OUT UINTN *Data);
UINTN StrDecimalToUintn(IN CONST CHAR16 *String);  // 0 on bad input, MAX_UINTN on overflow
UINTN StrHexToUintn(IN CONST CHAR16 *String);

CHAR16 CharToUpper(IN CHAR16 Char);  // 'a'..'z' only

// Each CHAR16 is stored as its low byte (callers pass Latin-1 text; EDK II only asserts on other characters).
RETURN_STATUS UnicodeStrToAsciiStrS(IN CONST CHAR16 *Source, OUT CHAR8 *Destination, IN UINTN DestMax);
RETURN_STATUS AsciiStrToUnicodeStrS(IN CONST CHAR8 *Source, OUT CHAR16 *Destination, IN UINTN DestMax);

// ---- ASCII strings -------------------------------------------------------------------------------------------

UINTN AsciiStrLen(IN CONST CHAR8 *String);
UINTN AsciiStrSize(IN CONST CHAR8 *String);
UINTN AsciiStrnLenS(IN CONST CHAR8 *String, IN UINTN MaxSize);
UINTN AsciiStrnSizeS(IN CONST CHAR8 *String, IN UINTN MaxSize);
INTN AsciiStrCmp(IN CONST CHAR8 *FirstString, IN CONST CHAR8 *SecondString);
INTN AsciiStriCmp(IN CONST CHAR8 *FirstString, IN CONST CHAR8 *SecondString);  // ASCII letters fold to upper case
INTN AsciiStrnCmp(IN CONST CHAR8 *FirstString, IN CONST CHAR8 *SecondString, IN UINTN Length);
CHAR8 *AsciiStrStr(IN CONST CHAR8 *String, IN CONST CHAR8 *SearchString);

RETURN_STATUS AsciiStrCpyS(OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source);
RETURN_STATUS AsciiStrnCpyS(OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source, IN UINTN Length);
RETURN_STATUS AsciiStrCatS(IN OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source);
RETURN_STATUS AsciiStrnCatS(IN OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source, IN UINTN Length);

RETURN_STATUS AsciiStrDecimalToUintnS(IN CONST CHAR8 *String, OUT CHAR8 **EndPointer OPTIONAL, OUT UINTN *Data);
RETURN_STATUS AsciiStrHexToUintnS(IN CONST CHAR8 *String, OUT CHAR8 **EndPointer OPTIONAL, OUT UINTN *Data);
UINTN AsciiStrDecimalToUintn(IN CONST CHAR8 *String);
UINTN AsciiStrHexToUintn(IN CONST CHAR8 *String);

CHAR8 AsciiCharToUpper(IN CHAR8 Chr);

// ---- Checksums -----------------------------------------------------------------------------------------------

// The CRC-32 of the UEFI specification (IEEE 802.3, reflected, initial and final XOR 0xFFFFFFFF), as
// EFI_BOOT_SERVICES.CalculateCrc32 computes it.
UINT32 CalculateCrc32(IN CONST VOID *Buffer, IN UINTN Length);

// ---- Unaligned access and 64-bit arithmetic ------------------------------------------------------------------

UINT16 ReadUnaligned16(IN CONST UINT16 *Buffer);
UINT32 ReadUnaligned32(IN CONST UINT32 *Buffer);
UINT64 ReadUnaligned64(IN CONST UINT64 *Buffer);
UINT16 WriteUnaligned16(OUT UINT16 *Buffer, IN UINT16 Value);
UINT32 WriteUnaligned32(OUT UINT32 *Buffer, IN UINT32 Value);
UINT64 WriteUnaligned64(OUT UINT64 *Buffer, IN UINT64 Value);

UINT64 LShiftU64(IN UINT64 Operand, IN UINTN Count);  // Count < 64
UINT64 RShiftU64(IN UINT64 Operand, IN UINTN Count);
UINT64 MultU64x32(IN UINT64 Multiplicand, IN UINT32 Multiplier);
UINT64 DivU64x32(IN UINT64 Dividend, IN UINT32 Divisor);
UINT64 DivU64x32Remainder(IN UINT64 Dividend, IN UINT32 Divisor, OUT UINT32 *Remainder OPTIONAL);

// ---- Doubly linked lists -------------------------------------------------------------------------------------

typedef struct _LIST_ENTRY LIST_ENTRY;
struct _LIST_ENTRY {
  LIST_ENTRY *ForwardLink;
  LIST_ENTRY *BackLink;
};

#define INITIALIZE_LIST_HEAD_VARIABLE(ListHead) {&(ListHead), &(ListHead)}

LIST_ENTRY *InitializeListHead(IN OUT LIST_ENTRY *ListHead);
LIST_ENTRY *InsertHeadList(IN OUT LIST_ENTRY *ListHead, IN OUT LIST_ENTRY *Entry);
LIST_ENTRY *InsertTailList(IN OUT LIST_ENTRY *ListHead, IN OUT LIST_ENTRY *Entry);
LIST_ENTRY *GetFirstNode(IN CONST LIST_ENTRY *List);
LIST_ENTRY *GetNextNode(IN CONST LIST_ENTRY *List, IN CONST LIST_ENTRY *Node);
BOOLEAN IsListEmpty(IN CONST LIST_ENTRY *ListHead);
BOOLEAN IsNull(IN CONST LIST_ENTRY *List, IN CONST LIST_ENTRY *Node);  // Node is the head itself
BOOLEAN IsNodeAtEnd(IN CONST LIST_ENTRY *List, IN CONST LIST_ENTRY *Node);
LIST_ENTRY *RemoveEntryList(IN CONST LIST_ENTRY *Entry);  // returns the entry that followed

// ---- Processor -----------------------------------------------------------------------------------------------

VOID CpuPause(VOID);
