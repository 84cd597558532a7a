// The form compiler: the RTC Wake Up page pinned byte for byte (both straight from the compiler and as the
// build generated it), each statement's encoding, and the errors it must report with their lines.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "CodeWriter.h"
#include "FormCompiler.h"
#include "WakeAlarmSetupGoldenHii.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The RTC Wake Up form package as EDK II's VFR compiler lays it out. Two details are what EDK II's browser (OVMF)
// needs to show the page right: the time's flags byte is 0 (its bits 0-2 hide hour, minute and second), and the
// two-opcode condition of the day question opens a scope on its first opcode and closes it with an END before the
// question (without them OVMF hid the time fields and read the condition as "WakeMode == 0" alone).
const Bytes kWakeAlarmFormPackage = {
    0xE3, 0x00, 0x00, 0x02,  // package header: 227 bytes, forms
    // form set {74A53716-BF54-4F03-BF02-6BA5F36ED341}, title 2, help 3, one class GUID
    0x0E, 0xA7, 0x16, 0x37, 0xA5, 0x74, 0x54, 0xBF, 0x03, 0x4F, 0xBF, 0x02, 0x6B, 0xA5, 0xF3, 0x6E, 0xD3, 0x41,
    0x02, 0x00, 0x03, 0x00, 0x01,
    0x9E, 0x76, 0xD4, 0xC6, 0x48, 0x7F, 0x2A, 0x4D, 0x98, 0xE9, 0x87, 0xAD, 0xCC, 0xF3, 0x5C, 0xCC,
    0x5C, 0x06, 0x00, 0x00, 0x00, 0x00,  // default store 0
    0x5C, 0x06, 0x00, 0x00, 0x01, 0x00,  // default store 1
    // varstore: GUID, id 0xD000, size 5, "WakeAlarmSetup"
    0x24, 0x25, 0x16, 0x37, 0xA5, 0x74, 0x54, 0xBF, 0x03, 0x4F, 0xBF, 0x02, 0x6B, 0xA5, 0xF3, 0x6E, 0xD3, 0x41,
    0x00, 0xD0, 0x05, 0x00, 'W', 'a', 'k', 'e', 'A', 'l', 'a', 'r', 'm', 'S', 'e', 't', 'u', 'p', 0x00,
    0x01, 0x86, 0x01, 0xD0, 0x02, 0x00,  // form 0xD001, title 2
    // one-of 0xD002: prompt 4, help 5, varstore 0xD000 offset 0, callback, 1 byte unsigned decimal
    0x05, 0x91, 0x04, 0x00, 0x05, 0x00, 0x02, 0xD0, 0x00, 0xD0, 0x00, 0x00, 0x04, 0x10, 0x00, 0x00, 0x00,
    0x09, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00,  // "Disabled" = 0
    0x09, 0x07, 0x07, 0x00, 0x00, 0x00, 0x01,  // "By Every Day" = 1
    0x09, 0x07, 0x08, 0x00, 0x00, 0x00, 0x02,  // "By Day of Month" = 2
    0x5B, 0x06, 0x00, 0x00, 0x00, 0x00,        // default (store 0) = 0
    0x29, 0x02,
    // suppress if question 0xD002 == 0 (one opcode: no expression scope): time 0xD003 at offset 1, flags 0 (no
    // field suppressed, stored in the varstore), default 00:00:00
    0x0A, 0x82, 0x12, 0x06, 0x02, 0xD0, 0x00, 0x00,
    0x1B, 0x8E, 0x09, 0x00, 0x0A, 0x00, 0x03, 0xD0, 0x00, 0xD0, 0x01, 0x00, 0x00, 0x00,
    0x5B, 0x08, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
    0x29, 0x02, 0x29, 0x02,
    // suppress if 0xD002 == 0 OR 0xD002 == 1, the expression in its own scope (scope bit on the first EQ_ID_VAL,
    // END after the OR): numeric 0xD004 at offset 4, 1..31 step 1, default 1
    0x0A, 0x82, 0x12, 0x86, 0x02, 0xD0, 0x00, 0x00, 0x12, 0x06, 0x02, 0xD0, 0x01, 0x00, 0x16, 0x02, 0x29, 0x02,
    0x07, 0x91, 0x0B, 0x00, 0x0C, 0x00, 0x04, 0xD0, 0x00, 0xD0, 0x04, 0x00, 0x00, 0x10, 0x01, 0x1F, 0x01,
    0x5B, 0x06, 0x00, 0x00, 0x00, 0x01,
    0x29, 0x02, 0x29, 0x02,
    0x29, 0x02,  // end form
    0x29, 0x02,  // end form set
};

TEST(HiicForm, WakeAlarmPageCompilesToThePinnedPackage) {
  std::string Dir = ZUL_SOURCE_DIR "/wakealarm/";
  hiic::StringTable Strings = hiic::ReadStringSource(Dir + "WakeAlarmSetup.uni");
  hiic::FormPackage Form = hiic::CompileForm(hiic::TokenizeFile(Dir + "WakeAlarmSetup.vfr"), Strings);
  EXPECT_EQ(Form.Bytes, kWakeAlarmFormPackage);
  ASSERT_EQ(Form.Questions.size(), 3u);
  EXPECT_EQ(Form.Questions[0].QuestionId, 0xD002);
  EXPECT_EQ(Form.Questions[0].Name, "WakeMode");
}

TEST(HiicForm, BuildGeneratedArraysCarryLengthPrefixAndPackages) {
  Bytes Bin(WakeAlarmSetupGoldenBin, WakeAlarmSetupGoldenBin + kWakeAlarmFormPackage.size() + 4);
  EXPECT_EQ(Bin, hiic::WithLengthPrefix(kWakeAlarmFormPackage));

  // Strings: the language name first, the two boot-option strings last, as on every page.
  uint32_t Length;
  std::memcpy(&Length, WakeAlarmSetupGoldenStrings, 4);
  hiic::StringTable Strings = hiic::ReadStringSource(ZUL_SOURCE_DIR "/wakealarm/WakeAlarmSetup.uni");
  Bytes Package = hiic::BuildStringPackage(Strings);
  ASSERT_EQ(Length, Package.size() + 4);
  EXPECT_EQ(Bytes(WakeAlarmSetupGoldenStrings + 4, WakeAlarmSetupGoldenStrings + Length), Package);
  EXPECT_EQ(Strings.LanguageName, u"English");
  ASSERT_GE(Strings.Strings.size(), 2u);
  EXPECT_EQ(Strings.Strings.end()[-2].Text, u"Press Esc for boot options");
  EXPECT_EQ(Strings.Strings.end()[-1].Text, u"Esc is pressed. Go to boot options.");
  EXPECT_EQ(STR_ESC_PRESSED, Strings.Strings.size() + 1);
  EXPECT_EQ(QUESTION_ID_WakeDayOfMonth, 0xD004);
}

// A form set with one varstore around Body; returns the IFR between the form opcode and the form's END.
constexpr const char *kStrings =
    "#langdef en-US \"English\"\n#string STR_T #language en-US \"T\"\n#string STR_H #language en-US \"H\"\n";

std::string FormSetAround(const std::string &Body) {
  return "typedef struct { UINT8 A; UINT16 B; UINT32 C; UINT8 D[4]; } CFG;\n"
         "formset guid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}}, title = STRING_TOKEN(STR_T),\n"
         "  help = STRING_TOKEN(STR_H);\n"
         "  defaultstore Std, attribute = 0;\n"
         "  varstore CFG, varid = 0x10, name = Cfg, guid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};\n"
         "  form formid = 1, title = STRING_TOKEN(STR_T);\n" +
         Body + "\n  endform;\nendformset;\n";
}

hiic::FormPackage CompileText(const std::string &Source) {
  hiic::StringTable Strings = hiic::ParseStringSource(kStrings, "t.uni");
  return hiic::CompileForm(hiic::TokenizeText(Source, "t.vfr"), Strings);
}

Bytes BodyOf(const std::string &Body) {
  Bytes Empty = CompileText(FormSetAround("")).Bytes;
  Bytes Full = CompileText(FormSetAround(Body)).Bytes;
  size_t Prefix = Empty.size() - 4;  // everything before the form's END and the form set's END
  // The same form set and form opcodes in front (the package header's length differs).
  EXPECT_EQ(Bytes(Full.begin() + 4, Full.begin() + Prefix), Bytes(Empty.begin() + 4, Empty.begin() + Prefix));
  return Bytes(Full.begin() + Prefix, Full.end() - 4);
}

struct StatementCase {
  const char *Name;
  const char *Body;
  Bytes Expected;
};

class HiicStatements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(HiicStatements, EncodeAsIfr) { EXPECT_EQ(BodyOf(GetParam().Body), GetParam().Expected); }

constexpr uint8_t kTiano[] = {0x35, 0x17, 0x0b, 0x0f, 0xa0, 0x87, 0x93, 0x41,
                              0xb2, 0x66, 0x53, 0x8c, 0x38, 0xaf, 0x48, 0xce};

Bytes Label(uint16_t Number) {
  Bytes Out = {0x5F, 0x15};
  Out.insert(Out.end(), kTiano, kTiano + 16);
  Out.insert(Out.end(), {0x00, static_cast<uint8_t>(Number), static_cast<uint8_t>(Number >> 8)});
  return Out;
}

const Bytes kUint64Zero = {0x45, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kUint64One = {0x45, 0x0A, 1, 0, 0, 0, 0, 0, 0, 0};

Bytes Concat(std::initializer_list<Bytes> Parts) {
  Bytes Out;
  for (const Bytes &P : Parts) {
    Out.insert(Out.end(), P.begin(), P.end());
  }
  return Out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiicStatements,
    ::testing::Values(
        StatementCase{"Subtitle", "subtitle text = STRING_TOKEN(STR_T);",
                      {0x02, 0x87, 0x02, 0x00, 0x00, 0x00, 0x00, 0x29, 0x02}},
        StatementCase{"TextWithValue", "text help = STRING_TOKEN(STR_H), text = STRING_TOKEN(STR_T), text = 0x2A;",
                      {0x03, 0x08, 0x02, 0x00, 0x03, 0x00, 0x2A, 0x00}},
        StatementCase{"Goto", "goto 0x1234, prompt = STRING_TOKEN(STR_T), help = STRING_TOKEN(STR_H), questionid = 5;",
                      {0x0F, 0x0F, 0x02, 0x00, 0x03, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x12}},
        StatementCase{"Label", "label 0xC080;", Label(0xC080)},
        StatementCase{"Action",
                      "action questionid = 0xE100, prompt = 0, help = 0, flags = INTERACTIVE, config = 0, endaction;",
                      {0x0C, 0x8F, 0, 0, 0, 0, 0x00, 0xE1, 0, 0, 0, 0, 0x04, 0, 0, 0x29, 0x02}},
        // Expressions of more than one opcode: the first opcode opens a scope that an END closes before the
        // condition's statements (EDK II's expression scope); a one-opcode expression (disableif TRUE) has none.
        StatementCase{"ConstantsCompareAs64Bit", "suppressif 0 == 1; label 1; endif;",
                      Concat({{0x0A, 0x82, 0x45, 0x8A, 0, 0, 0, 0, 0, 0, 0, 0},
                              kUint64One,
                              {0x2F, 0x02, 0x29, 0x02},
                              Label(1),
                              {0x29, 0x02}})},
        StatementCase{"GrayOutNotAndDisable", "grayoutif NOT TRUE AND FALSE; disableif TRUE; label 2; endif; endif;",
                      Concat({{0x19, 0x82, 0x46, 0x82, 0x17, 0x02, 0x47, 0x02, 0x15, 0x02, 0x29, 0x02},
                              {0x1E, 0x82, 0x46, 0x02},
                              Label(2),
                              {0x29, 0x02, 0x29, 0x02}})},
        StatementCase{"ForwardReferenceAndValueList",
                      "suppressif ideqvallist Cfg.B == 1 2 OR ideqid Cfg.B == Cfg.A; label 3; endif;\n"
                      "numeric varid = Cfg.B, questionid = 7, flags = DISPLAY_UINT_HEX | RESET_REQUIRED,"
                      " minimum = 0x10, maximum = 0x1000, step = 0x10, endnumeric;\n"
                      "oneof varid = Cfg.A, questionid = 8, option text = 0, value = 0, flags = DEFAULT | "
                      "MANUFACTURING; endoneof;",
                      Concat({{0x0A, 0x82, 0x14, 0x8A, 0x07, 0x00, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00},
                              {0x13, 0x06, 0x07, 0x00, 0x08, 0x00, 0x16, 0x02, 0x29, 0x02},
                              Label(3),
                              {0x29, 0x02},
                              {0x07, 0x94, 0, 0, 0, 0, 0x07, 0x00, 0x10, 0x00, 0x01, 0x00, 0x10, 0x21,
                               0x10, 0x00, 0x00, 0x10, 0x10, 0x00, 0x29, 0x02},
                              {0x05, 0x91, 0, 0, 0, 0, 0x08, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0, 0, 0},
                              {0x09, 0x07, 0, 0, 0x30, 0x00, 0x00, 0x29, 0x02}})},
        StatementCase{"OneOfOverUint32WithQuestionRef",
                      "oneof name = Sel, varid = Cfg.C, questionid = 9, flags = INTERACTIVE | RESET_REQUIRED,\n"
                      "  option text = 0, value = 0x11223344, flags = 0;\n"
                      "  default = 7, defaultstore = Std,\nendoneof;\n"
                      "grayoutif questionref(Sel) == 2; label 4; endif;",
                      Concat({{0x05, 0x9A, 0, 0, 0, 0, 0x09, 0x00, 0x10, 0x00, 0x03, 0x00, 0x14, 0x12},
                              Bytes(12, 0),
                              {0x09, 0x0A, 0, 0, 0x00, 0x02, 0x44, 0x33, 0x22, 0x11},
                              {0x5B, 0x09, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00},
                              {0x29, 0x02},
                              {0x19, 0x82, 0x40, 0x84, 0x09, 0x00},
                              {0x45, 0x0A, 2, 0, 0, 0, 0, 0, 0, 0},
                              {0x2F, 0x02, 0x29, 0x02},
                              Label(4),
                              {0x29, 0x02}})},
        // EFI_IFR_TIME flags: 0 shows hour, minute and second from the question's storage; bits 0-2 hide a
        // field, bits 4-5 move the value to the RTC's time or wake-up time.
        StatementCase{"TimeShowsEveryFieldByDefault", "time varid = Cfg.C, questionid = 0x11, prompt = 0, help = 0, endtime;",
                      {0x1B, 0x8E, 0, 0, 0, 0, 0x11, 0x00, 0x10, 0x00, 0x03, 0x00, 0x00, 0x00, 0x29, 0x02}},
        StatementCase{"TimeSuppressAndStorageFlags",
                      "time varid = Cfg.C, questionid = 0x12, prompt = 0, help = 0,\n"
                      "  flags = HOUR_SUPPRESS | SECOND_SUPPRESS | STORAGE_WAKEUP,\n"
                      "  default = 01:02:03,\nendtime;",
                      {0x1B, 0x8E, 0, 0, 0, 0, 0x12, 0x00, 0x10, 0x00, 0x03, 0x00, 0x00, 0x25,
                       0x5B, 0x08, 0x00, 0x00, 0x05, 0x01, 0x02, 0x03, 0x29, 0x02}},
        StatementCase{"TimeMinuteSuppressStorageTime",
                      "time varid = Cfg.C, questionid = 0x13, flags = MINUTE_SUPPRESS | STORAGE_TIME, endtime;",
                      {0x1B, 0x8E, 0, 0, 0, 0, 0x13, 0x00, 0x10, 0x00, 0x03, 0x00, 0x00, 0x12, 0x29, 0x02}},
        StatementCase{"ArrayElementStorage",
                      "numeric varid = Cfg.D[2], questionid = 0x10, prompt = 0, help = 0, minimum = 0, "
                      "maximum = 255, step = 0, endnumeric;",
                      {0x07, 0x91, 0, 0, 0, 0, 0x10, 0x00, 0x10, 0x00, 0x09, 0x00, 0x00, 0x10, 0x00, 0xFF, 0x00,
                       0x29, 0x02}}),
    [](const ::testing::TestParamInfo<StatementCase> &Info) { return std::string(Info.param.Name); });

TEST(HiicForm, EfiVarStoreAndIncludedHeaderConstants) {
  hiic::StringTable Strings = hiic::ParseStringSource(kStrings, "t.uni");
  std::string Source =
      "#define PRESENT_GUID {0x585D925D, 0x1E82, 0x49B9, {0x8B, 0x96, 0x9E, 0x5F, 0xB3, 0x89, 0xD6, 0x88}}\n"
      "#pragma pack(1)\n"
      "typedef struct { UINT8 Slot; UINT8 Lan; } PRESENT;\n"
      "static_assert(sizeof(PRESENT) == 2, \"\");\n";
  // Statements a C header may hold are skipped only when they come from an #included file.
  EXPECT_THROW(hiic::CompileForm(hiic::TokenizeText(Source + "formset guid = PRESENT_GUID; endformset;", "x.vfr"),
                                 Strings),
               hiic::CompileError);
  std::string Dir = ::testing::TempDir();
  std::ofstream(Dir + "/Present.h") << Source;
  std::ofstream(Dir + "/Present.vfr")
      << "#include \"Present.h\"\n"
         "formset guid = PRESENT_GUID;\n"
         "  efivarstore PRESENT, varid = 1, attribute = 0x3, name = OBDevPresent, guid = PRESENT_GUID;\n"
         "endformset;\n";
  std::vector<std::string> Included;
  Bytes Package = hiic::CompileForm(hiic::TokenizeFile(Dir + "/Present.vfr", &Included), Strings).Bytes;
  ASSERT_EQ(Included.size(), 1u);
  EXPECT_NE(Included[0].find("Present.h"), std::string::npos);
  Bytes Expected = {0x26, 0x27, 0x01, 0x00, 0x5D, 0x92, 0x5D, 0x58, 0x82, 0x1E, 0xB9, 0x49, 0x8B, 0x96, 0x9E,
                    0x5F, 0xB3, 0x89, 0xD6, 0x88, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 'O', 'B', 'D', 'e',
                    'v', 'P', 'r', 'e', 's', 'e', 'n', 't', 0x00};
  ASSERT_EQ(Package.size(), 4u + 23 + Expected.size() + 2);
  EXPECT_EQ(Bytes(Package.begin() + 27, Package.end() - 2), Expected);
}

struct FormErrorCase {
  const char *Body;
  int Line;  // in the text FormSetAround builds (the body starts on line 7)
  const char *Message;
};

class HiicFormErrors : public ::testing::TestWithParam<FormErrorCase> {};

TEST_P(HiicFormErrors, ReportsFileLineAndCause) {
  const FormErrorCase &Case = GetParam();
  try {
    CompileText(FormSetAround(Case.Body));
    FAIL() << "no error for: " << Case.Body;
  } catch (const hiic::CompileError &Error) {
    std::string Text = Error.what();
    EXPECT_NE(Text.find("t.vfr:" + std::to_string(Case.Line) + ":"), std::string::npos) << Text;
    EXPECT_NE(Text.find(Case.Message), std::string::npos) << Text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiicFormErrors,
    ::testing::Values(
        FormErrorCase{"subtitle text = STRING_TOKEN(STR_NONE);", 7, "not in the string source"},
        FormErrorCase{"\ngoto 2, questionid = 5;\ngoto 3, questionid = 5;", 9, "already used"},
        FormErrorCase{"oneof varid = Cfg.A, questionid = 1,\n option text = 0, value = 256, flags = 0;\nendoneof;", 8,
                      "does not fit"},
        FormErrorCase{"label 1;\nendformset;", 8, "unknown statement"},
        FormErrorCase{"numeric varid = Cfg.Z, questionid = 1, endnumeric;", 7, "no field 'Z'"},
        FormErrorCase{"suppressif ideqval Cfg.C == 1; label 1; endif;", 7, "no question stores this field"},
        FormErrorCase{"numeric varid = Cfg.A, questionid = 1, endnumeric;\n"
                      "numeric varid = Cfg.A, questionid = 2, endnumeric;\nsuppressif ideqval Cfg.A == 0; endif;",
                      9, "names two questions"},
        FormErrorCase{"oneof varid = Cfg.A, questionid = 1, endoneof;", 7, "without options"},
        FormErrorCase{"oneof varid = Cfg.A, questionid = 1, flags = CALLBACK, endoneof;", 7, "unknown flag"},
        FormErrorCase{"numeric varid = Cfg.A, questionid = 1, minimum = 9, maximum = 1, endnumeric;", 7,
                      "minimum is above maximum"},
        FormErrorCase{"numeric varid = Cfg.D, questionid = 1, endnumeric;", 7, "is an array"},
        FormErrorCase{"time varid = Cfg.D[2], questionid = 1, endtime;", 7, "three bytes"},
        FormErrorCase{"time varid = Cfg.C, questionid = 1,\n flags = INTERACTIVE, endtime;", 8, "unknown time flag"},
        FormErrorCase{"time varid = Cfg.C, questionid = 1,\n flags = STORAGE_TIME | STORAGE_WAKEUP, endtime;", 8,
                      "one STORAGE_ flag"},
        FormErrorCase{"suppressif TRUE; label 1;", 8, "missing 'endif'"},
        FormErrorCase{"numeric varid = Cfg.A, endnumeric;", 7, "questionid"}));

}  // namespace
