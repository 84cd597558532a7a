// HiiUpdateForm against a fake HII database holding one package list: insertion after a start label,
// replacement up to an end label, and the cases that must leave the list alone.
#include <Library/HiiLib.h>
#include <uefi/Protocol/HiiDatabase.h>

#include <vector>

#include "FakeBootServices.h"

namespace {

using Bytes = std::vector<uint8_t>;

EFI_GUID mFormSetGuid = {0x97204A55, 0x1886, 0x412F, {0xB7, 0x10, 0xF1, 0x58, 0x34, 0xF3, 0x39, 0x65}};

Bytes LabelBytes(UINT16 Number) {
  Bytes Out = {0x5F, 0x15};
  auto *Guid = reinterpret_cast<const uint8_t *>(&gEfiIfrTianoGuid);
  Out.insert(Out.end(), Guid, Guid + 16);
  Out.insert(Out.end(), {0x00, static_cast<uint8_t>(Number), static_cast<uint8_t>(Number >> 8)});
  return Out;
}

Bytes Join(std::initializer_list<Bytes> Parts) {
  Bytes Out;
  for (const Bytes &P : Parts) {
    Out.insert(Out.end(), P.begin(), P.end());
  }
  return Out;
}

Bytes FormSetOp() {
  Bytes Out = {0x0E, 0x97};
  auto *Guid = reinterpret_cast<const uint8_t *>(&mFormSetGuid);
  Out.insert(Out.end(), Guid, Guid + 16);
  Out.insert(Out.end(), {0x02, 0x00, 0x03, 0x00, 0x00});
  return Out;
}

const Bytes kForm1 = {0x01, 0x86, 0x01, 0xC0, 0x02, 0x00};
const Bytes kForm2 = {0x01, 0x86, 0x02, 0xC0, 0x02, 0x00};
const Bytes kSubtitle = {0x02, 0x87, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x29, 0x02};
const Bytes kText = {0x03, 0x08, 0x11, 0x00, 0x00, 0x00, 0x12, 0x00};
const Bytes kEnd = {0x29, 0x02};

// Package list: header, a form package, a string package, the end package.
Bytes PackageList(const Bytes &Ifr) {
  Bytes Form = {0, 0, 0, 0x02};
  Form.insert(Form.end(), Ifr.begin(), Ifr.end());
  Form[0] = static_cast<uint8_t>(Form.size());
  Form[1] = static_cast<uint8_t>(Form.size() >> 8);
  Bytes Strings = {0x05, 0x00, 0x00, 0x04, 0x00};
  Bytes List(20, 0);
  __builtin_memcpy(List.data(), &mFormSetGuid, 16);
  List = Join({List, Form, Strings, {0x04, 0x00, 0x00, 0xDF}});
  uint32_t Length = static_cast<uint32_t>(List.size());
  __builtin_memcpy(List.data() + 16, &Length, 4);
  return List;
}

struct FakeDatabase {
  EFI_HII_DATABASE_PROTOCOL Protocol{};
  Bytes List;
  int Updates = 0;
  static FakeDatabase *Current;
};
FakeDatabase *FakeDatabase::Current = nullptr;

EFI_STATUS EFIAPI FakeExport(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE, UINTN *Size,
                             EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
  const Bytes &List = FakeDatabase::Current->List;
  if (*Size < List.size()) {
    *Size = List.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  __builtin_memcpy(Buffer, List.data(), List.size());
  *Size = List.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeUpdate(CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE,
                             CONST EFI_HII_PACKAGE_LIST_HEADER *List) {
  auto *Raw = reinterpret_cast<const uint8_t *>(List);
  FakeDatabase::Current->List.assign(Raw, Raw + List->PackageLength);
  FakeDatabase::Current->Updates++;
  return EFI_SUCCESS;
}

class HiiUpdateFormTest : public BootServicesTest {
 protected:
  void SetUp() override {
    BootServicesTest::SetUp();
    FakeDatabase::Current = &Db;
    Db.Protocol.ExportPackageLists = FakeExport;
    Db.Protocol.UpdatePackageList = FakeUpdate;
    Fake.Install(nullptr, gEfiHiiDatabaseProtocolGuid, &Db.Protocol);
    // Form 0xC001 holds labels 0xC080/0xC081 with a subtitle between them; form 0xC002 holds label 0xC080 too.
    Db.List = PackageList(Join({FormSetOp(), kForm1, LabelBytes(0xC080), kSubtitle, LabelBytes(0xC081), kEnd, kForm2,
                                LabelBytes(0xC080), kEnd, kEnd}));
    Start = HiiAllocateOpCodeHandle();
    End = HiiAllocateOpCodeHandle();
    auto *Label = reinterpret_cast<EFI_IFR_GUID_LABEL *>(
        HiiCreateGuidOpCode(Start, &gEfiIfrTianoGuid, nullptr, sizeof(EFI_IFR_GUID_LABEL)));
    Label->Number = 0xC080;
    Label = reinterpret_cast<EFI_IFR_GUID_LABEL *>(
        HiiCreateGuidOpCode(End, &gEfiIfrTianoGuid, nullptr, sizeof(EFI_IFR_GUID_LABEL)));
    Label->Number = 0xC081;
    HiiCreateTextOpCode(Start, 0x11, 0, 0x12);
  }
  void TearDown() override {
    HiiFreeOpCodeHandle(Start);
    HiiFreeOpCodeHandle(End);
    BootServicesTest::TearDown();
  }
  FakeDatabase Db;
  VOID *Start = nullptr;
  VOID *End = nullptr;
  EFI_HII_HANDLE Handle = reinterpret_cast<EFI_HII_HANDLE>(0x77);
};

TEST_F(HiiUpdateFormTest, InsertsRightAfterTheStartLabelOfTheNamedForm) {
  EXPECT_EQ(HiiUpdateForm(Handle, &mFormSetGuid, 0xC001, Start, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Db.List, PackageList(Join({FormSetOp(), kForm1, LabelBytes(0xC080), kText, kSubtitle, LabelBytes(0xC081),
                                       kEnd, kForm2, LabelBytes(0xC080), kEnd, kEnd})));
  EXPECT_EQ(HiiUpdateForm(Handle, nullptr, 0xC002, Start, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Db.List, PackageList(Join({FormSetOp(), kForm1, LabelBytes(0xC080), kText, kSubtitle, LabelBytes(0xC081),
                                       kEnd, kForm2, LabelBytes(0xC080), kText, kEnd, kEnd})));
}

TEST_F(HiiUpdateFormTest, ReplacesWhatStandsBetweenStartAndEndLabels) {
  EXPECT_EQ(HiiUpdateForm(Handle, &mFormSetGuid, 0xC001, Start, End), EFI_SUCCESS);
  EXPECT_EQ(Db.List, PackageList(Join({FormSetOp(), kForm1, LabelBytes(0xC080), kText, LabelBytes(0xC081), kEnd,
                                       kForm2, LabelBytes(0xC080), kEnd, kEnd})));
}

TEST_F(HiiUpdateFormTest, LeavesTheListAloneWhenFormSetFormOrLabelIsMissing) {
  Bytes Before = Db.List;
  EFI_GUID Other = mFormSetGuid;
  Other.Data1++;
  EXPECT_EQ(HiiUpdateForm(Handle, &Other, 0xC001, Start, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(HiiUpdateForm(Handle, &mFormSetGuid, 0xC003, Start, nullptr), EFI_NOT_FOUND);
  // Form 0xC002 has the start label but no end label.
  EXPECT_EQ(HiiUpdateForm(Handle, &mFormSetGuid, 0xC002, Start, End), EFI_NOT_FOUND);
  // A start buffer that does not begin with a GUID opcode is refused before the database is asked.
  VOID *NotALabel = HiiAllocateOpCodeHandle();
  HiiCreateEndOpCode(NotALabel);
  EXPECT_EQ(HiiUpdateForm(Handle, &mFormSetGuid, 0xC001, NotALabel, nullptr), EFI_INVALID_PARAMETER);
  HiiFreeOpCodeHandle(NotALabel);
  EXPECT_EQ(Db.Updates, 0);
  EXPECT_EQ(Db.List, Before);
}

TEST_F(HiiUpdateFormTest, MalformedIfrIsNotFollowed) {
  // An opcode whose length runs past its package.
  Db.List = PackageList(Join({FormSetOp(), kForm1, {0x03, 0x7F, 0x00}}));
  EXPECT_EQ(HiiUpdateForm(Handle, &mFormSetGuid, 0xC001, Start, nullptr), EFI_NOT_FOUND);
  // A zero-length opcode.
  Db.List = PackageList(Join({FormSetOp(), kForm1, {0x03, 0x00}, LabelBytes(0xC080)}));
  EXPECT_EQ(HiiUpdateForm(Handle, &mFormSetGuid, 0xC001, Start, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Db.Updates, 0);
}

}  // namespace
