// Device paths as the model reads them (bounded: a node shorter than its header or a path without an end within
// the limit is malformed, never an endless walk) and builds them for tests and providers.
#pragma once
#include <uefi/Uefi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

inline constexpr UINT8 kMediaDevicePathType = 0x04;
inline constexpr UINT8 kMediaFilePathSubType = 0x04;
inline constexpr UINT8 kMediaVendorSubType = 0x03;
inline constexpr UINT8 kHardwareDevicePathType = 0x01;
inline constexpr UINT8 kHardwareVendorSubType = 0x04;

// Longest device path the model accepts from a driver.
inline constexpr size_t kMaxDevicePathSize = 64 * 1024;

// Size in bytes including the end node of the first instance's end-of-entire-path, or nullopt when malformed.
std::optional<size_t> DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path);

// Byte offsets at which each node of Path starts, end node included (empty when malformed).
std::vector<size_t> DevicePathNodeOffsets(const EFI_DEVICE_PATH_PROTOCOL *Path);

// The concatenated text of the media file-path nodes of Path, or nullopt when it has none or is malformed.
std::optional<std::u16string> DevicePathFilePath(const EFI_DEVICE_PATH_PROTOCOL *Path);

// Builds a device path node by node; End() is added by Bytes()/Path() when missing.
class DevicePathBuilder {
 public:
  DevicePathBuilder &Node(UINT8 Type, UINT8 SubType, const void *Data, size_t Size);
  DevicePathBuilder &Vendor(const EFI_GUID &Guid, UINT8 Type = kHardwareDevicePathType,
                            UINT8 SubType = kHardwareVendorSubType);
  DevicePathBuilder &FilePath(const std::u16string &Path);
  DevicePathBuilder &Append(const EFI_DEVICE_PATH_PROTOCOL *Path);  // a whole path without its end node
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint8_t> mBytes;
};

// Owning storage for a built device path with a typed view.
class DevicePathBuffer {
 public:
  DevicePathBuffer() = default;
  explicit DevicePathBuffer(std::vector<uint8_t> Bytes) : mBytes(std::move(Bytes)) {}
  EFI_DEVICE_PATH_PROTOCOL *Path() { return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(mBytes.data()); }
  size_t Size() const { return mBytes.size(); }

 private:
  std::vector<uint8_t> mBytes;
};

}  // namespace host
