#include <host/DevicePath.h>

#include <cstring>

namespace host {
namespace {

constexpr size_t kNodeHeaderSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);

size_t NodeLength(const uint8_t *Node) { return size_t(Node[2]) | (size_t(Node[3]) << 8); }

bool IsEndOfEntirePath(const uint8_t *Node) {
  return Node[0] == END_DEVICE_PATH_TYPE && Node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

void AppendNode(std::vector<uint8_t> &Bytes, UINT8 Type, UINT8 SubType, const void *Data, size_t Size) {
  size_t Length = kNodeHeaderSize + Size;
  Bytes.push_back(Type);
  Bytes.push_back(SubType);
  Bytes.push_back(static_cast<uint8_t>(Length & 0xFF));
  Bytes.push_back(static_cast<uint8_t>(Length >> 8));
  const auto *From = static_cast<const uint8_t *>(Data);
  Bytes.insert(Bytes.end(), From, From + Size);
}

}  // namespace

std::vector<size_t> DevicePathNodeOffsets(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  std::vector<size_t> Offsets;
  if (Path == nullptr) {
    return Offsets;
  }
  const auto *Bytes = reinterpret_cast<const uint8_t *>(Path);
  size_t Offset = 0;
  while (Offset + kNodeHeaderSize <= kMaxDevicePathSize) {
    const uint8_t *Node = Bytes + Offset;
    size_t Length = NodeLength(Node);
    if (Length < kNodeHeaderSize || Offset + Length > kMaxDevicePathSize) {
      return {};
    }
    Offsets.push_back(Offset);
    if (IsEndOfEntirePath(Node)) {
      return Offsets;
    }
    Offset += Length;
  }
  return {};
}

std::optional<size_t> DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  std::vector<size_t> Offsets = DevicePathNodeOffsets(Path);
  if (Offsets.empty()) {
    return std::nullopt;
  }
  return Offsets.back() + NodeLength(reinterpret_cast<const uint8_t *>(Path) + Offsets.back());
}

std::optional<std::u16string> DevicePathFilePath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  std::vector<size_t> Offsets = DevicePathNodeOffsets(Path);
  const auto *Bytes = reinterpret_cast<const uint8_t *>(Path);
  std::optional<std::u16string> Text;
  for (size_t Offset : Offsets) {
    const uint8_t *Node = Bytes + Offset;
    if (Node[0] != kMediaDevicePathType || Node[1] != kMediaFilePathSubType) {
      continue;
    }
    size_t Units = (NodeLength(Node) - kNodeHeaderSize) / sizeof(char16_t);
    std::u16string Part(Units, u'\0');
    std::memcpy(Part.data(), Node + kNodeHeaderSize, Units * sizeof(char16_t));
    // Each node's text is NUL-terminated inside the node.
    Part.resize(std::min(Part.size(), Part.find(u'\0')));
    if (!Text) {
      Text.emplace();
    }
    // Consecutive file-path nodes are one path split at directory boundaries.
    if (!Text->empty() && Text->back() != u'\\' && !Part.empty() && Part.front() != u'\\') {
      Text->push_back(u'\\');
    }
    *Text += Part;
  }
  return Text;
}

DevicePathBuilder &DevicePathBuilder::Node(UINT8 Type, UINT8 SubType, const void *Data, size_t Size) {
  AppendNode(mBytes, Type, SubType, Data, Size);
  return *this;
}

DevicePathBuilder &DevicePathBuilder::Vendor(const EFI_GUID &Guid, UINT8 Type, UINT8 SubType) {
  return Node(Type, SubType, &Guid, sizeof(Guid));
}

DevicePathBuilder &DevicePathBuilder::FilePath(const std::u16string &Path) {
  return Node(kMediaDevicePathType, kMediaFilePathSubType, Path.c_str(), (Path.size() + 1) * sizeof(char16_t));
}

DevicePathBuilder &DevicePathBuilder::Append(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  std::optional<size_t> Size = DevicePathSize(Path);
  if (Size) {
    const auto *Bytes = reinterpret_cast<const uint8_t *>(Path);
    mBytes.insert(mBytes.end(), Bytes, Bytes + *Size - kNodeHeaderSize);
  }
  return *this;
}

std::vector<uint8_t> DevicePathBuilder::Bytes() const {
  std::vector<uint8_t> Result = mBytes;
  AppendNode(Result, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, nullptr, 0);
  return Result;
}

}  // namespace host
