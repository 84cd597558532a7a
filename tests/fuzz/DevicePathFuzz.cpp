// Device paths come from variables, disks and other drivers: validation and the bounded node search must stay
// inside the bytes they are given whatever those bytes are, and agree with each other.
#include <Library/DevicePathLib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool Condition) {
  if (!Condition) {
    std::abort();
  }
}

void CheckFoundNode(const UINT8 *Start, size_t Size, const EFI_DEVICE_PATH_PROTOCOL *Node, UINT8 Type,
                    UINT8 SubType) {
  if (Node == nullptr) {
    return;
  }
  const auto *Bytes = reinterpret_cast<const UINT8 *>(Node);
  Check(Bytes >= Start && Bytes + sizeof(EFI_DEVICE_PATH_PROTOCOL) <= Start + Size);
  Check(Bytes + DevicePathNodeLength(Node) <= Start + Size);
  Check(DevicePathType(Node) == Type && DevicePathSubType(Node) == SubType);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size == 0) {
    return 0;
  }
  // An exactly sized heap copy, so that any read past the end is reported.
  std::vector<UINT8> Bytes(Data, Data + Size);
  const auto *Path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Bytes.data());

  const bool Valid = IsDevicePathValid(Path, Size);
  CheckFoundNode(Bytes.data(), Size, FindDevicePathNode(Path, 4, 1, Size), 4, 1);
  CheckFoundNode(Bytes.data(), Size, FindDevicePathNode(Path, 3, 5, Size), 3, 5);
  CheckFoundNode(Bytes.data(), Size, FindDevicePathNode(Path, Data[0], Size > 1 ? Data[1] : 0, Size), Data[0],
                 Size > 1 ? Data[1] : 0);
  if (Valid) {
    const UINTN PathSize = GetDevicePathSize(Path);
    Check(PathSize >= END_DEVICE_PATH_LENGTH && PathSize <= Size);
    Check(IsDevicePathValid(Path, PathSize));
    Check(!IsDevicePathValid(Path, PathSize - 1));
  }
  return 0;
}
