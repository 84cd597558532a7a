// The interactive menu: the pages and steps a person at the virtual board can run by hand. The scenario fills it
// with "menuitem" lines; "menu" shows it until the person picks "Shut down" or "Leave the shim". A real board has
// no such menu: its setup program lists the pages itself and the boot manager runs the boot moments.
#include <Library/UefiBootServicesTableLib.h>

#include "ShimCommands.h"

BOOLEAN gShimReturnToFirmware = FALSE;

namespace {

constexpr UINTN kMaxItems = 9;
constexpr UINTN kTitleChars = 64;
constexpr UINTN kCommandChars = 256;

struct MenuItem {
  CHAR16 Title[kTitleChars];
  CHAR8 Commands[kCommandChars];
  UINTN CommandLength;
};

MenuItem mItems[kMaxItems];
UINTN mItemCount = 0;

VOID Print(const CHAR16 *Text) { gST->ConOut->OutputString(gST->ConOut, const_cast<CHAR16 *>(Text)); }

VOID ShowMenu() {
  gST->ConOut->ClearScreen(gST->ConOut);
  Print(u"Virtual board platform shim\r\n\r\n");
  CHAR16 Number[] = u"  1. ";
  for (UINTN Index = 0; Index < mItemCount; Index++) {
    Number[2] = static_cast<CHAR16>(u'1' + Index);
    Print(Number);
    Print(mItems[Index].Title);
    Print(u"\r\n");
  }
  Print(u"  C. Leave the shim (the firmware's boot manager goes on)\r\n");
  Print(u"  S. Shut down\r\n\r\nLast report line: ");
  CHAR16 Last[128];
  const CHAR8 *Line = LastReportLine();
  UINTN Length = 0;
  for (; Line[Length] != 0 && Length < ARRAY_SIZE(Last) - 1; Length++) Last[Length] = static_cast<CHAR16>(Line[Length]);
  Last[Length] = 0;
  Print(Last);
  Print(u"\r\n\r\nPress a key: ");
}

CHAR16 WaitForKey() {
  EFI_INPUT_KEY Key = {0, 0};
  for (;;) {
    UINTN Index;
    gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &Index);
    if (!EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &Key)) && Key.UnicodeChar != 0) return Key.UnicodeChar;
  }
}

VOID RunItem(const MenuItem &Item) {
  // Semicolons separate the item's commands; each becomes a scenario line of its own.
  CHAR8 Text[kCommandChars];
  for (UINTN Index = 0; Index < Item.CommandLength; Index++) {
    Text[Index] = Item.Commands[Index] == ';' ? '\n' : Item.Commands[Index];
  }
  Print(u"\r\n");
  RunCommandText(Text, Item.CommandLength);
}

}  // namespace

EFI_STATUS CmdMenuItem(const ScenarioLine &Line, ReportLine &) {
  if (mItemCount == kMaxItems || Line.Words[2].Length >= kCommandChars) return EFI_OUT_OF_RESOURCES;
  MenuItem &Item = mItems[mItemCount];
  if (!WordToWide(Line.Words[1], Item.Title, kTitleChars)) return EFI_OUT_OF_RESOURCES;
  for (UINTN Index = 0; Index < Line.Words[2].Length; Index++) Item.Commands[Index] = Line.Words[2].Text[Index];
  Item.CommandLength = Line.Words[2].Length;
  mItemCount++;
  return EFI_SUCCESS;
}

EFI_STATUS CmdMenu(const ScenarioLine &, ReportLine &) {
  ReportLine("menu shown items=").Decimal(mItemCount).End();
  while (!gShimStopRequested) {
    ShowMenu();
    CHAR16 Choice = WaitForKey();
    if (Choice >= u'1' && Choice < u'1' + mItemCount) {
      RunItem(mItems[Choice - u'1']);
    } else if (Choice == u'c' || Choice == u'C') {
      gShimStopRequested = TRUE;
      gShimReturnToFirmware = TRUE;
    } else if (Choice == u's' || Choice == u'S') {
      gShimStopRequested = TRUE;
      gShimResetType = EfiResetShutdown;
    }
  }
  return EFI_SUCCESS;
}
