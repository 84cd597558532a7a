// File systems the firmware found on the board's disks, as the drivers will see them: "listfs" reports each
// Simple File System by its device path text (and whether a given file is on it); "fswrite" writes a file on the
// first one whose device path contains a given text, so a test can read it back from the disk image afterwards.
#include <Library/UefiBootServicesTableLib.h>
#include <uefi/Protocol/DevicePath.h>
#include <uefi/Protocol/DevicePathToText.h>
#include <uefi/Protocol/SimpleFileSystem.h>

#include "FileOwner.h"
#include "ShimCommands.h"

namespace {

constexpr UINTN kPathChars = 160;

// Device path text of a handle, in a pool buffer the caller frees (nullptr when unavailable).
CHAR16 *DevicePathText(EFI_HANDLE Handle) {
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *ToText = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&Path))) ||
      EFI_ERROR(gBS->LocateProtocol(&gEfiDevicePathToTextProtocolGuid, nullptr, reinterpret_cast<VOID **>(&ToText)))) {
    return nullptr;
  }
  return ToText->ConvertDevicePathToText(Path, FALSE, FALSE);
}

BOOLEAN Contains(const CHAR16 *Text, const ScenarioWord &Word) {
  for (UINTN Start = 0; Text != nullptr && Text[Start] != 0; Start++) {
    UINTN Index = 0;
    while (Index < Word.Length && Text[Start + Index] == static_cast<CHAR16>(Word.Text[Index])) Index++;
    if (Index == Word.Length) return TRUE;
  }
  return FALSE;
}

EFI_STATUS OpenVolume(EFI_HANDLE Handle, FileOwner &Root) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *FileSystem = nullptr;
  EFI_STATUS Status =
      gBS->HandleProtocol(Handle, &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&FileSystem));
  if (EFI_ERROR(Status)) return Status;
  return FileSystem->OpenVolume(FileSystem, Root.Receive());
}

// Every Simple File System handle, in a pool buffer the caller frees.
EFI_STATUS FileSystemHandles(EFI_HANDLE **Handles, UINTN *Count) {
  // Drivers of disks that appeared late (USB) may not be connected yet; connecting everything is what a boot
  // manager does before it looks for boot options.
  EFI_HANDLE *All = nullptr;
  UINTN AllCount = 0;
  if (!EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &AllCount, &All))) {
    for (UINTN Index = 0; Index < AllCount; Index++) gBS->ConnectController(All[Index], nullptr, nullptr, TRUE);
    gBS->FreePool(All);
  }
  return gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, Count, Handles);
}

}  // namespace

EFI_STATUS CmdListFileSystems(const ScenarioLine &Line, ReportLine &Report) {
  CHAR16 Probe[kPathChars];
  if (Line.WordCount == 2 && !WordToWide(Line.Words[1], Probe, kPathChars)) return EFI_INVALID_PARAMETER;
  EFI_HANDLE *Handles = nullptr;
  UINTN Count = 0;
  EFI_STATUS Status = FileSystemHandles(&Handles, &Count);
  if (EFI_ERROR(Status)) return Status;
  for (UINTN Index = 0; Index < Count; Index++) {
    CHAR16 *Text = DevicePathText(Handles[Index]);
    ReportLine Volume("fs path=");
    Volume.Wide(Text != nullptr ? Text : u"?");
    if (Line.WordCount == 2) {
      FileOwner Root, File;
      BOOLEAN Has = !EFI_ERROR(OpenVolume(Handles[Index], Root)) &&
                    !EFI_ERROR(Root.Get()->Open(Root.Get(), File.Receive(), Probe, EFI_FILE_MODE_READ, 0));
      Volume.Text(Has ? " has=1" : " has=0");
    }
    Volume.End();
    if (Text != nullptr) gBS->FreePool(Text);
  }
  gBS->FreePool(Handles);
  Report.Text(" count=").Decimal(Count);
  return EFI_SUCCESS;
}

EFI_STATUS CmdFileSystemWrite(const ScenarioLine &Line, ReportLine &Report) {
  CHAR16 Path[kPathChars];
  if (!WordToWide(Line.Words[2], Path, kPathChars)) return EFI_INVALID_PARAMETER;
  EFI_HANDLE *Handles = nullptr;
  UINTN Count = 0;
  EFI_STATUS Status = FileSystemHandles(&Handles, &Count);
  if (EFI_ERROR(Status)) return Status;
  Status = EFI_NOT_FOUND;
  for (UINTN Index = 0; Index < Count && Status == EFI_NOT_FOUND; Index++) {
    CHAR16 *Text = DevicePathText(Handles[Index]);
    BOOLEAN Match = Contains(Text, Line.Words[1]);
    if (Text != nullptr) gBS->FreePool(Text);
    if (!Match) continue;
    FileOwner Root, File;
    Status = OpenVolume(Handles[Index], Root);
    if (!EFI_ERROR(Status)) {
      Status = Root.Get()->Open(Root.Get(), File.Receive(), Path,
                                EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0);
    }
    if (!EFI_ERROR(Status)) {
      UINTN Size = Line.Words[3].Length;
      Status = File.Get()->Write(File.Get(), &Size, const_cast<CHAR8 *>(Line.Words[3].Text));
      Report.Text(" written=").Decimal(Size);
    }
  }
  gBS->FreePool(Handles);
  return Status;
}
