// DevicePathLib whole-path operations: validation, size, copies and concatenation in pool memory.
#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

namespace {

// Walks at most MaxSize bytes (MAX_UINTN: unbounded) looking for the first node for which Match returns TRUE.
// Returns the node, or NULL (with *Malformed set) when a node is shorter than its header or crosses MaxSize,
// or NULL (Malformed clear) when the end of the entire path is reached first; End receives the end node then.
template <typename MatchFn>
const EFI_DEVICE_PATH_PROTOCOL *Walk(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN MaxSize, MatchFn Match,
                                     bool *Malformed, const EFI_DEVICE_PATH_PROTOCOL **End) {
  *Malformed = true;
  *End = nullptr;
  if (Path == nullptr) {
    return nullptr;
  }
  UINTN Offset = 0;
  const auto *Base = reinterpret_cast<const UINT8 *>(Path);
  while (true) {
    if (MaxSize - Offset < END_DEVICE_PATH_LENGTH) {
      return nullptr;
    }
    const auto *Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Base + Offset);
    const UINTN Length = DevicePathNodeLength(Node);
    if (Length < END_DEVICE_PATH_LENGTH || Length > MaxSize - Offset) {
      return nullptr;
    }
    if (IsDevicePathEnd(Node)) {
      *Malformed = Length != END_DEVICE_PATH_LENGTH;
      *End = *Malformed ? nullptr : Node;
      return nullptr;
    }
    if (Match(Node)) {
      *Malformed = false;
      return Node;
    }
    Offset += Length;
  }
}

UINTN SizeWithoutEnd(const EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  const UINTN Size = GetDevicePathSize(DevicePath);
  return Size == 0 ? 0 : Size - END_DEVICE_PATH_LENGTH;
}

}  // namespace

BOOLEAN IsDevicePathValid(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath, IN UINTN MaxSize) {
  bool Malformed = true;
  const EFI_DEVICE_PATH_PROTOCOL *End = nullptr;
  Walk(DevicePath, MaxSize == 0 ? MAX_UINTN : MaxSize, [](const EFI_DEVICE_PATH_PROTOCOL *) { return false; },
       &Malformed, &End);
  return !Malformed && End != nullptr;
}

UINTN GetDevicePathSize(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  bool Malformed = true;
  const EFI_DEVICE_PATH_PROTOCOL *End = nullptr;
  Walk(DevicePath, MAX_UINTN, [](const EFI_DEVICE_PATH_PROTOCOL *) { return false; }, &Malformed, &End);
  if (Malformed || End == nullptr) {
    return 0;
  }
  return static_cast<UINTN>(reinterpret_cast<const UINT8 *>(End) - reinterpret_cast<const UINT8 *>(DevicePath)) +
         END_DEVICE_PATH_LENGTH;
}

EFI_DEVICE_PATH_PROTOCOL *DuplicateDevicePath(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  const UINTN Size = GetDevicePathSize(DevicePath);
  if (Size == 0) {
    return nullptr;
  }
  return static_cast<EFI_DEVICE_PATH_PROTOCOL *>(AllocateCopyPool(Size, DevicePath));
}

EFI_DEVICE_PATH_PROTOCOL *AppendDevicePath(IN CONST EFI_DEVICE_PATH_PROTOCOL *FirstDevicePath OPTIONAL,
                                           IN CONST EFI_DEVICE_PATH_PROTOCOL *SecondDevicePath OPTIONAL) {
  if (FirstDevicePath == nullptr && SecondDevicePath == nullptr) {
    auto *End = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(AllocatePool(END_DEVICE_PATH_LENGTH));
    if (End != nullptr) {
      SetDevicePathEndNode(End);
    }
    return End;
  }
  if (FirstDevicePath == nullptr) {
    return DuplicateDevicePath(SecondDevicePath);
  }
  if (SecondDevicePath == nullptr) {
    return DuplicateDevicePath(FirstDevicePath);
  }
  if (!IsDevicePathValid(FirstDevicePath, 0) || !IsDevicePathValid(SecondDevicePath, 0)) {
    return nullptr;
  }
  const UINTN FirstSize = SizeWithoutEnd(FirstDevicePath);
  const UINTN SecondSize = GetDevicePathSize(SecondDevicePath);
  auto *Result = static_cast<UINT8 *>(AllocatePool(FirstSize + SecondSize));
  if (Result != nullptr) {
    CopyMem(Result, FirstDevicePath, FirstSize);
    CopyMem(Result + FirstSize, SecondDevicePath, SecondSize);
  }
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Result);
}

EFI_DEVICE_PATH_PROTOCOL *AppendDevicePathNode(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath OPTIONAL,
                                               IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePathNode OPTIONAL) {
  if (DevicePathNode == nullptr) {
    return DevicePath == nullptr ? AppendDevicePath(nullptr, nullptr) : DuplicateDevicePath(DevicePath);
  }
  const UINTN NodeLength = DevicePathNodeLength(DevicePathNode);
  if (NodeLength < END_DEVICE_PATH_LENGTH) {
    return nullptr;
  }
  // The node alone, closed with an end node, then appended as a path.
  auto *NodePath = static_cast<UINT8 *>(AllocatePool(NodeLength + END_DEVICE_PATH_LENGTH));
  if (NodePath == nullptr) {
    return nullptr;
  }
  CopyMem(NodePath, DevicePathNode, NodeLength);
  SetDevicePathEndNode(NodePath + NodeLength);
  auto *Result = AppendDevicePath(DevicePath, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(NodePath));
  FreePool(NodePath);
  return Result;
}

EFI_DEVICE_PATH_PROTOCOL *CreateDeviceNode(IN UINT8 NodeType, IN UINT8 NodeSubType, IN UINT16 NodeLength) {
  if (NodeLength < END_DEVICE_PATH_LENGTH) {
    return nullptr;
  }
  auto *Node = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(AllocateZeroPool(NodeLength));
  if (Node != nullptr) {
    Node->Type = NodeType;
    Node->SubType = NodeSubType;
    SetDevicePathNodeLength(Node, NodeLength);
  }
  return Node;
}

EFI_DEVICE_PATH_PROTOCOL *DevicePathFromHandle(IN EFI_HANDLE Handle) {
  if (gBS == nullptr) {
    return nullptr;
  }
  VOID *Interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, &Interface))) {
    return nullptr;
  }
  return static_cast<EFI_DEVICE_PATH_PROTOCOL *>(Interface);
}

EFI_DEVICE_PATH_PROTOCOL *FindDevicePathNode(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath, IN UINT8 NodeType,
                                             IN UINT8 NodeSubType, IN UINTN MaxSize) {
  bool Malformed = true;
  const EFI_DEVICE_PATH_PROTOCOL *End = nullptr;
  const EFI_DEVICE_PATH_PROTOCOL *Found = Walk(
      DevicePath, MaxSize == 0 ? MAX_UINTN : MaxSize,
      [NodeType, NodeSubType](const EFI_DEVICE_PATH_PROTOCOL *Node) {
        return Node->Type == NodeType && Node->SubType == NodeSubType;
      },
      &Malformed, &End);
  return const_cast<EFI_DEVICE_PATH_PROTOCOL *>(Found);
}
