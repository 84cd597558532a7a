#include <host/DevicePath.h>
#include <host/ImageServices.h>

#include <fstream>
#include <iterator>

namespace host {
namespace {

// Exit() leaves the entry point of the running image at once, like the long jump of a DXE core: the exception
// unwinds the image's frames back to the StartImage that called it.
struct ImageExit {
  EFI_HANDLE Image;
  EFI_STATUS Status;
  UINTN DataSize;
  CHAR16 *Data;
};

std::optional<std::vector<uint8_t>> ReadHostFile(const std::filesystem::path &Path) {
  std::ifstream File(Path, std::ios::binary);
  if (!File) {
    return std::nullopt;
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

std::filesystem::path HostPathOf(const std::u16string &Text) {
  std::string Path;
  for (char16_t Unit : Text) {
    // Host image paths are plain ASCII file names; a backslash is the UEFI separator.
    Path.push_back(Unit == u'\\' ? '/' : static_cast<char>(Unit));
  }
  return Path;
}

std::vector<uint8_t> CopyDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  std::optional<size_t> Size = Path ? DevicePathSize(Path) : std::nullopt;
  if (!Size) {
    return {};
  }
  const auto *Bytes = reinterpret_cast<const uint8_t *>(Path);
  return std::vector<uint8_t>(Bytes, Bytes + *Size);
}

}  // namespace

ImageServices::ImageServices(ProtocolDatabase &Protocols, EventSystem &Events, PoolAllocator &Pool,
                             Diagnostics &Diag)
    : mProtocols(Protocols), mEvents(Events), mPool(Pool), mDiag(Diag) {}

ImageServices::~ImageServices() = default;

VOID ImageServices::Bind(EFI_SYSTEM_TABLE *SystemTable, EFI_HANDLE FirmwareImage) {
  mSystemTable = SystemTable;
  mFirmwareImage = FirmwareImage;
}

VOID ImageServices::RegisterHostImage(std::span<const uint8_t> Bytes, const std::filesystem::path &SharedObject) {
  mRegistered.emplace_back(std::vector<uint8_t>(Bytes.begin(), Bytes.end()), SharedObject);
}

EFI_HANDLE ImageServices::OwnerOf(const void *Address) const {
  for (const auto &[Handle, Image] : mImages) {
    if (Image->Object && Image->Object->Contains(Address)) {
      return Handle;
    }
  }
  return nullptr;
}

std::string ImageServices::NameOf(EFI_HANDLE Handle) const {
  auto Found = mImages.find(Handle);
  if (Found == mImages.end()) {
    return Handle == mFirmwareImage && Handle != nullptr ? "firmware" : "";
  }
  return Found->second->Object ? Found->second->Object->Name() : "";
}

std::optional<std::vector<uint8_t>> ImageServices::ReadSource(EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                                                              VOID *SourceBuffer, UINTN SourceSize,
                                                              std::string &Name, EFI_STATUS &Status) {
  if (SourceBuffer != nullptr) {
    std::span<const uint8_t> Bytes(static_cast<const uint8_t *>(SourceBuffer), SourceSize);
    for (const auto &[Key, SharedObject] : mRegistered) {
      if (std::equal(Key.begin(), Key.end(), Bytes.begin(), Bytes.end())) {
        Name = SharedObject.stem().string();
        auto File = ReadHostFile(SharedObject);
        Status = File ? EFI_SUCCESS : EFI_NOT_FOUND;
        return File;
      }
    }
    if (HostImage::LooksLikeHostImage(Bytes)) {
      Name = "image from buffer";
      return std::vector<uint8_t>(Bytes.begin(), Bytes.end());
    }
    // A PE image is a real image type the host cannot run; anything else is not an image at all.
    Status = SourceSize >= 2 && Bytes[0] == 'M' && Bytes[1] == 'Z' ? EFI_UNSUPPORTED : EFI_LOAD_ERROR;
    return std::nullopt;
  }
  for (const auto &Resolver : mResolvers) {
    if (auto Bytes = Resolver(DevicePath)) {
      Name = "image from device path";
      return Bytes;
    }
  }
  std::optional<std::u16string> FilePath = DevicePathFilePath(DevicePath);
  if (!FilePath) {
    Status = EFI_NOT_FOUND;
    return std::nullopt;
  }
  std::filesystem::path HostPath = HostPathOf(*FilePath);
  Name = HostPath.stem().string();
  auto Bytes = ReadHostFile(HostPath);
  Status = Bytes ? EFI_SUCCESS : EFI_NOT_FOUND;
  return Bytes;
}

EFI_STATUS ImageServices::LoadImage(BOOLEAN, EFI_HANDLE ParentImageHandle, EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                                    VOID *SourceBuffer, UINTN SourceSize, EFI_HANDLE *ImageHandle) {
  if (ImageHandle == nullptr || (ParentImageHandle != mFirmwareImage && !IsImage(ParentImageHandle)) ||
      ParentImageHandle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (DevicePath == nullptr && SourceBuffer == nullptr) {
    return EFI_NOT_FOUND;
  }
  std::string Name;
  EFI_STATUS Status = EFI_SUCCESS;
  std::optional<std::vector<uint8_t>> Bytes = ReadSource(DevicePath, SourceBuffer, SourceSize, Name, Status);
  if (!Bytes) {
    return Status;
  }
  std::string Error;
  auto Record = std::make_unique<ImageRecord>();
  Record->Object = HostImage::Load(*Bytes, Name, Error);
  if (!Record->Object) {
    mDiag.Report("LoadImage: " + Error);
    return EFI_LOAD_ERROR;
  }
  // The device the image came from and the path of the file on it.
  EFI_HANDLE DeviceHandle = nullptr;
  EFI_DEVICE_PATH_PROTOCOL *Remaining = DevicePath;
  if (DevicePath != nullptr &&
      mProtocols.LocateDevicePath(&gEfiDevicePathProtocolGuid, &Remaining, &DeviceHandle) != EFI_SUCCESS) {
    Remaining = DevicePath;
  }
  Record->FilePath = CopyDevicePath(Remaining);
  Record->DevicePath = CopyDevicePath(DevicePath);

  EFI_LOADED_IMAGE_PROTOCOL &Loaded = Record->LoadedImage;
  Loaded.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  Loaded.ParentHandle = ParentImageHandle;
  Loaded.SystemTable = mSystemTable;
  Loaded.DeviceHandle = DeviceHandle;
  Loaded.FilePath = Record->FilePath.empty() ? nullptr
                                             : reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Record->FilePath.data());
  Loaded.ImageBase = Record->Object->Base();
  Loaded.ImageSize = Record->Object->Size();
  Loaded.ImageCodeType = EfiBootServicesCode;
  Loaded.ImageDataType = EfiBootServicesData;

  EFI_HANDLE Handle = nullptr;
  VOID *ImageDevicePath = Record->DevicePath.empty() ? nullptr : Record->DevicePath.data();
  ProtocolDatabase::InterfacePair Pairs[] = {{&gEfiLoadedImageProtocolGuid, &Loaded},
                                             {&gEfiLoadedImageDevicePathProtocolGuid, ImageDevicePath}};
  Status = mProtocols.InstallMultipleProtocolInterfaces(&Handle, Pairs);
  if (Status != EFI_SUCCESS) {
    return Status;
  }
  mImages.emplace(Handle, std::move(Record));
  *ImageHandle = Handle;
  return EFI_SUCCESS;
}

EFI_STATUS ImageServices::StartImage(EFI_HANDLE ImageHandle, UINTN *ExitDataSize, CHAR16 **ExitData) {
  auto Found = mImages.find(ImageHandle);
  if (Found == mImages.end() || Found->second->Started) {
    return EFI_INVALID_PARAMETER;
  }
  ImageRecord &Image = *Found->second;
  Image.Started = true;
  if (ExitDataSize != nullptr) *ExitDataSize = 0;
  if (ExitData != nullptr) *ExitData = nullptr;

  struct RunningScope {
    std::vector<EFI_HANDLE> &Stack;
    RunningScope(std::vector<EFI_HANDLE> &Running, EFI_HANDLE Handle) : Stack(Running) { Stack.push_back(Handle); }
    ~RunningScope() { Stack.pop_back(); }
  };
  EFI_STATUS Status;
  EFI_TPL StartTpl = mEvents.CurrentTpl();
  {
    RunningScope Running(mRunning, ImageHandle);
    try {
      Status = Image.Object->Entry()(ImageHandle, mSystemTable);
    } catch (const ImageExit &Leave) {
      if (Leave.Image != ImageHandle) {
        throw;
      }
      Status = Leave.Status;
      if (ExitDataSize != nullptr && ExitData != nullptr) {
        *ExitDataSize = Leave.DataSize;
        *ExitData = Leave.Data;
      } else if (Leave.Data != nullptr) {
        mPool.Free(Leave.Data);
      }
    }
  }
  if (mEvents.CurrentTpl() != StartTpl) {
    // As a DXE core does: complain, and put the TPL back where the image found it.
    mDiag.Report("image " + Image.Object->Name() + " left its entry point at TPL " +
                 std::to_string(mEvents.CurrentTpl()) + " instead of " + std::to_string(StartTpl));
    if (mEvents.CurrentTpl() > StartTpl) {
      mEvents.RestoreTpl(StartTpl);
    } else {
      mEvents.RaiseTpl(StartTpl);
    }
  }
  if (EFI_ERROR(Status)) {
    // A driver whose entry point fails does not stay resident.
    Remove(ImageHandle);
  }
  return Status;
}

EFI_STATUS ImageServices::Exit(EFI_HANDLE ImageHandle, EFI_STATUS ExitStatus, UINTN ExitDataSize,
                               CHAR16 *ExitData) {
  auto Found = mImages.find(ImageHandle);
  if (Found == mImages.end()) {
    return EFI_INVALID_PARAMETER;
  }
  if (!Found->second->Started) {
    Remove(ImageHandle);
    return EFI_SUCCESS;
  }
  if (ImageHandle != RunningImage()) {
    return EFI_INVALID_PARAMETER;
  }
  throw ImageExit{ImageHandle, ExitStatus, ExitDataSize, ExitData};
}

EFI_STATUS ImageServices::UnloadImage(EFI_HANDLE ImageHandle) {
  auto Found = mImages.find(ImageHandle);
  if (Found == mImages.end()) {
    return EFI_INVALID_PARAMETER;
  }
  ImageRecord &Image = *Found->second;
  if (Image.Started) {
    // A started image decides itself whether it can go, through the unload function it put in its protocol.
    if (Image.LoadedImage.Unload == nullptr) {
      return EFI_UNSUPPORTED;
    }
    EFI_STATUS Status = Image.LoadedImage.Unload(ImageHandle);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  Remove(ImageHandle);
  return EFI_SUCCESS;
}

VOID ImageServices::ReportReferencesInto(const ImageRecord &Image) {
  const HostImage &Object = *Image.Object;
  for (const auto &Left : mProtocols.InterfacesIn(Object.Base(), Object.Size())) {
    char Guid[48];
    std::snprintf(Guid, sizeof(Guid), "%08x-%04x-%04x", Left.Protocol.Data1, Left.Protocol.Data2,
                  Left.Protocol.Data3);
    mDiag.Report("image " + Object.Name() + " was unloaded but an interface " + Guid +
                 "... installed on a handle points into it");
  }
  for (size_t Count = mEvents.EventsReferencing(Object.Base(), Object.Size()).size(); Count > 0; Count--) {
    mDiag.Report("image " + Object.Name() + " was unloaded but one of its events is still open");
  }
}

VOID ImageServices::Remove(EFI_HANDLE Handle) {
  auto Found = mImages.find(Handle);
  std::unique_ptr<ImageRecord> Image = std::move(Found->second);
  mImages.erase(Found);
  mProtocols.UninstallProtocolInterface(Handle, &gEfiLoadedImageProtocolGuid, &Image->LoadedImage);
  VOID *ImageDevicePath = Image->DevicePath.empty() ? nullptr : Image->DevicePath.data();
  mProtocols.UninstallProtocolInterface(Handle, &gEfiLoadedImageDevicePathProtocolGuid, ImageDevicePath);
  size_t Before = mDiag.Violations().size();
  ReportReferencesInto(*Image);
  if (mDiag.Violations().size() != Before) {
    Image->Object->KeepMapped();
    mRetired.push_back(std::move(Image->Object));
  }
}

}  // namespace host
