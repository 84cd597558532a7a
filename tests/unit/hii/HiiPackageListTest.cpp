// HiiAddPackages: the package list handed to the HII database, built from the compiler's length-prefixed
// arrays, and HiiSetString's use of the string protocol.
#include <Library/HiiLib.h>
#include <uefi/Protocol/HiiDatabase.h>
#include <uefi/Protocol/HiiString.h>

#include <string>
#include <vector>

#include "FakeBootServices.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct FakeDatabase {
  EFI_HII_DATABASE_PROTOCOL Protocol{};
  Bytes LastList;
  EFI_HANDLE LastDriverHandle = nullptr;
  EFI_STATUS NewStatus = EFI_SUCCESS;
  static FakeDatabase *Current;
};
FakeDatabase *FakeDatabase::Current = nullptr;

EFI_STATUS EFIAPI FakeNewPackageList(CONST EFI_HII_DATABASE_PROTOCOL *, CONST EFI_HII_PACKAGE_LIST_HEADER *List,
                                     EFI_HANDLE DriverHandle, EFI_HII_HANDLE *Handle) {
  FakeDatabase &Db = *FakeDatabase::Current;
  auto *Raw = reinterpret_cast<const uint8_t *>(List);
  Db.LastList.assign(Raw, Raw + List->PackageLength);
  Db.LastDriverHandle = DriverHandle;
  *Handle = reinterpret_cast<EFI_HII_HANDLE>(0x77);
  return Db.NewStatus;
}

class HiiPackageList : public BootServicesTest {
 protected:
  void SetUp() override {
    BootServicesTest::SetUp();
    FakeDatabase::Current = &Db;
    Db.Protocol.NewPackageList = FakeNewPackageList;
    Fake.Install(nullptr, gEfiHiiDatabaseProtocolGuid, &Db.Protocol);
  }
  FakeDatabase Db;
};

EFI_GUID mListGuid = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};

TEST_F(HiiPackageList, ConcatenatesPackagesAfterTheirPrefixAndEndsTheList) {
  UINT8 Form[] = {0x0A, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x02, 0x29, 0x02};
  UINT8 Strings[] = {0x09, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x04, 0x00};
  EFI_HANDLE Driver = reinterpret_cast<EFI_HANDLE>(0x55);
  EXPECT_EQ(HiiAddPackages(&mListGuid, Driver, Form, Strings, nullptr), reinterpret_cast<EFI_HII_HANDLE>(0x77));
  EXPECT_EQ(Db.LastDriverHandle, Driver);
  EXPECT_EQ(Db.LastList, (Bytes{0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,
                                0xFF, 0x00, 0x23, 0x00, 0x00, 0x00,
                                0x06, 0x00, 0x00, 0x02, 0x29, 0x02,
                                0x05, 0x00, 0x00, 0x04, 0x00,
                                0x04, 0x00, 0x00, 0xDF}));
}

TEST_F(HiiPackageList, NoPackagesOrARefusalGiveNoHandle) {
  EXPECT_EQ(HiiAddPackages(&mListGuid, nullptr, nullptr), nullptr);
  EXPECT_TRUE(Db.LastList.empty());
  UINT8 Form[] = {0x08, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x02};
  Db.NewStatus = EFI_OUT_OF_RESOURCES;
  EXPECT_EQ(HiiAddPackages(&mListGuid, nullptr, Form, nullptr), nullptr);
}

// ---- HiiSetString ----------------------------------------------------------------------------------------------

struct StringCall {
  std::string Call;
  std::string Language;
  EFI_STRING_ID Id;
  std::u16string Text;
};

struct FakeStrings {
  EFI_HII_STRING_PROTOCOL Protocol{};
  std::string Languages = "en-US;fr-FR";
  std::vector<StringCall> Calls;
  EFI_STATUS SetStatus = EFI_SUCCESS;
  static FakeStrings *Current;
};
FakeStrings *FakeStrings::Current = nullptr;

EFI_STATUS EFIAPI FakeNewString(CONST EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE, EFI_STRING_ID *Id,
                                CONST CHAR8 *Language, CONST CHAR16 *, CONST EFI_STRING String,
                                CONST EFI_FONT_INFO *) {
  *Id = 31;
  FakeStrings::Current->Calls.push_back({"New", Language, *Id, String});
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeSetString(CONST EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE, EFI_STRING_ID Id,
                                CONST CHAR8 *Language, CONST EFI_STRING String, CONST EFI_FONT_INFO *) {
  FakeStrings::Current->Calls.push_back({"Set", Language, Id, String});
  return FakeStrings::Current->SetStatus;
}

EFI_STATUS EFIAPI FakeGetLanguages(CONST EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE, CHAR8 *Languages,
                                   UINTN *Size) {
  const std::string &List = FakeStrings::Current->Languages;
  if (*Size < List.size() + 1) {
    *Size = List.size() + 1;
    return EFI_BUFFER_TOO_SMALL;
  }
  __builtin_memcpy(Languages, List.c_str(), List.size() + 1);
  return EFI_SUCCESS;
}

class HiiStrings : public BootServicesTest {
 protected:
  void SetUp() override {
    BootServicesTest::SetUp();
    FakeStrings::Current = &Strings;
    Strings.Protocol.NewString = FakeNewString;
    Strings.Protocol.SetString = FakeSetString;
    Strings.Protocol.GetLanguages = FakeGetLanguages;
    Fake.Install(nullptr, gEfiHiiStringProtocolGuid, &Strings.Protocol);
  }
  FakeStrings Strings;
  EFI_HII_HANDLE Handle = reinterpret_cast<EFI_HII_HANDLE>(0x77);
};

TEST_F(HiiStrings, IdZeroAddsTheStringInEveryLanguageUnderOneId) {
  CHAR16 Text[] = u"sda3";
  EXPECT_EQ(HiiSetString(Handle, 0, Text, nullptr), 31);
  ASSERT_EQ(Strings.Calls.size(), 2u);
  EXPECT_EQ(Strings.Calls[0].Call + Strings.Calls[0].Language, "Newen-US");
  EXPECT_EQ(Strings.Calls[1].Call + Strings.Calls[1].Language, "Setfr-FR");
  EXPECT_EQ(Strings.Calls[1].Id, 31);
  EXPECT_EQ(Strings.Calls[1].Text, u"sda3");
}

TEST_F(HiiStrings, AGivenIdIsReplacedInTheGivenLanguagesAndFailuresGiveZero) {
  CHAR16 Text[] = u"x";
  EXPECT_EQ(HiiSetString(Handle, 14, Text, "en-US"), 14);
  ASSERT_EQ(Strings.Calls.size(), 1u);
  EXPECT_EQ(Strings.Calls[0].Call, "Set");
  Strings.SetStatus = EFI_NOT_FOUND;
  EXPECT_EQ(HiiSetString(Handle, 14, Text, nullptr), 0);
}

}  // namespace
