// The variable architectural protocol (PI specification, volume 2): installed, without an interface, once
// GetVariable and GetNextVariableName work. SetVariable needs EFI_VARIABLE_WRITE_ARCH_PROTOCOL (VariableWrite.h).
#pragma once
#include <uefi/UefiBaseType.h>

#define EFI_VARIABLE_ARCH_PROTOCOL_GUID \
  {0x1e5668e2, 0x8481, 0x11d4, {0xbc, 0xf1, 0x00, 0x80, 0xc7, 0x3c, 0x88, 0x81}}

inline EFI_GUID gEfiVariableArchProtocolGuid = EFI_VARIABLE_ARCH_PROTOCOL_GUID;
