// The command table and the commands that only steer the run (echo, stall, shutdown, reset).
#include <Library/UefiBootServicesTableLib.h>

#include "ShimCommands.h"

BOOLEAN gShimStopRequested = FALSE;
EFI_RESET_TYPE gShimResetType = EfiResetShutdown;

namespace {

EFI_STATUS CmdEcho(const ScenarioLine &, ReportLine &) { return EFI_SUCCESS; }

EFI_STATUS CmdStall(const ScenarioLine &Line, ReportLine &) {
  UINT64 Milliseconds;
  if (!ParseUnsigned(Line.Words[1], &Milliseconds) || Milliseconds > 600000) return EFI_INVALID_PARAMETER;
  return gBS->Stall(Milliseconds * 1000);
}

EFI_STATUS CmdShutdown(const ScenarioLine &, ReportLine &) {
  gShimStopRequested = TRUE;
  gShimResetType = EfiResetShutdown;
  return EFI_SUCCESS;
}

EFI_STATUS CmdReset(const ScenarioLine &Line, ReportLine &) {
  gShimStopRequested = TRUE;
  gShimResetType = EfiResetWarm;
  if (Line.WordCount == 2) {
    if (WordIs(Line.Words[1], "cold")) {
      gShimResetType = EfiResetCold;
    } else if (!WordIs(Line.Words[1], "warm")) {
      return EFI_INVALID_PARAMETER;
    }
  }
  return EFI_SUCCESS;
}

}  // namespace

const ShimCommand gShimCommands[] = {
    {"load", 1, 1, CmdLoad, "load <file.efi>: LoadImage + StartImage of \\drivers\\<file.efi> (or an ESP path)"},
    {"setvar", 4, 4, CmdSetVar, "setvar <name> <guid|global> <attributes> <hex bytes|->"},
    {"delvar", 2, 2, CmdDelVar, "delvar <name> <guid|global>"},
    {"getvar", 2, 2, CmdGetVar, "getvar <name> <guid|global>: reports attributes and data"},
    {"varprobe", 0, 1, CmdVariableProbe, "varprobe [runtime]: the variable-service case table, one line per case"},
    {"bootmode", 1, 1, CmdBootMode, "bootmode <n>: sets the PHIT boot mode (4 = default settings)"},
    {"varwrite", 0, 0, CmdVariableWrite, "varwrite: installs a new EFI_VARIABLE_WRITE_ARCH_PROTOCOL instance"},
    {"pagetrigger", 0, 0, CmdPageTrigger, "pagetrigger: installs the page-install trigger protocol"},
    {"checkpointdb", 0, 0, CmdCheckpointDatabase, "checkpointdb: publishes an empty checkpoint database"},
    {"checkpoint", 0, 0, CmdCheckpoint, "checkpoint: runs the boot checkpoint dispatcher"},
    {"updatetrigger", 0, 0, CmdUpdateTrigger, "updatetrigger: installs the update trigger protocol"},
    {"moments", 0, 0, CmdBootMoments, "moments: varwrite, pagetrigger, checkpoint, updatetrigger in boot order"},
    {"sendform", 1, 2, CmdSendForm, "sendform <formset guid> [form id]: opens the page in the form browser"},
    {"pcdname", 1, 1, CmdPcdName, "pcdname \"<loader name>\": adds a preferred loader name PCD"},
    {"legacybios", 0, 0, CmdLegacyBios, "legacybios: installs the legacy BIOS protocol (BBS table from bbsentry)"},
    {"bbsentry", 2, 3, CmdBbsEntry, "bbsentry <index> <device type> [boot priority]: a BBS table entry"},
    {"bbsreport", 0, 0, CmdBbsReport, "bbsreport: reports the BootPriority of every BBS table entry"},
    {"flashservice", 0, 1, CmdFlashService, "flashservice [status]: installs the firmware's flash service"},
    {"probe", 1, 1, CmdProbe, "probe pcd|legacybios|flash: what a driver sees of that platform service"},
    {"listfs", 0, 1, CmdListFileSystems, "listfs [path]: reports every file system (and whether path is on it)"},
    {"fswrite", 3, 3, CmdFileSystemWrite, "fswrite <device path text> <path> \"<text>\": writes a file"},
    {"listforms", 0, 0, CmdListForms, "listforms: reports the GUID of every form set in the HII database"},
    {"menuitem", 2, 2, CmdMenuItem, "menuitem \"<title>\" \"<commands; separated by semicolons>\""},
    {"menu", 0, 0, CmdMenu, "menu: the interactive menu of the menu items"},
    {"echo", 0, kScenarioMaxWords - 1, CmdEcho, "echo <words>: a marker line in the report"},
    {"stall", 1, 1, CmdStall, "stall <milliseconds>"},
    {"shutdown", 0, 0, CmdShutdown, "shutdown: ends the scenario and powers off"},
    {"reset", 0, 1, CmdReset, "reset [warm|cold]: ends the scenario and resets"},
    {nullptr, 0, 0, nullptr, nullptr},
};

VOID RunScenarioLine(const ScenarioLine &Line) {
  if (Line.Problem != nullptr) {
    ReportLine("error line=").Decimal(Line.Number).Text(" problem=\"").Text(Line.Problem).Text("\"").End();
    return;
  }
  const ShimCommand *Command = gShimCommands;
  while (Command->Name != nullptr && !WordIs(Line.Words[0], Command->Name)) Command++;
  ReportLine Report("");
  for (UINTN Index = 0; Index < Line.WordCount; Index++) {
    if (Index > 0) Report.Text(" ");
    Report.Text(Line.Words[Index].Text, Line.Words[Index].Length);
  }
  EFI_STATUS Status;
  if (Command->Name == nullptr) {
    Report.Text(" problem=\"unknown command\"");
    Status = EFI_UNSUPPORTED;
  } else if (Line.WordCount - 1 < Command->MinArguments || Line.WordCount - 1 > Command->MaxArguments) {
    Report.Text(" problem=\"usage: ").Text(Command->Usage).Text("\"");
    Status = EFI_INVALID_PARAMETER;
  } else {
    Status = Command->Run(Line, Report);
  }
  Report.Text(" status=").Status(Status).End();
}

VOID RunCommandText(const CHAR8 *Text, UINTN Length) {
  ScenarioReader Reader(Text, Length);
  ScenarioLine Line;
  while (!gShimStopRequested && Reader.Next(Line)) RunScenarioLine(Line);
}
