// DevicePathLib: generic device-path node access and whole-path operations with EDK II's contracts
// (MdePkg/Include/Library/DevicePathLib.h). Paths are built in boot-services pool.
//
// A device path from outside (a variable, a disk, another driver) is walked only after IsDevicePathValid with
// the size of the buffer it came in, or through the bounded finder at the end of this header.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Protocol/DevicePath.h>

#define END_DEVICE_PATH_LENGTH (sizeof(EFI_DEVICE_PATH_PROTOCOL))

UINT8 DevicePathType(IN CONST VOID *Node);
UINT8 DevicePathSubType(IN CONST VOID *Node);
UINTN DevicePathNodeLength(IN CONST VOID *Node);
EFI_DEVICE_PATH_PROTOCOL *NextDevicePathNode(IN CONST VOID *Node);
BOOLEAN IsDevicePathEndType(IN CONST VOID *Node);       // type 0x7F, any subtype
BOOLEAN IsDevicePathEnd(IN CONST VOID *Node);           // end of the entire path
BOOLEAN IsDevicePathEndInstance(IN CONST VOID *Node);   // end of one instance
UINT16 SetDevicePathNodeLength(IN OUT VOID *Node, IN UINTN Length);  // Length must fit 16 bits
VOID SetDevicePathEndNode(OUT VOID *Node);

// TRUE when every node is at least 4 bytes, the nodes and the end node fit in MaxSize bytes (0: no limit) and
// the path ends with an end-of-entire-path node of length 4. NULL is not valid.
BOOLEAN IsDevicePathValid(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath, IN UINTN MaxSize);
// Bytes of the path including its end node; 0 for NULL or an invalid path.
UINTN GetDevicePathSize(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath);
EFI_DEVICE_PATH_PROTOCOL *DuplicateDevicePath(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath);
// First's nodes followed by Second's; either may be NULL (a NULL pair gives an end node alone).
EFI_DEVICE_PATH_PROTOCOL *AppendDevicePath(IN CONST EFI_DEVICE_PATH_PROTOCOL *FirstDevicePath OPTIONAL,
                                           IN CONST EFI_DEVICE_PATH_PROTOCOL *SecondDevicePath OPTIONAL);
EFI_DEVICE_PATH_PROTOCOL *AppendDevicePathNode(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath OPTIONAL,
                                               IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePathNode OPTIONAL);
// A zeroed node of NodeLength bytes (at least 4) with its header filled in.
EFI_DEVICE_PATH_PROTOCOL *CreateDeviceNode(IN UINT8 NodeType, IN UINT8 NodeSubType, IN UINT16 NodeLength);
// The EFI_DEVICE_PATH_PROTOCOL installed on Handle, or NULL.
EFI_DEVICE_PATH_PROTOCOL *DevicePathFromHandle(IN EFI_HANDLE Handle);

// ---- Bounded search (not part of EDK II) ---------------------------------------------------------------------

// The first node of NodeType/NodeSubType before the end of the entire path, walking at most MaxSize bytes
// (0: no limit). NULL when there is none or when a node is malformed (shorter than 4 bytes or crossing
// MaxSize) before it is reached.
EFI_DEVICE_PATH_PROTOCOL *FindDevicePathNode(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath, IN UINT8 NodeType,
                                             IN UINT8 NodeSubType, IN UINTN MaxSize);
