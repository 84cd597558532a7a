// The host model's hardware bus, reached by the library's IoLib in host images (a real image accesses the
// hardware directly). Installed by the host model only; never present on firmware.
#pragma once
#include <uefi/UefiBaseType.h>

#define HOST_IO_BUS_PROTOCOL_GUID \
  {0x5a8e3c1d, 0x2b7f, 0x4c90, {0x9e, 0x31, 0x6d, 0x48, 0xa2, 0x0c, 0x7b, 0x15}}

typedef struct _HOST_IO_BUS_PROTOCOL HOST_IO_BUS_PROTOCOL;

typedef enum { HostIoSpaceMemory, HostIoSpacePort } HOST_IO_SPACE;

// Width is 1, 2, 4 or 8 bytes. Reads of addresses the test did not program return all ones, as an
// unclaimed bus cycle does.
typedef UINT64(EFIAPI *HOST_IO_BUS_READ)(IN HOST_IO_BUS_PROTOCOL *This, IN HOST_IO_SPACE Space, IN UINT64 Address,
                                         IN UINTN Width);
typedef VOID(EFIAPI *HOST_IO_BUS_WRITE)(IN HOST_IO_BUS_PROTOCOL *This, IN HOST_IO_SPACE Space, IN UINT64 Address,
                                        IN UINTN Width, IN UINT64 Value);

struct _HOST_IO_BUS_PROTOCOL {
  HOST_IO_BUS_READ Read;
  HOST_IO_BUS_WRITE Write;
};

inline EFI_GUID gHostIoBusProtocolGuid = HOST_IO_BUS_PROTOCOL_GUID;
EFI_PROTOCOL_GUID_TRAIT(HOST_IO_BUS_PROTOCOL, gHostIoBusProtocolGuid);
