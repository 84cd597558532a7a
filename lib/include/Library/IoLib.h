// IoLib: I/O port and memory-mapped register access (MdePkg/Include/Library/IoLib.h).
//
// In the firmware image these are real port instructions and volatile memory accesses. In a host image they
// go to the host model's hardware bus (HOST_IO_BUS_PROTOCOL); with no bus installed, reads return all ones (an
// unclaimed bus cycle) and writes are dropped. The write functions return the value written.
#pragma once
#include <uefi/UefiBaseType.h>

UINT8 IoRead8(IN UINTN Port);
UINT8 IoWrite8(IN UINTN Port, IN UINT8 Value);
UINT16 IoRead16(IN UINTN Port);
UINT16 IoWrite16(IN UINTN Port, IN UINT16 Value);
UINT32 IoRead32(IN UINTN Port);
UINT32 IoWrite32(IN UINTN Port, IN UINT32 Value);

UINT8 MmioRead8(IN UINTN Address);
UINT8 MmioWrite8(IN UINTN Address, IN UINT8 Value);
UINT16 MmioRead16(IN UINTN Address);
UINT16 MmioWrite16(IN UINTN Address, IN UINT16 Value);
UINT32 MmioRead32(IN UINTN Address);
UINT32 MmioWrite32(IN UINTN Address, IN UINT32 Value);
UINT64 MmioRead64(IN UINTN Address);
UINT64 MmioWrite64(IN UINTN Address, IN UINT64 Value);

// Read-modify-write helpers; each returns the value written.
UINT32 MmioOr32(IN UINTN Address, IN UINT32 OrData);
UINT32 MmioAnd32(IN UINTN Address, IN UINT32 AndData);
UINT32 MmioAndThenOr32(IN UINTN Address, IN UINT32 AndData, IN UINT32 OrData);
UINT16 IoOr16(IN UINTN Port, IN UINT16 OrData);
UINT16 IoAnd16(IN UINTN Port, IN UINT16 AndData);
