// The IFR reader and the expression evaluator of the model's browser: the test page read into form sets, a table
// of conditions evaluated against question values, and damaged packages refused without reading past their end.
#include <host/hii/IfrExpression.h>
#include <host/hii/IfrFormSet.h>

#include <gtest/gtest.h>

#include "TestPageConfig.h"
#include "TestPageHii.h"

#include <cstring>
#include <map>

namespace host::hii {
namespace {

std::span<const uint8_t> FormPackage() {
  UINT32 Size;
  std::memcpy(&Size, TestPageBin, 4);
  return {TestPageBin + 4, Size - 4};
}

TEST(IfrReader, ReadsTheTestPage) {
  IfrParseResult Read = ParseFormPackage(FormPackage());
  ASSERT_TRUE(Read.Ok()) << Read.Error;
  ASSERT_EQ(Read.FormSets.size(), 1u);
  const IfrFormSet &Set = Read.FormSets[0];
  EXPECT_EQ(Set.DefaultStores, (std::vector<UINT16>{0, 1}));
  ASSERT_EQ(Set.VarStores.size(), 2u);
  EXPECT_EQ(Set.VarStores[0].Kind, VarStoreKind::Buffer);
  EXPECT_EQ(Set.VarStores[0].Name, u"TestPage");
  EXPECT_EQ(Set.VarStores[0].Size, sizeof(TEST_PAGE_CONFIG));
  EXPECT_EQ(Set.VarStores[1].Kind, VarStoreKind::Efi);
  EXPECT_EQ(Set.VarStores[1].Attributes, 0x3u);
  ASSERT_EQ(Set.Forms.size(), 2u);

  const IfrStatement *Level = Set.FindQuestion(TEST_QUESTION_LEVEL);
  ASSERT_NE(Level, nullptr);
  EXPECT_EQ(Level->VarOffset, 1);
  EXPECT_EQ(Level->Width, 1);
  EXPECT_EQ(Level->Minimum, 1u);
  EXPECT_EQ(Level->Maximum, 9u);
  ASSERT_EQ(Level->Defaults.size(), 2u);
  EXPECT_EQ(Level->Defaults[1].DefaultId, 1);
  EXPECT_EQ(Level->Defaults[1].Value.Bits, 7u);
  ASSERT_EQ(Level->Conditions.size(), 1u);
  EXPECT_EQ(Set.Conditions[Level->Conditions[0]].Kind, ConditionKind::Suppress);

  const IfrStatement *Clock = Set.FindQuestion(TEST_QUESTION_CLOCK);
  ASSERT_NE(Clock, nullptr);
  EXPECT_EQ(Clock->Width, 3);
  EXPECT_EQ(Clock->Defaults.at(0).Value.Bits, 12u | 30u << 8);

  const IfrStatement *Slot = Set.FindQuestion(TEST_QUESTION_SLOT);
  ASSERT_NE(Slot, nullptr);
  EXPECT_EQ(Slot->Width, 2);
  ASSERT_EQ(Slot->Options.size(), 2u);
  EXPECT_EQ(Slot->Options[1].Value.Bits, 0x200u);
  EXPECT_EQ(Slot->Options[1].Flags, EFI_IFR_OPTION_DEFAULT);
  EXPECT_EQ(Set.QuestionsOf(TEST_FLAGS_VARSTORE_ID).size(), 2u);
}

TEST(IfrReader, DamagedPackagesAreRefusedNotOverread) {
  const auto Package = FormPackage();
  for (size_t Cut = 1; Cut + 4 < Package.size(); Cut++) {
    std::vector<uint8_t> Short(Package.begin(), Package.end() - Cut);
    const uint32_t Header = static_cast<uint32_t>(Short.size()) | uint32_t{EFI_HII_PACKAGE_FORMS} << 24;
    std::memcpy(Short.data(), &Header, 4);
    EXPECT_FALSE(ParseFormPackage(Short).Ok()) << "cut " << Cut;  // scopes are left open, or an opcode is cut
  }
  std::vector<uint8_t> Zero(Package.begin(), Package.end());
  Zero[5] = 0;  // the first opcode's length
  EXPECT_FALSE(ParseFormPackage(Zero).Ok());
}

// Expressions as opcode lists (postfix), evaluated against a table of question values.
std::vector<uint8_t> Op(std::initializer_list<uint8_t> Bytes) {
  std::vector<uint8_t> Out(Bytes);
  Out[1] = static_cast<uint8_t>(Out.size());
  return Out;
}
std::vector<uint8_t> EqIdVal(UINT16 Id, UINT16 Value) {
  return Op({EFI_IFR_EQ_ID_VAL_OP, 0, uint8_t(Id), uint8_t(Id >> 8), uint8_t(Value), uint8_t(Value >> 8)});
}
std::vector<uint8_t> Simple(uint8_t Code) { return Op({Code, 0}); }

struct ExpressionCase {
  const char *What;
  std::vector<std::vector<uint8_t>> Expression;
  bool Holds;
};

class Expressions : public testing::TestWithParam<ExpressionCase> {};

TEST_P(Expressions, EvaluateLikeABrowser) {
  const std::map<EFI_QUESTION_ID, uint64_t> Values = {{1, 0}, {2, 2}, {3, 2}};
  QuestionValueLookup Lookup = [&Values](EFI_QUESTION_ID Id) -> std::optional<IfrValue> {
    auto It = Values.find(Id);
    if (It == Values.end()) return std::nullopt;
    return IfrValue{EFI_IFR_TYPE_NUM_SIZE_8, It->second};
  };
  EXPECT_EQ(ConditionHolds({ConditionKind::Suppress, GetParam().Expression}, Lookup), GetParam().Holds)
      << GetParam().What;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Expressions,
    testing::Values(
        ExpressionCase{"ideqval true", {EqIdVal(1, 0)}, true},
        ExpressionCase{"ideqval false", {EqIdVal(1, 1)}, false},
        ExpressionCase{"OR", {EqIdVal(1, 1), EqIdVal(2, 2), Simple(EFI_IFR_OR_OP)}, true},
        ExpressionCase{"AND", {EqIdVal(3, 2), EqIdVal(2, 3), Simple(EFI_IFR_AND_OP)}, false},
        ExpressionCase{"NOT", {EqIdVal(1, 0), Simple(EFI_IFR_NOT_OP)}, false},
        ExpressionCase{"ideqid", {Op({EFI_IFR_EQ_ID_ID_OP, 0, 2, 0, 3, 0})}, true},
        ExpressionCase{"ideqvallist", {Op({EFI_IFR_EQ_ID_VAL_LIST_OP, 0, 2, 0, 2, 0, 1, 0, 2, 0})}, true},
        ExpressionCase{"constants equal (64-bit)",
                       {Op({EFI_IFR_UINT64_OP, 0, 5, 0, 0, 0, 0, 0, 0, 0}), Op({EFI_IFR_UINT64_OP, 0, 5, 0, 0, 0, 0, 0, 0, 0}),
                        Simple(EFI_IFR_EQUAL_OP)},
                       true},
        ExpressionCase{"constants unequal", {Op({EFI_IFR_UINT8_OP, 0, 0}), Op({EFI_IFR_UINT8_OP, 0, 1}),
                                             Simple(EFI_IFR_EQUAL_OP)}, false},
        ExpressionCase{"TRUE", {Simple(EFI_IFR_TRUE_OP)}, true},
        ExpressionCase{"unknown question is undefined, not true", {EqIdVal(9, 0)}, false},
        ExpressionCase{"NOT of undefined stays undefined", {EqIdVal(9, 0), Simple(EFI_IFR_NOT_OP)}, false},
        ExpressionCase{"operator without operands", {Simple(EFI_IFR_AND_OP)}, false},
        ExpressionCase{"two values left on the stack", {Simple(EFI_IFR_TRUE_OP), Simple(EFI_IFR_TRUE_OP)}, false},
        ExpressionCase{"unknown opcode", {Simple(EFI_IFR_CATENATE_OP)}, false},
        ExpressionCase{"truncated ideqvallist", {Op({EFI_IFR_EQ_ID_VAL_LIST_OP, 0, 2, 0, 9, 0, 2, 0})}, false}),
    [](const testing::TestParamInfo<ExpressionCase> &Info) {
      std::string Name;
      for (const char *C = Info.param.What; *C != 0; C++) Name.push_back(std::isalnum(static_cast<unsigned char>(*C)) ? *C : '_');
      return Name;
    });

}  // namespace
}  // namespace host::hii
