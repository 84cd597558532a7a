// What the UefiHiiLib sources share: the opcode buffer behind an opcode handle, protocol lookups and the
// readers of configuration strings.
#pragma once
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ProtocolLookup.h>
#include <uefi/Protocol/FormBrowser2.h>
#include <uefi/Protocol/HiiConfigRouting.h>
#include <uefi/Protocol/HiiDatabase.h>
#include <uefi/Protocol/HiiString.h>

// The object an opcode handle points to: a pool buffer that grows as opcodes are appended.
struct HII_LIB_OPCODE_BUFFER {
  UINT8 *Buffer;
  UINTN BufferSize;
  UINTN Position;  // bytes used; always <= BufferSize
};

// The HII protocols, located on each use: the library keeps no state that could go stale.
template <typename T>
T *InternalHiiProtocol() {
  T *Interface = nullptr;
  if (EFI_ERROR(LocateProtocol(&Interface))) {
    return nullptr;
  }
  return Interface;
}

// ---- Reading configuration strings ----------------------------------------------------------------------------

// The value of a hex digit, or -1.
INTN InternalHiiHexDigit(CHAR16 Char);

// The number of characters of the element value at Value: up to the next '&' or the end of the string.
UINTN InternalHiiValueLength(CONST CHAR16 *Value);

// Decodes Length hex characters as bytes, two characters per byte, first character = high nibble (the GUID=
// and PATH= encodings). A pool buffer of Length / 2 bytes, or NULL for an odd length or a non-hex character.
UINT8 *InternalHiiHexToBytes(CONST CHAR16 *Hex, UINTN Length);

// Decodes Length hex characters as CHAR16s, four characters per CHAR16 (the NAME= encoding). A null-terminated
// pool string, or NULL.
CHAR16 *InternalHiiHexToName(CONST CHAR16 *Hex, UINTN Length);

// Reads the hex number that starts at String (the value of an OFFSET= or WIDTH= element); FALSE when it is
// empty, too long for UINTN or not hex.
BOOLEAN InternalHiiReadHexNumber(CONST CHAR16 *String, UINTN *Value);
