// Variables set, deleted or read by a scenario: the state a board or an earlier boot would have left.
#include <Library/UefiRuntimeServicesTableLib.h>

#include "ShimCommands.h"

namespace {

constexpr UINTN kNameChars = 128;
constexpr UINTN kDataBytes = 2048;

EFI_GUID mGlobalVariableGuid = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};

// The word "global" names the EFI global variable GUID; anything else must be a GUID.
BOOLEAN ParseVendor(const ScenarioWord &Word, EFI_GUID *Guid) {
  if (WordIs(Word, "global")) {
    *Guid = mGlobalVariableGuid;
    return TRUE;
  }
  return ParseGuid(Word, Guid);
}

}  // namespace

EFI_STATUS CmdSetVar(const ScenarioLine &Line, ReportLine &) {
  CHAR16 Name[kNameChars];
  EFI_GUID Guid;
  UINT64 Attributes;
  UINT8 Data[kDataBytes];
  UINTN Size;
  if (!WordToWide(Line.Words[1], Name, kNameChars) || !ParseVendor(Line.Words[2], &Guid) ||
      !ParseUnsigned(Line.Words[3], &Attributes) || Attributes > MAX_UINT32 ||
      !ParseHexBytes(Line.Words[4], Data, sizeof(Data), &Size)) {
    return EFI_INVALID_PARAMETER;
  }
  return gRT->SetVariable(Name, &Guid, static_cast<UINT32>(Attributes), Size, Data);
}

EFI_STATUS CmdDelVar(const ScenarioLine &Line, ReportLine &) {
  CHAR16 Name[kNameChars];
  EFI_GUID Guid;
  if (!WordToWide(Line.Words[1], Name, kNameChars) || !ParseVendor(Line.Words[2], &Guid)) {
    return EFI_INVALID_PARAMETER;
  }
  return gRT->SetVariable(Name, &Guid, 0, 0, nullptr);
}

EFI_STATUS CmdGetVar(const ScenarioLine &Line, ReportLine &Report) {
  CHAR16 Name[kNameChars];
  EFI_GUID Guid;
  if (!WordToWide(Line.Words[1], Name, kNameChars) || !ParseVendor(Line.Words[2], &Guid)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8 Data[kDataBytes];
  UINTN Size = sizeof(Data);
  UINT32 Attributes = 0;
  EFI_STATUS Status = gRT->GetVariable(Name, &Guid, &Attributes, &Size, Data);
  if (!EFI_ERROR(Status)) {
    Report.Text(" attributes=").Hex(Attributes).Text(" size=").Decimal(Size).Text(" data=").Bytes(Data, Size);
  } else if (Status == EFI_BUFFER_TOO_SMALL) {
    Report.Text(" size=").Decimal(Size);
  }
  return Status;
}
