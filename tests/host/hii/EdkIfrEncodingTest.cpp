// The model reads two IFR details as OVMF (EDK II's browser) does, found with the RTC Wake Up page on the virtual
// board. A hand-built form package (independent of our form compiler) with a one-of "Mode", a numeric "Level"
// under a two-opcode suppress-if (Mode == 0 OR Mode == 1) and a time "  Clock":
//  - the expression in its own scope (scope bit on its first opcode, END after its last) is the whole OR; the
//    same opcodes without that scope make only the first EQ_ID_VAL the condition, so Mode 1 shows "Level";
//  - bits 0-2 of the time's flags hide hour, minute and second; the field is drawn as blanks.
#include "HiiBoard.h"

#include <host/hii/IfrExpression.h>

#include <algorithm>
#include <cstring>

namespace host::test {
namespace {

using Bytes = std::vector<uint8_t>;

// {0x5E0A1C57, 0x6D1B, 0x4C3E, {0x9A, 0x41, 0x2B, 0x8C, 0x17, 0x90, 0xE4, 0x63}}: form set and EFI varstore.
EFI_GUID gEncodingGuid = {0x5E0A1C57, 0x6D1B, 0x4C3E, {0x9A, 0x41, 0x2B, 0x8C, 0x17, 0x90, 0xE4, 0x63}};
constexpr UINT16 kVarStoreId = 0x20;
constexpr UINT16 kModeId = 0x101, kClockId = 0x102, kLevelId = 0x103;

enum class Encoding { ExpressionScope, Flat };

uint8_t Lo(UINT16 V) { return static_cast<uint8_t>(V); }
uint8_t Hi(UINT16 V) { return static_cast<uint8_t>(V >> 8); }

// One opcode: code, length with the scope bit, body.
Bytes Op(uint8_t Code, bool Scope, Bytes Body) {
  Bytes Out = {Code, static_cast<uint8_t>((Body.size() + 2) | (Scope ? 0x80 : 0))};
  Out.insert(Out.end(), Body.begin(), Body.end());
  return Out;
}
Bytes End() { return Op(EFI_IFR_END_OP, false, {}); }
Bytes GuidBytes(const EFI_GUID &Guid) {
  Bytes Out(sizeof(Guid));
  std::memcpy(Out.data(), &Guid, sizeof(Guid));
  return Out;
}
// Question header: prompt, help, question ID, varstore, offset, question flags.
Bytes Question(UINT16 Prompt, UINT16 Id, UINT16 Offset) {
  return {Lo(Prompt), Hi(Prompt), Lo(STR_HELP), Hi(STR_HELP), Lo(Id), Hi(Id), Lo(kVarStoreId), Hi(kVarStoreId),
          Lo(Offset), Hi(Offset), 0x00};
}
Bytes Concat(std::initializer_list<Bytes> Parts) {
  Bytes Out;
  for (const Bytes &P : Parts) Out.insert(Out.end(), P.begin(), P.end());
  return Out;
}
Bytes EqIdVal(UINT16 Id, UINT16 Value, bool Scope) {
  return Op(EFI_IFR_EQ_ID_VAL_OP, Scope, {Lo(Id), Hi(Id), Lo(Value), Hi(Value)});
}

// Varstore "Enc" (5 bytes: Mode, Hour, Minute, Second, Level) and one form.
Bytes FormPackage(Encoding Expression, uint8_t TimeFlags) {
  const bool Scoped = Expression == Encoding::ExpressionScope;
  Bytes Condition = Concat({EqIdVal(kModeId, 0, Scoped), EqIdVal(kModeId, 1, false), Op(EFI_IFR_OR_OP, false, {})});
  if (Scoped) Condition = Concat({Condition, End()});
  Bytes Ifr = Concat({
      Op(EFI_IFR_FORM_SET_OP, true, Concat({GuidBytes(gEncodingGuid), {Lo(STR_TITLE), Hi(STR_TITLE), 0, 0, 0}})),
      Op(EFI_IFR_DEFAULTSTORE_OP, false, {0, 0, 0, 0}),
      Op(EFI_IFR_VARSTORE_EFI_OP, false,
         Concat({{Lo(kVarStoreId), Hi(kVarStoreId)}, GuidBytes(gEncodingGuid), {0x07, 0, 0, 0, 5, 0},
                 {'E', 'n', 'c', 0}})),
      Op(EFI_IFR_FORM_OP, true, {1, 0, Lo(STR_TITLE), Hi(STR_TITLE)}),
      // one-of Mode (1 byte, unsigned decimal): Off 0, On 1, Auto 2
      Op(EFI_IFR_ONE_OF_OP, true, Concat({Question(STR_MODE, kModeId, 0), {0x10, 0, 2, 0}})),
      Op(EFI_IFR_ONE_OF_OPTION_OP, false, {Lo(STR_OFF), Hi(STR_OFF), 0, EFI_IFR_TYPE_NUM_SIZE_8, 0}),
      Op(EFI_IFR_ONE_OF_OPTION_OP, false, {Lo(STR_ON), Hi(STR_ON), 0, EFI_IFR_TYPE_NUM_SIZE_8, 1}),
      Op(EFI_IFR_ONE_OF_OPTION_OP, false, {Lo(STR_AUTO), Hi(STR_AUTO), 0, EFI_IFR_TYPE_NUM_SIZE_8, 2}),
      End(),
      // suppress-if Mode == 0 OR Mode == 1: numeric Level at offset 4, 1..31
      Op(EFI_IFR_SUPPRESS_IF_OP, true, {}),
      Condition,
      Op(EFI_IFR_NUMERIC_OP, true, Concat({Question(STR_LEVEL, kLevelId, 4), {0x10, 1, 31, 1}})),
      End(),
      End(),
      // time Clock at offset 1
      Op(EFI_IFR_TIME_OP, true, Concat({Question(STR_CLOCK, kClockId, 1), {TimeFlags}})),
      End(),
      End(),  // form
      End(),  // form set
  });
  const UINT32 Header = static_cast<UINT32>(Ifr.size() + 4) | UINT32{EFI_HII_PACKAGE_FORMS} << 24;
  Bytes Package(4);
  std::memcpy(Package.data(), &Header, 4);
  Package.insert(Package.end(), Ifr.begin(), Ifr.end());
  return Package;
}

class EdkIfrEncoding : public HiiBoard {
 protected:
  // Registers the package (with the test page's strings) on a handle of its own and stores the varstore.
  void Register(const Bytes &Package, const Bytes &Stored) {
    Path = {0x04, 0x03, 20, 0};
    const Bytes Guid = GuidBytes(gEncodingGuid);
    Path.insert(Path.end(), Guid.begin(), Guid.end());
    Path.insert(Path.end(), {0x7F, 0xFF, 0x04, 0x00});
    EFI_HANDLE Handle = Board.InstallProtocol(gEfiDevicePathProtocolGuid, Path.data());
    Bytes Prefixed(4);
    const UINT32 Size = static_cast<UINT32>(Package.size() + 4);
    std::memcpy(Prefixed.data(), &Size, 4);
    Prefixed.insert(Prefixed.end(), Package.begin(), Package.end());
    Bytes List = PackageList(gEncodingGuid, {Prefixed.data(), TestPageStrings});
    auto *Database = Locate<EFI_HII_DATABASE_PROTOCOL>();
    EFI_HII_HANDLE HiiHandle = nullptr;
    ASSERT_EQ(Database->NewPackageList(Database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.data()),
                                       Handle, &HiiHandle),
              EFI_SUCCESS);
    ASSERT_EQ(Board.Variables().Set(u"Enc", gEncodingGuid, 0x7, Stored), EFI_SUCCESS);
  }

  std::vector<std::string> Prompts() {
    std::vector<std::string> Out;
    for (const auto &S : Browser().VisibleQuestions()) Out.push_back(Narrow(S.Prompt));
    return Out;
  }

  Bytes Path;
};

// The condition as the model reads it: the whole OR, or (flat) the first EQ_ID_VAL and two ignored opcodes.
TEST(EdkIfrExpressions, OnlyAnExpressionScopeMakesMoreThanOneOpcodeTheCondition) {
  hii::IfrParseResult Scoped = hii::ParseFormPackage(FormPackage(Encoding::ExpressionScope, 0));
  ASSERT_TRUE(Scoped.Ok()) << Scoped.Error;
  ASSERT_EQ(Scoped.FormSets.at(0).Conditions.size(), 1u);
  const auto &Whole = Scoped.FormSets[0].Conditions[0].Expression;
  ASSERT_EQ(Whole.size(), 3u) << "the END that closes the expression is not an operation";
  EXPECT_EQ(Whole[2][0], EFI_IFR_OR_OP);
  EXPECT_TRUE(Scoped.Warnings.empty());
  const hii::IfrStatement *Level = Scoped.FormSets[0].FindQuestion(kLevelId);
  ASSERT_NE(Level, nullptr);
  EXPECT_EQ(Level->Conditions.size(), 1u);
  EXPECT_TRUE(Scoped.FormSets[0].FindQuestion(kClockId)->Conditions.empty()) << "the suppress-if ends before it";

  hii::IfrParseResult Flat = hii::ParseFormPackage(FormPackage(Encoding::Flat, 0));
  ASSERT_TRUE(Flat.Ok()) << Flat.Error;
  const auto &First = Flat.FormSets.at(0).Conditions.at(0).Expression;
  ASSERT_EQ(First.size(), 1u);
  EXPECT_EQ(First[0][0], EFI_IFR_EQ_ID_VAL_OP);
  EXPECT_EQ(Flat.Warnings.size(), 2u) << "the second EQ_ID_VAL and the OR belong to no condition";
  EXPECT_TRUE(Flat.FormSets[0].FindQuestion(kClockId)->Conditions.empty());
}

TEST(EdkIfrExpressions, AnExpressionScopeLeftOpenIsRefused) {
  Bytes Package = FormPackage(Encoding::ExpressionScope, 0);
  // Drop every END after the OR: the expression scope (and all others) never close.
  const Bytes Or = Op(EFI_IFR_OR_OP, false, {});
  auto At = std::search(Package.begin(), Package.end(), Or.begin(), Or.end());
  ASSERT_NE(At, Package.end());
  Package.erase(At + 2, Package.end());
  const UINT32 Header = static_cast<UINT32>(Package.size()) | UINT32{EFI_HII_PACKAGE_FORMS} << 24;
  std::memcpy(Package.data(), &Header, 4);
  EXPECT_FALSE(hii::ParseFormPackage(Package).Ok());
}

struct ExpressionCase {
  Encoding Expression;
  uint8_t Mode;
  std::vector<std::string> Shown;
};

class EdkIfrExpressionsOnThePage : public EdkIfrEncoding, public testing::WithParamInterface<ExpressionCase> {};

TEST_P(EdkIfrExpressionsOnThePage, SuppressAsOvmfDoes) {
  const ExpressionCase &Case = GetParam();
  Register(FormPackage(Case.Expression, 0), {Case.Mode, 6, 30, 15, 10});
  ASSERT_EQ(Browser().Open(gEncodingGuid), EFI_SUCCESS);
  EXPECT_EQ(Prompts(), Case.Shown);
  const bool Warned = std::any_of(Hii.Database().Problems().begin(), Hii.Database().Problems().end(),
                                  [](const std::string &P) { return P.find("outside an expression") != P.npos; });
  EXPECT_EQ(Warned, Case.Expression == Encoding::Flat);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdkIfrExpressionsOnThePage,
    testing::Values(ExpressionCase{Encoding::ExpressionScope, 0, {"Mode", "  Clock"}},
                    ExpressionCase{Encoding::ExpressionScope, 1, {"Mode", "  Clock"}},
                    ExpressionCase{Encoding::ExpressionScope, 2, {"Mode", "Level", "  Clock"}},
                    // Without the scope only "Mode == 0" counts: OVMF showed the day question for "By Every Day".
                    ExpressionCase{Encoding::Flat, 0, {"Mode", "  Clock"}},
                    ExpressionCase{Encoding::Flat, 1, {"Mode", "Level", "  Clock"}},
                    ExpressionCase{Encoding::Flat, 2, {"Mode", "Level", "  Clock"}}));

struct TimeCase {
  uint8_t Flags;
  const char *Shown;
};

class EdkIfrTimeFlags : public EdkIfrEncoding, public testing::WithParamInterface<TimeCase> {};

TEST_P(EdkIfrTimeFlags, SuppressBitsBlankTheirField) {
  Register(FormPackage(Encoding::ExpressionScope, GetParam().Flags), {2, 6, 30, 15, 10});
  ASSERT_EQ(Browser().Open(gEncodingGuid), EFI_SUCCESS);
  auto Clock = Browser().Question(u"  Clock");
  ASSERT_TRUE(Clock.has_value());
  EXPECT_EQ(Narrow(Clock->ValueText), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, EdkIfrTimeFlags,
                         testing::Values(TimeCase{0x00, "06:30:15"},   // what our compiler now emits
                                         TimeCase{0x07, "  :  :  "},   // what OVMF showed for the old 0x07
                                         TimeCase{0x01, "  :30:15"},
                                         TimeCase{0x02, "06:  :15"},
                                         TimeCase{0x04, "06:30:  "}));

}  // namespace
}  // namespace host::test
