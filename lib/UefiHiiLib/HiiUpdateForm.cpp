// HiiUpdateForm: inserts opcodes built at run time into a registered form, after a label, optionally
// replacing what stands between that label and an end label. The package list is exported from the HII
// database, rewritten and given back with UpdatePackageList, as EDK II's UefiHiiLib does.
#include <Library/ByteSpan.h>
#include <Library/PoolOwner.h>

#include "InternalHiiLib.h"

namespace {

struct OpCodeView {
  UINT8 OpCode;
  UINTN Length;
};

// The opcode at Offset of Ifr, or FALSE when its header or its declared length does not fit, or the length is
// too small to make progress.
bool ReadOpCode(const ByteSpan &Ifr, UINTN Offset, OpCodeView *View) {
  EFI_IFR_OP_HEADER Header;
  if (!Ifr.Read(Offset, &Header) || Header.Length < sizeof(EFI_IFR_OP_HEADER) ||
      !Ifr.Contains(Offset, Header.Length)) {
    return false;
  }
  View->OpCode = Header.OpCode;
  View->Length = Header.Length;
  return true;
}

bool SameOpCode(const ByteSpan &Ifr, UINTN Offset, const OpCodeView &View, const HII_LIB_OPCODE_BUFFER *Wanted) {
  EFI_IFR_OP_HEADER Header;
  CopyMem(&Header, Wanted->Buffer, sizeof(Header));
  return Header.Length == View.Length && CompareMem(Ifr.Data() + Offset, Wanted->Buffer, View.Length) == 0;
}

// Writes into Out (room for the package plus the start buffer) the form package Package with the update
// applied; EFI_NOT_FOUND when the form set, form, start label or end label is not in it.
EFI_STATUS UpdateFormPackage(CONST EFI_GUID *FormSetGuid, EFI_FORM_ID FormId, const ByteSpan &Package,
                             const HII_LIB_OPCODE_BUFFER *Start, const HII_LIB_OPCODE_BUFFER *End, UINT8 *Out,
                             UINTN *OutLength) {
  const ByteSpan Ifr = Package;
  UINTN Written = sizeof(EFI_HII_PACKAGE_HEADER);
  bool InFormSet = FormSetGuid == nullptr;
  bool InForm = false;
  UINTN Offset = sizeof(EFI_HII_PACKAGE_HEADER);
  OpCodeView View;
  while (Offset < Ifr.Size()) {
    if (!ReadOpCode(Ifr, Offset, &View)) {
      return EFI_NOT_FOUND;
    }
    CopyMem(Out + Written, Ifr.Data() + Offset, View.Length);
    Written += View.Length;
    if (View.OpCode == EFI_IFR_FORM_SET_OP && FormSetGuid != nullptr) {
      EFI_GUID Guid;
      InFormSet = Ifr.Read(Offset + OFFSET_OF(EFI_IFR_FORM_SET, Guid), &Guid) && CompareGuid(&Guid, FormSetGuid);
    } else if (View.OpCode == EFI_IFR_FORM_OP || View.OpCode == EFI_IFR_FORM_MAP_OP) {
      EFI_FORM_ID Id = 0;
      InForm = Ifr.Read(Offset + OFFSET_OF(EFI_IFR_FORM, FormId), &Id) && Id == FormId;
    }
    if (InFormSet && InForm && SameOpCode(Ifr, Offset, View, Start)) {
      UINTN Rest = Offset + View.Length;
      if (End != nullptr) {
        // Skip the old content up to the end label, which is kept.
        while (true) {
          if (Rest >= Ifr.Size() || !ReadOpCode(Ifr, Rest, &View)) {
            return EFI_NOT_FOUND;
          }
          if (SameOpCode(Ifr, Rest, View, End)) {
            break;
          }
          Rest += View.Length;
        }
      }
      EFI_IFR_OP_HEADER Label;
      CopyMem(&Label, Start->Buffer, sizeof(Label));
      CopyMem(Out + Written, Start->Buffer + Label.Length, Start->Position - Label.Length);
      Written += Start->Position - Label.Length;
      CopyMem(Out + Written, Ifr.Data() + Rest, Ifr.Size() - Rest);
      Written += Ifr.Size() - Rest;
      EFI_HII_PACKAGE_HEADER Header;
      CopyMem(&Header, Ifr.Data(), sizeof(Header));
      Header.Length = static_cast<UINT32>(Written);
      CopyMem(Out, &Header, sizeof(Header));
      *OutLength = Written;
      return EFI_SUCCESS;
    }
    Offset += View.Length;
  }
  return EFI_NOT_FOUND;
}

// A handle's buffer is usable as a start or end marker when it begins with a whole GUID opcode.
bool IsLabelBuffer(const HII_LIB_OPCODE_BUFFER *Buffer) {
  if (Buffer == nullptr || Buffer->Buffer == nullptr) {
    return false;
  }
  OpCodeView View;
  return ReadOpCode(ByteSpan(Buffer->Buffer, Buffer->Position), 0, &View) && View.OpCode == EFI_IFR_GUID_OP;
}

}  // namespace

EFI_STATUS EFIAPI HiiUpdateForm(IN EFI_HII_HANDLE HiiHandle, IN EFI_GUID *FormSetGuid OPTIONAL,
                                IN EFI_FORM_ID FormId, IN VOID *StartOpCodeHandle,
                                IN VOID *EndOpCodeHandle OPTIONAL) {
  auto *Start = static_cast<HII_LIB_OPCODE_BUFFER *>(StartOpCodeHandle);
  auto *End = static_cast<HII_LIB_OPCODE_BUFFER *>(EndOpCodeHandle);
  if (HiiHandle == nullptr || !IsLabelBuffer(Start) || (End != nullptr && !IsLabelBuffer(End))) {
    return EFI_INVALID_PARAMETER;
  }
  auto *Database = InternalHiiProtocol<EFI_HII_DATABASE_PROTOCOL>();
  if (Database == nullptr) {
    return EFI_NOT_FOUND;
  }

  UINTN ListSize = 0;
  EFI_STATUS Status = Database->ExportPackageLists(Database, HiiHandle, &ListSize, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  }
  PoolOwner<EFI_HII_PACKAGE_LIST_HEADER> List(static_cast<EFI_HII_PACKAGE_LIST_HEADER *>(AllocatePool(ListSize)));
  if (!List) {
    return EFI_OUT_OF_RESOURCES;
  }
  Status = Database->ExportPackageLists(Database, HiiHandle, &ListSize, List.Get());
  if (EFI_ERROR(Status)) {
    return Status;
  }

  const ByteSpan Exported(List.Get(), ListSize);
  UINT32 ListLength = 0;
  if (!Exported.Read(OFFSET_OF(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), &ListLength) ||
      ListLength < sizeof(EFI_HII_PACKAGE_LIST_HEADER) || ListLength > ListSize) {
    return EFI_NOT_FOUND;
  }
  const ByteSpan Packages(List.Get(), ListLength);

  // Every package may grow by the inserted opcodes only once, but reserve the room for each form package.
  UINTN Room = ListLength + Start->Position;
  PoolOwner<UINT8> Updated(static_cast<UINT8 *>(AllocateZeroPool(Room)));
  PoolOwner<UINT8> Scratch(static_cast<UINT8 *>(AllocateZeroPool(Room)));
  if (!Updated || !Scratch) {
    return EFI_OUT_OF_RESOURCES;
  }
  CopyMem(Updated.Get(), Packages.Data(), sizeof(EFI_HII_PACKAGE_LIST_HEADER));
  UINTN Written = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  bool Done = false;
  for (UINTN Offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER); Offset < Packages.Size();) {
    EFI_HII_PACKAGE_HEADER Header;
    ByteSpan Package;
    if (!Packages.Read(Offset, &Header) || Header.Length < sizeof(Header) ||
        !Packages.Subspan(Offset, Header.Length, &Package)) {
      return EFI_NOT_FOUND;
    }
    Offset += Header.Length;
    const UINT8 *Copy = Package.Data();
    UINTN CopyLength = Package.Size();
    UINTN NewLength = 0;
    if (!Done && Header.Type == EFI_HII_PACKAGE_FORMS &&
        !EFI_ERROR(UpdateFormPackage(FormSetGuid, FormId, Package, Start, End, Scratch.Get(), &NewLength))) {
      Done = true;
      Copy = Scratch.Get();
      CopyLength = NewLength;
    }
    if (CopyLength > Room - Written) {
      return EFI_OUT_OF_RESOURCES;
    }
    CopyMem(Updated.Get() + Written, Copy, CopyLength);
    Written += CopyLength;
  }
  if (!Done) {
    return EFI_NOT_FOUND;
  }
  UINT32 NewListLength = static_cast<UINT32>(Written);
  CopyMem(Updated.Get() + OFFSET_OF(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), &NewListLength,
          sizeof(NewListLength));
  return Database->UpdatePackageList(Database, HiiHandle,
                                     reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(Updated.Get()));
}
