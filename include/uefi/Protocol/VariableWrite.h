// The variable write architectural protocol (PI specification, volume 2): the DXE core's sign that SetVariable
// works. It has no interface; drivers register a notification for its installation.
#pragma once
#include <uefi/UefiBaseType.h>

#define EFI_VARIABLE_WRITE_ARCH_PROTOCOL_GUID \
  {0x6441f818, 0x6362, 0x4e44, {0xb5, 0x70, 0x7d, 0xba, 0x31, 0xdd, 0x24, 0x53}}

inline EFI_GUID gEfiVariableWriteArchProtocolGuid = EFI_VARIABLE_WRITE_ARCH_PROTOCOL_GUID;
