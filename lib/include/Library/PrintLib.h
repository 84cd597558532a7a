// PrintLib: formatted output into a buffer with EDK II's format semantics (MdePkg/Include/Library/PrintLib.h).
//
// BufferSize is in bytes for every function. The output is always NUL-terminated within BufferSize (unless
// BufferSize cannot hold even the terminator, then nothing is written); what does not fit is cut. The result is
// the number of characters written, terminator excluded.
//
// Format: %[flags][width][.precision][L|l]type
//   flags: '-' left-justify, '0' pad numbers with zeros, '+' sign, ' ' blank before positives,
//          ',' thousands separators (decimal), 'L'/'l' the argument is 64-bit (INT64/UINT64);
//   width/precision: decimal digits or '*' (taken from the arguments as UINTN);
//   types: 's'/'S' CHAR16 string, 'a' CHAR8 string (NULL prints "<null string>"; precision limits the length),
//          'c' CHAR16 character (passed as UINTN), 'd'/'i' signed decimal, 'u' unsigned decimal,
//          'x' hexadecimal (digits 0-9, A-F), 'X' hexadecimal padded with zeros to the width,
//          'p' pointer (16 hexadecimal digits), 'g' EFI_GUID pointer, 'r' EFI_STATUS name, '%' itself.
//   Without 'L', d/i/u/x/X take an int-sized argument. Any other type character is printed as itself.
//   In the format, "\n" is written as "\r\n" (and "\n\r" too), as the UEFI console expects.
#pragma once
#include <uefi/UefiBaseType.h>

UINTN EFIAPI UnicodeSPrint(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR16 *FormatString, ...);
UINTN EFIAPI UnicodeVSPrint(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR16 *FormatString,
                            IN VA_LIST Marker);
UINTN EFIAPI UnicodeSPrintAsciiFormat(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR8 *FormatString,
                                      ...);
UINTN EFIAPI UnicodeVSPrintAsciiFormat(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize,
                                       IN CONST CHAR8 *FormatString, IN VA_LIST Marker);
UINTN EFIAPI AsciiSPrint(OUT CHAR8 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR8 *FormatString, ...);
UINTN EFIAPI AsciiVSPrint(OUT CHAR8 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR8 *FormatString,
                          IN VA_LIST Marker);
UINTN EFIAPI AsciiSPrintUnicodeFormat(OUT CHAR8 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR16 *FormatString,
                                      ...);
UINTN EFIAPI AsciiVSPrintUnicodeFormat(OUT CHAR8 *StartOfBuffer, IN UINTN BufferSize,
                                       IN CONST CHAR16 *FormatString, IN VA_LIST Marker);
