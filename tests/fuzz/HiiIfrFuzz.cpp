// UefiHiiLib's IFR walkers read package lists exported from the HII database, which other drivers filled: the
// varstore search and the option/range walk of HiiValidateSettings, and HiiUpdateForm's label search and splice.
// Whatever the bytes, they must stay inside the list, free what they allocate, and a list HiiUpdateForm hands
// back must be well formed: its packages tile its length and the new opcodes follow the start label.
#include <Library/HiiLib.h>
#include <lib/UefiHiiLib/HiiIfrValidate.h>
#include <uefi/Protocol/HiiDatabase.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzBootServices.h"
#include "FuzzPackageList.h"

namespace {

using fuzz::Bytes;

void Check(bool Condition) {
  if (!Condition) std::abort();
}

constexpr EFI_VARSTORE_ID kVarStoreId = 0x1000;
constexpr EFI_FORM_ID kFormId = 0x0001;
constexpr uint16_t kStartLabel = 0x1000;
constexpr uint16_t kEndLabel = 0x1001;
constexpr EFI_STRING_ID kInsertedPrompt = 0x0042;

// Input: a control byte, a split byte, a block byte, then IFR (or, raw, the whole package list).
struct Input {
  bool Raw;
  bool WithEndLabel;
  bool AnyFormSet;
  uint16_t BlockSize;
  uint8_t BlockFill;
  uint8_t CoveredMask;
  Bytes List;
};

Input Decode(const uint8_t *Data, size_t Size) {
  Input In{};
  const uint8_t Control = Data[0];
  In.Raw = (Control & 1) != 0;
  In.WithEndLabel = (Control & 2) != 0;
  In.AnyFormSet = (Control & 4) != 0;
  In.BlockSize = static_cast<uint16_t>(Data[2] & 0x1F);
  In.BlockFill = static_cast<uint8_t>(Data[2] * 13);
  In.CoveredMask = static_cast<uint8_t>(Control | 0x0F);
  const Bytes Fuzzed(Data + 3, Data + Size);
  if (In.Raw) {
    In.List = Fuzzed;
    return In;
  }
  // The fuzzed IFR goes into a form with both labels, split around them where the split byte says.
  const size_t Split = std::min<size_t>(Data[1], Fuzzed.size());
  Bytes Ifr = fuzz::FormSetOp(fuzz::kFormSetGuid);
  fuzz::Append(Ifr, fuzz::VarStoreOp(fuzz::kFormSetGuid, kVarStoreId, In.BlockSize, 'S'));
  fuzz::Append(Ifr, fuzz::FormOp(kFormId));
  fuzz::Append(Ifr, fuzz::LabelOp(kStartLabel));
  Ifr.insert(Ifr.end(), Fuzzed.begin(), Fuzzed.begin() + static_cast<std::ptrdiff_t>(Split));
  fuzz::Append(Ifr, fuzz::LabelOp(kEndLabel));
  Ifr.insert(Ifr.end(), Fuzzed.begin() + static_cast<std::ptrdiff_t>(Split), Fuzzed.end());
  fuzz::Append(Ifr, fuzz::EndOp());
  fuzz::Append(Ifr, fuzz::EndOp());
  In.List = fuzz::PackageList(Ifr);
  return In;
}

void CheckValidateWalk(const Input &In) {
  // Exactly sized heap copies, so that any read past the list or the block is reported.
  const Bytes List = In.List;
  const ByteSpan Span(List.data(), List.size());
  HII_VARSTORE_MATCH Match{};
  EFI_GUID Guid = fuzz::kFormSetGuid;
  const bool Found = InternalHiiFindVarStore(Span, &Guid, u"S", &Match) != FALSE;
  if (!In.Raw) {
    // The varstore stands before anything fuzzed: the walk reaches it whatever follows.
    Check(Found && Match.VarStoreId == kVarStoreId && Match.Size == In.BlockSize);
  }
  InternalHiiFindVarStore(Span, &Guid, u"", &Match);

  Bytes Block(In.BlockSize);
  Bytes Covered(In.BlockSize);
  for (size_t Index = 0; Index < Block.size(); Index++) {
    Block[Index] = static_cast<uint8_t>(In.BlockFill + Index);
    Covered[Index] = (In.CoveredMask >> (Index % 8)) & 1;
  }
  const EFI_VARSTORE_ID Id = Found ? Match.VarStoreId : kVarStoreId;
  InternalHiiValidateBlock(Span, Id, Block.data(), Covered.data(), Block.size());
}

// ---- HiiUpdateForm against a database holding the fuzzed list --------------------------------------------------

struct FakeDatabase {
  EFI_HII_DATABASE_PROTOCOL Protocol{};
  const Bytes *Exported = nullptr;
  Bytes Updated;
  int Updates = 0;
};
FakeDatabase *mDatabase = nullptr;

EFI_STATUS EFIAPI Export(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE, UINTN *Size,
                         EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
  const Bytes &List = *mDatabase->Exported;
  if (*Size < List.size() || Buffer == nullptr) {
    *Size = List.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if (!List.empty()) std::memcpy(Buffer, List.data(), List.size());
  *Size = List.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Update(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE, CONST EFI_HII_PACKAGE_LIST_HEADER *List) {
  // Reads the length the list claims: a claim past the pool buffer is reported by the sanitizer.
  const auto *Raw = reinterpret_cast<const uint8_t *>(List);
  mDatabase->Updated.assign(Raw, Raw + List->PackageLength);
  mDatabase->Updates++;
  return EFI_SUCCESS;
}

// The packages of a list tile its length exactly.
bool PackagesTile(const Bytes &List) {
  uint32_t Length = 0;
  if (List.size() < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) return false;
  std::memcpy(&Length, List.data() + OFFSET_OF(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), sizeof(Length));
  if (Length != List.size()) return false;
  size_t Offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  while (Offset < List.size()) {
    if (List.size() - Offset < sizeof(EFI_HII_PACKAGE_HEADER)) return false;
    uint32_t Header = 0;
    std::memcpy(&Header, List.data() + Offset, sizeof(Header));
    const size_t PackageLength = Header & 0xFFFFFF;
    if (PackageLength < sizeof(EFI_HII_PACKAGE_HEADER) || PackageLength > List.size() - Offset) return false;
    Offset += PackageLength;
  }
  return true;
}

bool Contains(const Bytes &Haystack, const Bytes &Needle) {
  return std::search(Haystack.begin(), Haystack.end(), Needle.begin(), Needle.end()) != Haystack.end();
}

VOID *LabelHandle(uint16_t Number) {
  VOID *Handle = HiiAllocateOpCodeHandle();
  Check(Handle != nullptr);
  auto *Label = reinterpret_cast<EFI_IFR_GUID_LABEL *>(
      HiiCreateGuidOpCode(Handle, &gEfiIfrTianoGuid, nullptr, sizeof(EFI_IFR_GUID_LABEL)));
  Check(Label != nullptr);
  Label->ExtendOpCode = EFI_IFR_EXTEND_OP_LABEL;
  Label->Number = Number;
  return Handle;
}

void CheckUpdateForm(const Input &In, fuzz::FuzzBootServices &Services) {
  FakeDatabase Database;
  Database.Protocol.ExportPackageLists = Export;
  Database.Protocol.UpdatePackageList = Update;
  Database.Exported = &In.List;
  mDatabase = &Database;
  Services.Install(nullptr, gEfiHiiDatabaseProtocolGuid, &Database.Protocol);

  VOID *Start = LabelHandle(kStartLabel);
  Check(HiiCreateTextOpCode(Start, kInsertedPrompt, 0, 0) != nullptr);
  VOID *End = In.WithEndLabel ? LabelHandle(kEndLabel) : nullptr;
  EFI_GUID Guid = fuzz::kFormSetGuid;
  const EFI_STATUS Status = HiiUpdateForm(reinterpret_cast<EFI_HII_HANDLE>(0x77), In.AnyFormSet ? nullptr : &Guid,
                                          kFormId, Start, End);

  if (!In.Raw && !In.WithEndLabel) {
    // The form set, the form and the start label come before anything fuzzed.
    Check(Status == EFI_SUCCESS);
  }
  if (EFI_ERROR(Status)) {
    Check(Status == EFI_NOT_FOUND || Status == EFI_OUT_OF_RESOURCES);
    Check(Database.Updates == 0);
  } else {
    Check(Database.Updates == 1);
    Check(PackagesTile(Database.Updated));
    // The start label is followed at once by the new text opcode.
    Bytes Inserted = fuzz::LabelOp(kStartLabel);
    fuzz::Append(Inserted, {EFI_IFR_TEXT_OP, 0x08, static_cast<uint8_t>(kInsertedPrompt), 0x00, 0x00, 0x00, 0x00,
                            0x00});
    Check(Contains(Database.Updated, Inserted));
    if (!In.WithEndLabel) {
      Check(Database.Updated.size() == In.List.size() + 8);
    }
  }
  HiiFreeOpCodeHandle(Start);
  if (End != nullptr) HiiFreeOpCodeHandle(End);
  Services.Protocols.clear();
  mDatabase = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 3) return 0;
  const Input In = Decode(Data, Size);
  fuzz::FuzzBootServices Services;
  CheckValidateWalk(In);
  CheckUpdateForm(In, Services);
  Check(Services.LiveBuffers() == 0);
  return 0;
}
