// LoadImage, StartImage, Exit and UnloadImage for host images.
//
// Where an image comes from: a source buffer that holds a host shared object (ELF) or whose bytes were
// registered with RegisterHostImage (a driver that arrives inside a firmware image: the test names the .so that
// stands for those bytes); or a device path, which providers may resolve (file systems) and whose media file-path
// node may name a host .so directly. Each image handle carries EFI_LOADED_IMAGE_PROTOCOL and the loaded image
// device path protocol. An image whose entry point fails is unloaded as on firmware; interfaces or events it left
// behind that point into it are reported as violations, and its object then stays mapped so the model does not
// crash on them.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Protocol/LoadedImage.h>

#include <host/Diagnostics.h>
#include <host/EventSystem.h>
#include <host/HostImage.h>
#include <host/Pool.h>
#include <host/ProtocolDatabase.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

class ImageServices {
 public:
  // Turns a device path into image bytes (a provider's file system, say); nullopt when it does not know the path.
  using SourceResolver = std::function<std::optional<std::vector<uint8_t>>(const EFI_DEVICE_PATH_PROTOCOL *Path)>;

  ImageServices(ProtocolDatabase &Protocols, EventSystem &Events, PoolAllocator &Pool, Diagnostics &Diag);
  ~ImageServices();
  ImageServices(const ImageServices &) = delete;
  ImageServices &operator=(const ImageServices &) = delete;

  // The system table handed to every entry point, and the handle of the firmware itself (the parent of images the
  // platform loads). Set once by the Platform.
  VOID Bind(EFI_SYSTEM_TABLE *SystemTable, EFI_HANDLE FirmwareImage);

  EFI_STATUS LoadImage(BOOLEAN BootPolicy, EFI_HANDLE ParentImageHandle, EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                       VOID *SourceBuffer, UINTN SourceSize, EFI_HANDLE *ImageHandle);
  EFI_STATUS StartImage(EFI_HANDLE ImageHandle, UINTN *ExitDataSize, CHAR16 **ExitData);
  EFI_STATUS Exit(EFI_HANDLE ImageHandle, EFI_STATUS ExitStatus, UINTN ExitDataSize, CHAR16 *ExitData);
  EFI_STATUS UnloadImage(EFI_HANDLE ImageHandle);

  VOID RegisterHostImage(std::span<const uint8_t> Bytes, const std::filesystem::path &SharedObject);
  VOID AddSource(SourceResolver Resolver) { mResolvers.push_back(std::move(Resolver)); }

  bool IsImage(EFI_HANDLE Handle) const { return mImages.count(Handle) != 0; }
  // The image whose code or data contains Address (NULL when none does): who called a boot service.
  EFI_HANDLE OwnerOf(const void *Address) const;
  std::string NameOf(EFI_HANDLE Handle) const;
  EFI_HANDLE RunningImage() const { return mRunning.empty() ? nullptr : mRunning.back(); }
  size_t LoadedCount() const { return mImages.size(); }

 private:
  struct ImageRecord {
    std::unique_ptr<HostImage> Object;
    EFI_LOADED_IMAGE_PROTOCOL LoadedImage{};
    std::vector<uint8_t> FilePath;    // storage for LoadedImage.FilePath
    std::vector<uint8_t> DevicePath;  // storage for the loaded image device path (empty: NULL)
    bool Started = false;
  };

  std::optional<std::vector<uint8_t>> ReadSource(EFI_DEVICE_PATH_PROTOCOL *DevicePath, VOID *SourceBuffer,
                                                 UINTN SourceSize, std::string &Name, EFI_STATUS &Status);
  VOID Remove(EFI_HANDLE Handle);
  VOID ReportReferencesInto(const ImageRecord &Image);

  ProtocolDatabase &mProtocols;
  EventSystem &mEvents;
  PoolAllocator &mPool;
  Diagnostics &mDiag;
  EFI_SYSTEM_TABLE *mSystemTable = nullptr;
  EFI_HANDLE mFirmwareImage = nullptr;
  std::map<EFI_HANDLE, std::unique_ptr<ImageRecord>> mImages;
  std::vector<std::unique_ptr<HostImage>> mRetired;  // unloaded, but still referenced
  std::vector<std::pair<std::vector<uint8_t>, std::filesystem::path>> mRegistered;
  std::vector<SourceResolver> mResolvers;
  std::vector<EFI_HANDLE> mRunning;  // images whose entry point is on the stack, innermost last
};

}  // namespace host
