// EFI_HII_STRING_PROTOCOL on the model's database: strings by language, new strings, changed strings, and what an
// exported string package then holds.
#include "HiiBoard.h"

#include <host/hii/HiiDatabase.h>

namespace host::test {
namespace {

class StringTest : public HiiBoard {
 protected:
  // The string as GetString returns it, or the status when it fails.
  std::pair<EFI_STATUS, std::u16string> Get(const char *Language, EFI_STRING_ID Id) {
    CHAR16 Buffer[64];
    UINTN Size = sizeof(Buffer);
    EFI_STATUS Status = Strings->GetString(Strings, Language, Driver.HiiHandle, Id, Buffer, &Size, nullptr);
    return {Status, EFI_ERROR(Status) ? u"" : std::u16string(Buffer)};
  }

  EFI_HII_STRING_PROTOCOL *Strings = Locate<EFI_HII_STRING_PROTOCOL>();
};

TEST_F(StringTest, GetsByLanguageWithTheStatusesUefiDefines) {
  EXPECT_EQ(Get("en-US", STR_MODE), std::make_pair(EFI_SUCCESS, std::u16string(u"Mode")));
  EXPECT_EQ(Get("EN-us", STR_MODE).first, EFI_SUCCESS) << "language tags compare without case";
  EXPECT_EQ(Get("fr-FR", STR_MODE).first, EFI_INVALID_LANGUAGE) << "the string exists in another language";
  EXPECT_EQ(Get("en-US", 0x7FFF).first, EFI_NOT_FOUND);
  EXPECT_EQ(Get("en-US", 0).first, EFI_INVALID_PARAMETER);

  UINTN Size = 2;
  CHAR16 Small[1];
  EXPECT_EQ(Strings->GetString(Strings, "en-US", Driver.HiiHandle, STR_MODE, Small, &Size, nullptr),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, sizeof(u"Mode"));
  CHAR8 Languages[16];
  UINTN LanguagesSize = sizeof(Languages);
  ASSERT_EQ(Strings->GetLanguages(Strings, Driver.HiiHandle, Languages, &LanguagesSize), EFI_SUCCESS);
  EXPECT_STREQ(Languages, "en-US");
}

TEST_F(StringTest, NewStringTakesTheNextIdAndSetStringChangesOnlyItsLanguage) {
  EFI_STRING_ID First = 0, Second = 0;
  ASSERT_EQ(Strings->NewString(Strings, Driver.HiiHandle, &First, "en-US", nullptr,
                               const_cast<CHAR16 *>(u"Partition 1"), nullptr),
            EFI_SUCCESS);
  ASSERT_EQ(Strings->NewString(Strings, Driver.HiiHandle, &Second, "en-US", nullptr,
                               const_cast<CHAR16 *>(u"Partition 2"), nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(First, STR_EMPTY + 1) << "after the last string of the compiled package";
  EXPECT_EQ(Second, First + 1);

  EXPECT_EQ(Strings->SetString(Strings, Driver.HiiHandle, STR_MODE, "en-US", const_cast<CHAR16 *>(u"Modus"), nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Get("en-US", STR_MODE).second, u"Modus");
  EXPECT_EQ(Strings->SetString(Strings, Driver.HiiHandle, STR_MODE, "de-DE", const_cast<CHAR16 *>(u"x"), nullptr),
            EFI_NOT_FOUND);
  EXPECT_EQ(Strings->SetString(Strings, Driver.HiiHandle, 0x7000, "en-US", const_cast<CHAR16 *>(u"x"), nullptr),
            EFI_NOT_FOUND);

  // A new language needs its name; afterwards both languages know the new ID.
  EFI_STRING_ID German = 0;
  EXPECT_EQ(Strings->NewString(Strings, Driver.HiiHandle, &German, "de-DE", nullptr, const_cast<CHAR16 *>(u"Ja"),
                               nullptr),
            EFI_INVALID_PARAMETER);
  ASSERT_EQ(Strings->NewString(Strings, Driver.HiiHandle, &German, "de-DE", u"Deutsch", const_cast<CHAR16 *>(u"Ja"),
                               nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Get("de-DE", German).second, u"Ja");
  EXPECT_EQ(Get("de-DE", STR_MODE).first, EFI_NOT_FOUND);
  EXPECT_EQ(Get("en-US", German).first, EFI_SUCCESS);
}

TEST_F(StringTest, ExportedStringPackageCarriesChangedAndNewStrings) {
  EFI_STRING_ID Added = 0;
  ASSERT_EQ(Strings->NewString(Strings, Driver.HiiHandle, &Added, "en-US", nullptr, const_cast<CHAR16 *>(u"Added"),
                               nullptr),
            EFI_SUCCESS);
  ASSERT_EQ(Strings->SetString(Strings, Driver.HiiHandle, STR_OFF, "en-US", const_cast<CHAR16 *>(u"Aus"), nullptr),
            EFI_SUCCESS);
  const hii::PackageListRecord *Record = Hii.Database().Find(Driver.HiiHandle);
  ASSERT_NE(Record, nullptr);
  std::vector<uint8_t> Package = hii::BuildStringPackage(Record->StringPackages.front());
  auto Read = hii::ParseStringPackage(Package);
  ASSERT_TRUE(Read.has_value());
  EXPECT_EQ(Read->Language, "en-US");
  EXPECT_EQ(Read->Strings.at(1), u"English");
  EXPECT_EQ(Read->Strings.at(STR_OFF), u"Aus");
  EXPECT_EQ(Read->Strings.at(Added), u"Added");
  EXPECT_EQ(Read->Strings.at(STR_EMPTY), u"");
}

TEST(StringPackage, GapsAreWrittenAsSkipBlocksAndReadBack) {
  hii::StringPackage Strings;
  Strings.Language = "en-US";
  Strings.LanguageName = 1;
  Strings.Strings = {{1, u"English"}, {2, u"Two"}, {300, u"Three hundred"}};
  Strings.MaxStringId = 302;
  auto Read = hii::ParseStringPackage(hii::BuildStringPackage(Strings));
  ASSERT_TRUE(Read.has_value());
  EXPECT_EQ(Read->Strings, Strings.Strings);
  EXPECT_EQ(Read->MaxStringId, 302);
  // A package cut short anywhere is refused, never read past its end.
  std::vector<uint8_t> Bytes = hii::BuildStringPackage(Strings);
  for (size_t Cut = 1; Cut < Bytes.size(); Cut += 7) {
    std::vector<uint8_t> Short(Bytes.begin(), Bytes.end() - Cut);
    Short[0] = static_cast<uint8_t>(Short.size());  // a header that agrees with the shorter package
    Short[1] = static_cast<uint8_t>(Short.size() >> 8);
    EXPECT_FALSE(hii::ParseStringPackage(Short).has_value()) << Cut;
  }
}

// String IDs are 16 bits: blocks may take IDs up to 0xFFFF, and a package whose blocks count on past it is refused
// instead of wrapping round to ID 0 and over the earlier strings (found by the fuzz target fuzz_string_package).
TEST(StringPackage, BlocksMayTakeIdsUpToTheLastButNotPastIt) {
  hii::StringPackage Strings;
  Strings.Language = "en-US";
  Strings.Strings = {{1, u"A"}};
  Strings.MaxStringId = 1;
  const std::vector<uint8_t> Base = hii::BuildStringPackage(Strings);
  // The blocks after string 1, in place of the end block: a skip and what follows it.
  auto WithTail = [&Base](std::vector<uint8_t> Tail) {
    std::vector<uint8_t> Bytes(Base.begin(), Base.end() - 1);
    Bytes.insert(Bytes.end(), Tail.begin(), Tail.end());
    Bytes[0] = static_cast<uint8_t>(Bytes.size());
    Bytes[1] = static_cast<uint8_t>(Bytes.size() >> 8);
    return Bytes;
  };
  auto UpToLast = hii::ParseStringPackage(WithTail({EFI_HII_SIBT_SKIP2, 0xFE, 0xFF, EFI_HII_SIBT_END}));
  ASSERT_TRUE(UpToLast.has_value());
  EXPECT_EQ(UpToLast->MaxStringId, 0xFFFF);
  EXPECT_EQ(UpToLast->Strings, Strings.Strings);
  for (const std::vector<uint8_t> &Tail : std::vector<std::vector<uint8_t>>{
           {EFI_HII_SIBT_SKIP2, 0xFF, 0xFF, EFI_HII_SIBT_END},  // the skip would take ID 0x10000
           {EFI_HII_SIBT_SKIP2, 0xFF, 0xFF, EFI_HII_SIBT_STRING_UCS2, 'B', 0, 0, 0, EFI_HII_SIBT_END},
           {EFI_HII_SIBT_SKIP2, 0xFE, 0xFF, EFI_HII_SIBT_DUPLICATE, 0x01, 0x00, EFI_HII_SIBT_END}}) {
    EXPECT_FALSE(hii::ParseStringPackage(WithTail(Tail)).has_value()) << Tail.size();
  }
}

}  // namespace
}  // namespace host::test
