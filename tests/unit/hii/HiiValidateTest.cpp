// The IFR walker of HiiValidateSettings, run over the RTC Wake Up page's real package (as the build generates
// it): stored bytes against the one-of options and the numeric range, and the bytes the request did not cover.
#include <lib/UefiHiiLib/HiiIfrValidate.h>

#include <vector>

#include "FakeBootServices.h"
#include "WakeAlarmSetupGoldenHii.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A package list (header, the page's form package, end package) around the generated form array.
Bytes WakeAlarmPackageList() {
  uint32_t Prefixed;
  __builtin_memcpy(&Prefixed, WakeAlarmSetupGoldenBin, 4);
  Bytes List(20, 0);
  List.insert(List.end(), WakeAlarmSetupGoldenBin + 4, WakeAlarmSetupGoldenBin + Prefixed);
  List.insert(List.end(), {0x04, 0x00, 0x00, 0xDF});
  uint32_t Length = static_cast<uint32_t>(List.size());
  __builtin_memcpy(List.data() + 16, &Length, 4);
  return List;
}

EFI_GUID mWakeGuid = {0x74A53716, 0xBF54, 0x4F03, {0xBF, 0x02, 0x6B, 0xA5, 0xF3, 0x6E, 0xD3, 0x41}};

TEST(HiiIfrValidate, FindsTheVarStoreByGuidAndName) {
  Bytes List = WakeAlarmPackageList();
  ByteSpan Span(List.data(), List.size());
  HII_VARSTORE_MATCH Match{};
  ASSERT_TRUE(InternalHiiFindVarStore(Span, &mWakeGuid, u"WakeAlarmSetup", &Match));
  EXPECT_EQ(Match.VarStoreId, 0xD000);
  EXPECT_EQ(Match.Size, 5);
  EXPECT_FALSE(InternalHiiFindVarStore(Span, &mWakeGuid, u"WakeAlarmSetu", &Match));
  EXPECT_FALSE(InternalHiiFindVarStore(Span, &mWakeGuid, u"WakeAlarmSetupX", &Match));
  EFI_GUID Other = mWakeGuid;
  Other.Data4[7]++;
  EXPECT_FALSE(InternalHiiFindVarStore(Span, &Other, u"WakeAlarmSetup", &Match));
}

struct SettingsCase {
  Bytes Stored;
  bool Valid;
};

class HiiIfrValidateSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(HiiIfrValidateSettings, OptionsAndRangesDecide) {
  Bytes List = WakeAlarmPackageList();
  Bytes Covered(5, 1);
  EXPECT_EQ(InternalHiiValidateBlock(ByteSpan(List.data(), List.size()), 0xD000, GetParam().Stored.data(),
                                     Covered.data(), 5) != FALSE,
            GetParam().Valid);
}

INSTANTIATE_TEST_SUITE_P(Cases, HiiIfrValidateSettings,
                         ::testing::Values(SettingsCase{{0, 0, 0, 0, 1}, true},    // the defaults
                                           SettingsCase{{2, 23, 59, 59, 31}, true},
                                           SettingsCase{{1, 99, 99, 99, 1}, true},  // time is not range-checked
                                           SettingsCase{{3, 0, 0, 0, 1}, false},   // no such option
                                           SettingsCase{{0xFF, 0, 0, 0, 1}, false},
                                           SettingsCase{{0, 0, 0, 0, 0}, false},   // day below 1
                                           SettingsCase{{0, 0, 0, 0, 32}, false}));

TEST(HiiIfrValidate, OnlyCoveredBytesAndTheNamedVarStoreAreChecked) {
  Bytes List = WakeAlarmPackageList();
  ByteSpan Span(List.data(), List.size());
  Bytes Stored = {0, 0, 0, 0, 0};  // day 0 is out of range ...
  Bytes Covered = {1, 1, 1, 1, 0};  // ... but was not part of the settings being checked
  EXPECT_TRUE(InternalHiiValidateBlock(Span, 0xD000, Stored.data(), Covered.data(), 5));
  Stored = {7, 0, 0, 0, 0};
  Covered = {1, 1, 1, 1, 1};
  EXPECT_TRUE(InternalHiiValidateBlock(Span, 0x1234, Stored.data(), Covered.data(), 5));
}

// A one-of under a suppress-if whose two-opcode expression sits in its own scope (scope bit on the first
// EQ_ID_VAL, END after the OR), as EDK II's VFR compiler writes it: the expression's END closes only the
// expression, so the one-of's options are still checked and the scopes balance.
Bytes ScopedConditionPackageList() {
  Bytes Forms = {
      0x00, 0x00, 0x00, 0x02,  // forms package header, length patched below
      0x0E, 0x97, 0x16, 0x37, 0xA5, 0x74, 0x54, 0xBF, 0x03, 0x4F, 0xBF, 0x02, 0x6B, 0xA5, 0xF3, 0x6E, 0xD3, 0x41,
      0x00, 0x00, 0x00, 0x00, 0x00,  // form set, no class GUID
      0x24, 0x18, 0x16, 0x37, 0xA5, 0x74, 0x54, 0xBF, 0x03, 0x4F, 0xBF, 0x02, 0x6B, 0xA5, 0xF3, 0x6E, 0xD3, 0x41,
      0x00, 0xD0, 0x05, 0x00, 'W', 0x00,                    // varstore 0xD000 "W", 5 bytes
      0x01, 0x86, 0x01, 0x00, 0x00, 0x00,                    // form 1
      0x0A, 0x82,                                            // suppress if
      0x12, 0x86, 0x01, 0x00, 0x00, 0x00,                    //   question 1 == 0 (opens the expression scope)
      0x12, 0x06, 0x01, 0x00, 0x01, 0x00, 0x16, 0x02,        //   OR question 1 == 1
      0x29, 0x02,                                            //   end of the expression
      0x05, 0x91, 0, 0, 0, 0, 0x02, 0x00, 0x00, 0xD0, 0x02, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,  // one-of, offset 2
      0x09, 0x07, 0, 0, 0x00, 0x00, 0x04,                    //   option 4
      0x09, 0x07, 0, 0, 0x00, 0x00, 0x08,                    //   option 8
      0x29, 0x02,                                            // end one-of
      0x29, 0x02, 0x29, 0x02, 0x29, 0x02,                    // end suppress if, form, form set
  };
  Forms[0] = static_cast<uint8_t>(Forms.size());
  Bytes List(20, 0);
  List.insert(List.end(), Forms.begin(), Forms.end());
  List.insert(List.end(), {0x04, 0x00, 0x00, 0xDF});
  uint32_t Length = static_cast<uint32_t>(List.size());
  __builtin_memcpy(List.data() + 16, &Length, 4);
  return List;
}

TEST(HiiIfrValidate, ExpressionScopesCloseOnlyTheExpression) {
  Bytes List = ScopedConditionPackageList();
  ByteSpan Span(List.data(), List.size());
  Bytes Covered(5, 1);
  for (uint8_t Value : {4, 8}) {
    Bytes Stored = {0, 0, Value, 0, 0};
    EXPECT_TRUE(InternalHiiValidateBlock(Span, 0xD000, Stored.data(), Covered.data(), 5)) << int(Value);
  }
  Bytes Stored = {0, 0, 5, 0, 0};
  EXPECT_FALSE(InternalHiiValidateBlock(Span, 0xD000, Stored.data(), Covered.data(), 5));
}

TEST(HiiIfrValidate, MalformedPackagesFailTheCheck) {
  Bytes List = WakeAlarmPackageList();
  Bytes Stored = {0, 0, 0, 0, 1};
  Bytes Covered(5, 1);
  for (size_t Cut : {size_t{25}, size_t{60}, List.size() - 6}) {
    Bytes Truncated = List;
    // Claim the original lengths while giving fewer bytes.
    Truncated.resize(Cut);
    EXPECT_FALSE(InternalHiiValidateBlock(ByteSpan(Truncated.data(), Truncated.size()), 0xD000, Stored.data(),
                                          Covered.data(), 5))
        << "cut at " << Cut;
  }
}

}  // namespace
