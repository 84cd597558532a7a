// The commands a scenario line can give, one handler per command. Each handler gets the parsed line (word 0 is
// the command) and the report line the dispatcher will end with "status=0x..."; a handler may add "key=value"
// words to it before returning its status.
#pragma once
#include <uefi/Uefi.h>

#include "ReportChannel.h"
#include "ScenarioParser.h"

using ShimCommandHandler = EFI_STATUS (*)(const ScenarioLine &Line, ReportLine &Report);

struct ShimCommand {
  const CHAR8 *Name;
  UINTN MinArguments;
  UINTN MaxArguments;
  ShimCommandHandler Run;
  const CHAR8 *Usage;
};

// Runs one scenario line: reports "<words...> status=0x.." (or "error line=N problem=..." for a bad line).
VOID RunScenarioLine(const ScenarioLine &Line);
// The command table, ended by an entry whose Name is nullptr (for the menu's help).
extern const ShimCommand gShimCommands[];
// Runs one command given as text (from the menu); the text is parsed like a scenario line.
VOID RunCommandText(const CHAR8 *Text, UINTN Length);

// Set by "shutdown"/"reset" and by the menu's last entry: the scenario stops and the machine goes down this way.
extern BOOLEAN gShimStopRequested;
extern EFI_RESET_TYPE gShimResetType;

// Handlers, by file.
// ImageCommands.cpp
EFI_STATUS CmdLoad(const ScenarioLine &Line, ReportLine &Report);
// VariableCommands.cpp
EFI_STATUS CmdSetVar(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdDelVar(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdGetVar(const ScenarioLine &Line, ReportLine &Report);
// VariableProbe.cpp
EFI_STATUS CmdVariableProbe(const ScenarioLine &Line, ReportLine &Report);
// BootMoments.cpp
EFI_STATUS CmdBootMode(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdVariableWrite(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdPageTrigger(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdCheckpoint(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdUpdateTrigger(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdBootMoments(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdCheckpointDatabase(const ScenarioLine &Line, ReportLine &Report);
// FormCommands.cpp
EFI_STATUS CmdSendForm(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdListForms(const ScenarioLine &Line, ReportLine &Report);
// PlatformServices.cpp
EFI_STATUS CmdPcdName(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdLegacyBios(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdBbsEntry(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdBbsReport(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdFlashService(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdProbe(const ScenarioLine &Line, ReportLine &Report);
// FileSystemCommands.cpp
EFI_STATUS CmdListFileSystems(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdFileSystemWrite(const ScenarioLine &Line, ReportLine &Report);
// Menu.cpp
EFI_STATUS CmdMenu(const ScenarioLine &Line, ReportLine &Report);
EFI_STATUS CmdMenuItem(const ScenarioLine &Line, ReportLine &Report);

// Set by the menu's "Leave the shim": the shim returns to the firmware instead of resetting.
extern BOOLEAN gShimReturnToFirmware;
