// "sendform": opens a page in the firmware's own form browser, as a board's setup program does when the user
// picks the page. The page is found by its form set GUID among the HII package lists that hold forms.
#include <Library/UefiBootServicesTableLib.h>
#include <uefi/Protocol/FormBrowser2.h>
#include <uefi/Protocol/HiiDatabase.h>
#include <uefi/Uefi/UefiHii.h>
#include <uefi/Uefi/UefiInternalFormRepresentation.h>

#include "ShimCommands.h"

namespace {

// Frees a boot-services pool buffer when the operation that allocated it ends.
template <typename T>
class PoolBuffer {
 public:
  PoolBuffer() = default;
  PoolBuffer(const PoolBuffer &) = delete;
  PoolBuffer &operator=(const PoolBuffer &) = delete;
  ~PoolBuffer() { Reset(); }
  EFI_STATUS Allocate(UINTN Size) {
    Reset();
    return gBS->AllocatePool(EfiBootServicesData, Size, reinterpret_cast<VOID **>(&mBuffer));
  }
  VOID Reset() {
    if (mBuffer != nullptr) gBS->FreePool(mBuffer);
    mBuffer = nullptr;
  }
  T *Get() const { return mBuffer; }

 private:
  T *mBuffer = nullptr;
};

// Calls a "size in, size out, EFI_BUFFER_TOO_SMALL" service until the buffer fits.
template <typename T, typename Fill>
EFI_STATUS FetchSized(PoolBuffer<T> &Buffer, UINTN &Size, Fill Call) {
  Size = 0;
  EFI_STATUS Status = Call(Size, nullptr);
  for (UINTN Attempt = 0; Status == EFI_BUFFER_TOO_SMALL && Attempt < 4; Attempt++) {
    if (EFI_ERROR(Buffer.Allocate(Size))) return EFI_OUT_OF_RESOURCES;
    Status = Call(Size, Buffer.Get());
  }
  return Status;
}

// Visits the form sets of one package list: Visit(FormSetGuid) returns TRUE to stop the walk.
using FormSetVisitor = BOOLEAN (*)(const EFI_GUID &FormSet, VOID *Context);

// Walks the IFR of one form package for its FORM_SET opcodes; every length is checked against the package.
BOOLEAN VisitFormPackage(const UINT8 *Package, UINTN PackageLength, FormSetVisitor Visit, VOID *Context) {
  UINTN Offset = sizeof(EFI_HII_PACKAGE_HEADER);
  while (Offset + sizeof(EFI_IFR_OP_HEADER) <= PackageLength) {
    const auto *Op = reinterpret_cast<const EFI_IFR_OP_HEADER *>(Package + Offset);
    if (Op->Length < sizeof(EFI_IFR_OP_HEADER) || Op->Length > PackageLength - Offset) return FALSE;
    if (Op->OpCode == EFI_IFR_FORM_SET_OP && Op->Length >= sizeof(EFI_IFR_OP_HEADER) + sizeof(EFI_GUID)) {
      EFI_GUID Guid;
      gBS->CopyMem(&Guid, const_cast<UINT8 *>(Package + Offset + sizeof(EFI_IFR_OP_HEADER)), sizeof(Guid));
      if (Visit(Guid, Context)) return TRUE;
    }
    Offset += Op->Length;
  }
  return FALSE;
}

// Visits the form sets in the package list of Handle; TRUE when the visitor stopped the walk.
BOOLEAN VisitPackageList(EFI_HII_DATABASE_PROTOCOL *Database, EFI_HII_HANDLE Handle, FormSetVisitor Visit,
                         VOID *Context) {
  PoolBuffer<EFI_HII_PACKAGE_LIST_HEADER> List;
  UINTN Size = 0;
  EFI_STATUS Status = FetchSized(List, Size, [&](UINTN &Length, EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
    return Database->ExportPackageLists(Database, Handle, &Length, Buffer);
  });
  if (EFI_ERROR(Status) || Size < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) return FALSE;
  const auto *Bytes = reinterpret_cast<const UINT8 *>(List.Get());
  UINTN End = List.Get()->PackageLength < Size ? List.Get()->PackageLength : Size;
  UINTN Offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  while (Offset + sizeof(EFI_HII_PACKAGE_HEADER) <= End) {
    EFI_HII_PACKAGE_HEADER Header;
    gBS->CopyMem(&Header, const_cast<UINT8 *>(Bytes + Offset), sizeof(Header));
    if (Header.Length < sizeof(Header) || Header.Length > End - Offset) return FALSE;
    if (Header.Type == EFI_HII_PACKAGE_FORMS && VisitFormPackage(Bytes + Offset, Header.Length, Visit, Context)) {
      return TRUE;
    }
    Offset += Header.Length;
  }
  return FALSE;
}

// Visits the form sets of every HII package list that holds forms; Found receives the handle whose list
// stopped the walk.
EFI_STATUS VisitFormSets(FormSetVisitor Visit, VOID *Context, EFI_HII_HANDLE *Found) {
  EFI_HII_DATABASE_PROTOCOL *Database = nullptr;
  EFI_STATUS Status =
      gBS->LocateProtocol(&gEfiHiiDatabaseProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Database));
  if (EFI_ERROR(Status)) return Status;
  PoolBuffer<EFI_HII_HANDLE> Handles;
  UINTN Size = 0;
  Status = FetchSized(Handles, Size, [&](UINTN &Length, EFI_HII_HANDLE *Buffer) {
    return Database->ListPackageLists(Database, EFI_HII_PACKAGE_FORMS, nullptr, &Length, Buffer);
  });
  if (EFI_ERROR(Status)) return Status;
  for (UINTN Index = 0; Index < Size / sizeof(EFI_HII_HANDLE); Index++) {
    if (VisitPackageList(Database, Handles.Get()[Index], Visit, Context)) {
      *Found = Handles.Get()[Index];
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

BOOLEAN IsWantedFormSet(const EFI_GUID &FormSet, VOID *Wanted) { return FormSet == *static_cast<EFI_GUID *>(Wanted); }

BOOLEAN ReportFormSet(const EFI_GUID &FormSet, VOID *) {
  ReportLine("formset guid=").Guid(FormSet).End();
  return FALSE;
}

}  // namespace

EFI_STATUS CmdSendForm(const ScenarioLine &Line, ReportLine &Report) {
  EFI_GUID FormSet;
  UINT64 FormId = 0;
  if (!ParseGuid(Line.Words[1], &FormSet)) return EFI_INVALID_PARAMETER;
  if (Line.WordCount == 3 && (!ParseUnsigned(Line.Words[2], &FormId) || FormId > MAX_UINT16)) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_HII_HANDLE Handle = nullptr;
  EFI_STATUS Status = VisitFormSets(IsWantedFormSet, &FormSet, &Handle);
  if (EFI_ERROR(Status)) {
    Report.Text(" step=find");
    return Status;
  }
  EFI_FORM_BROWSER2_PROTOCOL *Browser = nullptr;
  Status = gBS->LocateProtocol(&gEfiFormBrowser2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&Browser));
  if (EFI_ERROR(Status)) {
    Report.Text(" step=browser");
    return Status;
  }
  // The page is on screen from here until the person (or the key script) leaves it.
  ReportLine("sendform opened").End();
  EFI_BROWSER_ACTION_REQUEST ActionRequest = EFI_BROWSER_ACTION_REQUEST_NONE;
  Status = Browser->SendForm(Browser, &Handle, 1, &FormSet, static_cast<EFI_FORM_ID>(FormId), nullptr, &ActionRequest);
  Report.Text(" action=").Decimal(ActionRequest);
  return Status;
}

EFI_STATUS CmdListForms(const ScenarioLine &, ReportLine &) {
  EFI_HII_HANDLE Unused = nullptr;
  EFI_STATUS Status = VisitFormSets(ReportFormSet, nullptr, &Unused);
  return Status == EFI_NOT_FOUND ? EFI_SUCCESS : Status;
}
