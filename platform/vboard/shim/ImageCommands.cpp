// "load": the part of a board's DXE dispatcher that the shim stands in for. A real board finds its drivers as
// files in a firmware volume and dispatches them by their dependency expressions; the shim reads them from the
// ESP and loads and starts them in scenario order.
#include <Library/UefiBootServicesTableLib.h>

#include "EspFiles.h"
#include "ShimCommands.h"

namespace {

constexpr UINTN kPathChars = 160;
constexpr CHAR16 kDriverFolder[] = u"\\drivers\\";

// "X.efi" names \drivers\X.efi; a word that starts with '\' is a path on the ESP as it is.
BOOLEAN DriverPath(const ScenarioWord &Word, CHAR16 *Path) {
  UINTN Used = 0;
  if (Word.Length == 0 || Word.Text[0] != '\\') {
    for (; kDriverFolder[Used] != 0; Used++) Path[Used] = kDriverFolder[Used];
  }
  return WordToWide(Word, Path + Used, kPathChars - Used);
}

}  // namespace

EFI_STATUS CmdLoad(const ScenarioLine &Line, ReportLine &Report) {
  CHAR16 Path[kPathChars];
  if (!DriverPath(Line.Words[1], Path)) return EFI_INVALID_PARAMETER;
  UINT8 *Image = nullptr;
  UINTN ImageSize = 0;
  EFI_STATUS Status = ReadEspFile(Path, &Image, &ImageSize);
  if (EFI_ERROR(Status)) {
    Report.Text(" step=read");
    return Status;
  }
  EFI_HANDLE ImageHandle = nullptr;
  Status = gBS->LoadImage(FALSE, gImageHandle, nullptr, Image, ImageSize, &ImageHandle);
  gBS->FreePool(Image);
  if (EFI_ERROR(Status)) {
    Report.Text(" step=LoadImage");
    return Status;
  }
  Status = gBS->StartImage(ImageHandle, nullptr, nullptr);
  if (EFI_ERROR(Status)) Report.Text(" step=StartImage");
  return Status;
}
