// "sendform": opens a page in the firmware's own form browser, as a board's setup program does when the user
// picks the page.
#include "ShimCommands.h"

EFI_STATUS CmdSendForm(const ScenarioLine &Line, ReportLine &) {
  EFI_GUID FormSet;
  if (!ParseGuid(Line.Words[1], &FormSet)) return EFI_INVALID_PARAMETER;
  // Opening the page needs the HII database and form browser definitions (include/uefi/Protocol/HiiDatabase.h,
  // FormBrowser2.h), which are not in the tree yet.
  return EFI_UNSUPPORTED;
}
