// The settings exchange of an installed page: ExtractConfig answers from the buffer, RouteConfig updates the buffer
// and the variable, and the settings load at installation (stored, missing, invalid, too long, too short).
#include "FrameworkPage.h"

#include <Library/MemoryAllocationLib.h>

namespace framework::test {
namespace {

class SettingsExchange : public FrameworkBoard {
 protected:
  void SetUp() override {
    FrameworkBoard::SetUp();
    Store({0x02, 0x09, 0x84, 0x03});
    ASSERT_EQ(Install(), EFI_SUCCESS);
    Page = mSetupPagePrivate;
    Access = &Page->ConfigAccess;
    Header = PageHeader(Page->DriverHandle);
  }

  EFI_STATUS Extract(EFI_STRING Request, EFI_STRING *Progress, std::u16string *Results) {
    EFI_STRING Answer = nullptr;
    EFI_STATUS Status = Run([&] { return Access->ExtractConfig(Access, Request, Progress, &Answer); });
    if (Answer != nullptr) {
      *Results = Answer;
      FreePool(Answer);
    }
    return Status;
  }
  EFI_STATUS Route(std::u16string &Config, EFI_STRING *Progress) {
    return Run([&] { return Access->RouteConfig(Access, Config.data(), Progress); });
  }
  Bytes Buffer() { return Bytes(Page->VariableBuffer, Page->VariableBuffer + Page->VariableSize); }

  SetupPagePrivate *Page = nullptr;
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = nullptr;
  std::u16string Header;
};

const Bytes kStored = {0x02, 0x09, 0x84, 0x03};

TEST_F(SettingsExchange, NullRequestAnswersTheWholeBufferAndClearsProgress) {
  EFI_STRING Progress = reinterpret_cast<EFI_STRING>(0x1);
  std::u16string Results;
  ASSERT_EQ(Extract(nullptr, &Progress, &Results), EFI_SUCCESS);
  EXPECT_EQ(Progress, nullptr);
  // The page's own request: one block from offset 0 over the whole buffer, its width in 16 hexadecimal digits.
  EXPECT_EQ(Results, Header + u"&OFFSET=0&WIDTH=0000000000000004&VALUE=03840902");
}

TEST_F(SettingsExchange, HeaderOnlyRequestAnswersTheWholeBufferWithProgressAtItsEnd) {
  std::u16string Request = Header;
  EFI_STRING Progress = nullptr;
  std::u16string Results;
  ASSERT_EQ(Extract(Request.data(), &Progress, &Results), EFI_SUCCESS);
  EXPECT_EQ(Progress, Request.data() + Request.size());
  EXPECT_EQ(Results, Header + u"&OFFSET=0&WIDTH=0000000000000004&VALUE=03840902");
}

TEST_F(SettingsExchange, RequestWithBlocksIsAnsweredForThoseBlocksOnly) {
  std::u16string Request = Header + u"&OFFSET=2&WIDTH=2";
  EFI_STRING Progress = nullptr;
  std::u16string Results;
  ASSERT_EQ(Extract(Request.data(), &Progress, &Results), EFI_SUCCESS);
  EXPECT_EQ(BlockOf(Results.c_str(), 4), (Bytes{0x00, 0x00, 0x84, 0x03}));
  // Progress is what the routing's BlockToConfig left: inside the caller's own request.
  EXPECT_GE(Progress, Request.data());
  EXPECT_LE(Progress, Request.data() + Request.size());
}

TEST_F(SettingsExchange, ExtractRefusesMissingOutputsAndRequestsThatDoNotStartWithGuid) {
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  EXPECT_EQ(Access->ExtractConfig(Access, nullptr, nullptr, &Results), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Access->ExtractConfig(Access, nullptr, &Progress, nullptr), EFI_INVALID_PARAMETER);
  std::u16string NotAHeader = u"NAME=0046&OFFSET=0&WIDTH=1";
  EXPECT_EQ(Access->ExtractConfig(Access, NotAHeader.data(), &Progress, &Results), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Progress, NotAHeader.data());
  EXPECT_EQ(Results, nullptr);
}

TEST_F(SettingsExchange, ExtractAnswersFromTheBufferNotTheVariable) {
  Store({0x00, 0x01, 0x64, 0x00});
  std::u16string Results;
  EFI_STRING Progress = nullptr;
  ASSERT_EQ(Extract(nullptr, &Progress, &Results), EFI_SUCCESS);
  EXPECT_EQ(BlockOf(Results.c_str(), 4), kStored);
}

TEST_F(SettingsExchange, MatchingConfigurationUpdatesBufferAndVariable) {
  std::u16string Config = Header + u"&OFFSET=1&WIDTH=1&VALUE=07";
  Board.Variables().ResetCounters();
  EFI_STRING Progress = nullptr;
  ASSERT_EQ(Route(Config, &Progress), EFI_SUCCESS);
  EXPECT_EQ(Progress, Config.data() + Config.size());
  EXPECT_EQ(Buffer(), (Bytes{0x02, 0x07, 0x84, 0x03}));
  // The whole buffer is written, with the page attributes.
  EXPECT_EQ(Stored(), (Bytes{0x02, 0x07, 0x84, 0x03}));
  EXPECT_EQ(Board.Variables().Writes(u"FrameworkPage"), 1u);
}

// Configurations for another varstore: refused, nothing changes.
struct ForeignConfig {
  const char *Name;
  std::u16string Config;
};

class SettingsExchangeForeign : public SettingsExchange, public ::testing::WithParamInterface<ForeignConfig> {};

TEST_P(SettingsExchangeForeign, IsRefusedWithNothingChanged) {
  std::u16string Config = GetParam().Config;
  Board.Variables().ResetCounters();
  EFI_STRING Progress = nullptr;
  EXPECT_EQ(Route(Config, &Progress), EFI_NOT_FOUND);
  EXPECT_EQ(Progress, Config.data());
  EXPECT_EQ(Buffer(), kStored);
  EXPECT_EQ(Board.Variables().Writes(), 0u);
}

// The page's header with another GUID or name. NAME= is hex of the UTF-16 name: "FrameworkPage" / "FrameworkPagf".
const std::u16string kOtherGuid = u"GUID=00112233445566778899aabbccddeeff";
const std::u16string kPageGuidHex = u"GUID=7a3e0c5db4921f4a862d4b17e09c53a8";
const std::u16string kPageName = u"&NAME=004600720061006d00650077006f0072006b0050006100670065";
const std::u16string kOtherName = u"&NAME=004600720061006d00650077006f0072006b0050006100670066";

INSTANTIATE_TEST_SUITE_P(
    OtherVarStores, SettingsExchangeForeign,
    ::testing::Values(ForeignConfig{"OtherGuid", kOtherGuid + kPageName + u"&PATH=00&OFFSET=0&WIDTH=1&VALUE=01"},
                      ForeignConfig{"OtherName", kPageGuidHex + kOtherName + u"&PATH=00&OFFSET=0&WIDTH=1&VALUE=01"},
                      ForeignConfig{"NoHeader", u"OFFSET=0&WIDTH=1&VALUE=01"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(SettingsExchange, PathIsNotComparedWhenRouting) {
  std::u16string Config = kPageGuidHex + kPageName + u"&PATH=0102&OFFSET=0&WIDTH=1&VALUE=00";
  EFI_STRING Progress = nullptr;
  ASSERT_EQ(Route(Config, &Progress), EFI_SUCCESS);
  EXPECT_EQ(Stored(), (Bytes{0x00, 0x09, 0x84, 0x03}));
}

TEST_F(SettingsExchange, BlockBeyondTheBufferFailsWithoutWritingTheVariable) {
  std::u16string Config = Header + u"&OFFSET=3&WIDTH=2&VALUE=0101";
  Board.Variables().ResetCounters();
  EFI_STRING Progress = nullptr;
  EXPECT_TRUE(EFI_ERROR(Route(Config, &Progress)));
  EXPECT_EQ(Board.Variables().Writes(), 0u);
  EXPECT_EQ(Stored(), kStored);
}

TEST_F(SettingsExchange, FailedVariableWriteIsNotReported) {
  Board.Variables().FailWritesOf(u"FrameworkPage");
  std::u16string Config = Header + u"&OFFSET=0&WIDTH=1&VALUE=00";
  EFI_STRING Progress = nullptr;
  EXPECT_EQ(Route(Config, &Progress), EFI_SUCCESS);
  EXPECT_EQ(Buffer(), (Bytes{0x00, 0x09, 0x84, 0x03}));
  EXPECT_EQ(Stored(), kStored);
}

TEST_F(SettingsExchange, RouteRefusesMissingArguments) {
  std::u16string Config = Header + u"&OFFSET=0&WIDTH=1&VALUE=00";
  EFI_STRING Progress = nullptr;
  EXPECT_EQ(Access->RouteConfig(nullptr, Config.data(), &Progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Access->RouteConfig(Access, nullptr, &Progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Access->RouteConfig(Access, Config.data(), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Buffer(), kStored);
}

// ---- The load at installation ---------------------------------------------------------------------------------

class LoadPageSettingsTest : public FrameworkBoard {};

TEST_F(LoadPageSettingsTest, FirstBootStoresTheFormDefaults) {
  ASSERT_EQ(Install(), EFI_SUCCESS);
  EXPECT_EQ(Stored(), kPageDefaults);
}

TEST_F(LoadPageSettingsTest, OutOfRangeStoredValueFailsAndStaysInTheBuffer) {
  Store({0x01, 0x0A, 0x2C, 0x01});  // Level 10 is above 9
  EXPECT_EQ(Install(), EFI_NOT_FOUND);
  ASSERT_NE(mSetupPagePrivate, nullptr);
  EXPECT_EQ(Bytes(mSetupPagePrivate->VariableBuffer, mSetupPagePrivate->VariableBuffer + 4),
            (Bytes{0x01, 0x0A, 0x2C, 0x01}));
  EXPECT_EQ(Stored(), (Bytes{0x01, 0x0A, 0x2C, 0x01}));
}

TEST_F(LoadPageSettingsTest, LongerStoredVariableNeverEnlargesTheBuffer) {
  Store({0x02, 0x09, 0x84, 0x03, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
  ASSERT_EQ(Install(), EFI_SUCCESS);
  EXPECT_EQ(mSetupPagePrivate->VariableSize, 4u);
  EXPECT_EQ(Stored(), kPageDefaults);
}

// A shorter stored variable shrinks the size of every later exchange. The validation then asks for the blocks of
// all the form's questions, which the shrunk buffer cannot answer: the stored settings count as invalid.
TEST_F(LoadPageSettingsTest, ShorterStoredVariableShrinksTheSizeAndFailsValidation) {
  Store({0x02, 0x09});
  EXPECT_EQ(Install(), EFI_NOT_FOUND);
  ASSERT_NE(mSetupPagePrivate, nullptr);
  EXPECT_EQ(mSetupPagePrivate->VariableSize, 2u);
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = &mSetupPagePrivate->ConfigAccess;
  EFI_STRING Progress = nullptr;
  EFI_STRING Results = nullptr;
  ASSERT_EQ(Run([&] { return Access->ExtractConfig(Access, nullptr, &Progress, &Results); }), EFI_SUCCESS);
  std::u16string Answer(Results);
  FreePool(Results);
  EXPECT_NE(Answer.find(u"&OFFSET=0&WIDTH=0000000000000002&VALUE=0902"), std::u16string::npos)
      << std::string(Answer.begin(), Answer.end());
  EXPECT_EQ(Stored(), (Bytes{0x02, 0x09}));
}

TEST_F(LoadPageSettingsTest, DefaultsThatCannotBeStoredFailTheInstallation) {
  Board.Variables().FailWritesOf(u"FrameworkPage");
  EXPECT_EQ(Install(), EFI_DEVICE_ERROR);
  EXPECT_FALSE(Stored().has_value());
}

// ---- The Callback contract ------------------------------------------------------------------------------------

struct CallbackArguments {
  const char *Name;
  EFI_BROWSER_ACTION Action;
  bool WithValue;
  bool WithRequest;
  bool Valid;
};

class CallbackContract : public ::testing::TestWithParam<CallbackArguments> {};

TEST_P(CallbackContract, ChecksValueAndActionRequest) {
  EFI_IFR_TYPE_VALUE Value{};
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  const CallbackArguments &Case = GetParam();
  EXPECT_EQ(PageCallbackArgumentsValid(Case.Action, Case.WithValue ? &Value : nullptr,
                                       Case.WithRequest ? &Request : nullptr),
            Case.Valid ? TRUE : FALSE);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CallbackContract,
    ::testing::Values(CallbackArguments{"ChangedWithBoth", EFI_BROWSER_ACTION_CHANGED, true, true, true},
                      CallbackArguments{"ChangedWithoutValue", EFI_BROWSER_ACTION_CHANGED, false, true, false},
                      CallbackArguments{"ChangedWithoutRequest", EFI_BROWSER_ACTION_CHANGED, true, false, false},
                      CallbackArguments{"DefaultWithoutValue", EFI_BROWSER_ACTION_DEFAULT_STANDARD, false, true, false},
                      CallbackArguments{"FormOpenWithoutValue", EFI_BROWSER_ACTION_FORM_OPEN, false, true, true},
                      CallbackArguments{"FormCloseWithoutValue", EFI_BROWSER_ACTION_FORM_CLOSE, false, true, true},
                      CallbackArguments{"FormOpenWithoutRequest", EFI_BROWSER_ACTION_FORM_OPEN, false, false, false}),
    [](const auto &Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace framework::test
