#include "EspFiles.h"

#include <Library/UefiBootServicesTableLib.h>

#include <uefi/Protocol/LoadedImage.h>
#include <uefi/Protocol/SimpleFileSystem.h>

#include "FileOwner.h"

namespace {

EFI_STATUS OpenOwnVolume(FileOwner &Root) {
  EFI_LOADED_IMAGE_PROTOCOL *LoadedImage = nullptr;
  EFI_STATUS Status =
      gBS->HandleProtocol(gImageHandle, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&LoadedImage));
  if (EFI_ERROR(Status)) return Status;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *FileSystem = nullptr;
  Status = gBS->HandleProtocol(LoadedImage->DeviceHandle, &gEfiSimpleFileSystemProtocolGuid,
                               reinterpret_cast<VOID **>(&FileSystem));
  if (EFI_ERROR(Status)) return Status;
  return FileSystem->OpenVolume(FileSystem, Root.Receive());
}

// Reads until end of file into a buffer that grows by doubling, bounded by kEspFileMaxSize.
EFI_STATUS ReadToEnd(EFI_FILE_PROTOCOL *File, UINT8 **Data, UINTN *Size) {
  UINTN Capacity = 64 * 1024;
  UINTN Used = 0;
  UINT8 *Buffer = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, Capacity, reinterpret_cast<VOID **>(&Buffer)))) {
    return EFI_OUT_OF_RESOURCES;
  }
  for (;;) {
    if (Used == Capacity) {
      if (Capacity >= kEspFileMaxSize) {
        gBS->FreePool(Buffer);
        return EFI_BAD_BUFFER_SIZE;
      }
      UINT8 *Larger = nullptr;
      if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, Capacity * 2, reinterpret_cast<VOID **>(&Larger)))) {
        gBS->FreePool(Buffer);
        return EFI_OUT_OF_RESOURCES;
      }
      gBS->CopyMem(Larger, Buffer, Used);
      gBS->FreePool(Buffer);
      Buffer = Larger;
      Capacity *= 2;
    }
    UINTN Chunk = Capacity - Used;
    EFI_STATUS Status = File->Read(File, &Chunk, Buffer + Used);
    if (EFI_ERROR(Status)) {
      gBS->FreePool(Buffer);
      return Status;
    }
    if (Chunk == 0) break;
    Used += Chunk;
  }
  *Data = Buffer;
  *Size = Used;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ReadEspFile(const CHAR16 *Path, UINT8 **Data, UINTN *Size) {
  FileOwner Root;
  EFI_STATUS Status = OpenOwnVolume(Root);
  if (EFI_ERROR(Status)) return Status;
  FileOwner File;
  Status = Root.Get()->Open(Root.Get(), File.Receive(), const_cast<CHAR16 *>(Path), EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(Status)) return Status;
  return ReadToEnd(File.Get(), Data, Size);
}
