// DevicePathLib node access: the generic 4-byte header every node starts with. The 16-bit length is read
// byte by byte, as nodes are packed and often unaligned.
#include <Library/DevicePathLib.h>

UINT8 DevicePathType(IN CONST VOID *Node) { return static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Node)->Type; }

UINT8 DevicePathSubType(IN CONST VOID *Node) {
  return static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Node)->SubType;
}

UINTN DevicePathNodeLength(IN CONST VOID *Node) {
  const auto *Header = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Node);
  return static_cast<UINTN>(Header->Length[0]) | (static_cast<UINTN>(Header->Length[1]) << 8);
}

EFI_DEVICE_PATH_PROTOCOL *NextDevicePathNode(IN CONST VOID *Node) {
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(const_cast<UINT8 *>(static_cast<const UINT8 *>(Node)) +
                                                      DevicePathNodeLength(Node));
}

BOOLEAN IsDevicePathEndType(IN CONST VOID *Node) { return DevicePathType(Node) == END_DEVICE_PATH_TYPE; }

BOOLEAN IsDevicePathEnd(IN CONST VOID *Node) {
  return IsDevicePathEndType(Node) && DevicePathSubType(Node) == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

BOOLEAN IsDevicePathEndInstance(IN CONST VOID *Node) {
  return IsDevicePathEndType(Node) && DevicePathSubType(Node) == END_INSTANCE_DEVICE_PATH_SUBTYPE;
}

UINT16 SetDevicePathNodeLength(IN OUT VOID *Node, IN UINTN Length) {
  auto *Header = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(Node);
  Header->Length[0] = static_cast<UINT8>(Length & 0xFF);
  Header->Length[1] = static_cast<UINT8>((Length >> 8) & 0xFF);
  return static_cast<UINT16>(Length);
}

VOID SetDevicePathEndNode(OUT VOID *Node) {
  auto *Header = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(Node);
  Header->Type = END_DEVICE_PATH_TYPE;
  Header->SubType = END_ENTIRE_DEVICE_PATH_SUBTYPE;
  SetDevicePathNodeLength(Header, END_DEVICE_PATH_LENGTH);
}
