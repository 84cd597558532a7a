// The formatting engine behind every PrintLib function, written once for CHAR8/CHAR16 formats and outputs.
// Private to lib/PrintLib.
#pragma once
#include <Library/PrintLib.h>

namespace PrintCore {

// Formats into Buffer, which holds BufferCount characters of OutChar (terminator included). Returns the number
// of characters written before the terminator; nothing is written when BufferCount is 0.
UINTN FormatUnicodeFormat(CHAR16 *Buffer, UINTN BufferCount, const CHAR16 *Format, VA_LIST Marker);
UINTN FormatAsciiFormat(CHAR16 *Buffer, UINTN BufferCount, const CHAR8 *Format, VA_LIST Marker);
UINTN FormatUnicodeFormat(CHAR8 *Buffer, UINTN BufferCount, const CHAR16 *Format, VA_LIST Marker);
UINTN FormatAsciiFormat(CHAR8 *Buffer, UINTN BufferCount, const CHAR8 *Format, VA_LIST Marker);

// Name of a status as EDK II's %r prints it, or NULL for a value without a name.
const CHAR8 *StatusName(EFI_STATUS Status);

}  // namespace PrintCore
