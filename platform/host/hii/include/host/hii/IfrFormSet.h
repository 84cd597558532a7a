// A form set read from the IFR of a form package: the model's browser and config routing work on this instead of
// walking opcodes each time. Expressions (conditions) keep their opcodes, in the IFR's postfix order, and are
// evaluated by IfrExpression.h against the current question values.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Uefi/UefiHii.h>
#include <uefi/Uefi/UefiInternalFormRepresentation.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host::hii {

// A value of a question or a constant: numbers, booleans and EFI_HII_TIME/EFI_HII_DATE bytes, little-endian in
// the low bytes of Bits (so storage bytes and values convert with one copy).
struct IfrValue {
  UINT8 Type = EFI_IFR_TYPE_UNDEFINED;
  uint64_t Bits = 0;
};

enum class ConditionKind { Suppress, GrayOut, Disable };

struct IfrCondition {
  ConditionKind Kind = ConditionKind::Suppress;
  std::vector<std::vector<uint8_t>> Expression;  // one opcode per entry, postfix order
};

struct IfrOption {
  EFI_STRING_ID Text = 0;
  UINT8 Flags = 0;
  IfrValue Value;
};

struct IfrDefault {
  UINT16 DefaultId = 0;
  IfrValue Value;
};

struct IfrStatement {
  UINT8 OpCode = 0;
  EFI_STRING_ID Prompt = 0;
  EFI_STRING_ID Help = 0;
  EFI_STRING_ID TextTwo = 0;  // EFI_IFR_TEXT only
  // Questions only:
  bool IsQuestion = false;
  EFI_QUESTION_ID QuestionId = 0;
  EFI_VARSTORE_ID VarStoreId = 0;
  UINT16 VarOffset = EFI_VAR_OFFSET_INVALID;
  UINT8 QuestionFlags = 0;
  UINT8 Flags = 0;      // the opcode's own flags (numeric size and display, time fields, ...)
  UINT8 ValueType = EFI_IFR_TYPE_UNDEFINED;
  UINT16 Width = 0;     // bytes in the varstore; 0 for questions without storage
  uint64_t Minimum = 0, Maximum = 0, Step = 0;
  EFI_FORM_ID RefFormId = 0;  // EFI_IFR_REF
  std::vector<IfrOption> Options;
  std::vector<IfrDefault> Defaults;
  std::vector<size_t> Conditions;  // indexes into IfrFormSet::Conditions, outermost first
  bool HasStorage() const { return IsQuestion && VarStoreId != 0 && Width != 0; }
};

struct IfrForm {
  EFI_FORM_ID FormId = 0;
  EFI_STRING_ID Title = 0;
  std::vector<IfrStatement> Statements;
};

enum class VarStoreKind { Buffer, Efi, NameValue };

struct IfrVarStore {
  VarStoreKind Kind = VarStoreKind::Buffer;
  EFI_VARSTORE_ID VarStoreId = 0;
  EFI_GUID Guid{};
  std::u16string Name;
  UINT16 Size = 0;
  UINT32 Attributes = 0;  // EFI varstores
};

struct IfrFormSet {
  EFI_GUID Guid{};
  EFI_STRING_ID Title = 0;
  EFI_STRING_ID Help = 0;
  std::vector<EFI_GUID> ClassGuids;
  std::vector<UINT16> DefaultStores;  // in IFR order
  std::vector<IfrVarStore> VarStores;
  std::vector<IfrForm> Forms;
  std::vector<IfrCondition> Conditions;

  const IfrVarStore *FindVarStore(EFI_VARSTORE_ID Id) const;
  const IfrVarStore *FindVarStore(const EFI_GUID &Guid, std::u16string_view Name) const;
  const IfrForm *FindForm(EFI_FORM_ID Id) const;
  const IfrStatement *FindQuestion(EFI_QUESTION_ID Id) const;
  // Every question stored in the varstore, in IFR order over all forms.
  std::vector<const IfrStatement *> QuestionsOf(EFI_VARSTORE_ID Id) const;
};

struct IfrParseResult {
  std::vector<IfrFormSet> FormSets;
  std::string Error;  // empty when the whole package was read
  std::vector<std::string> Warnings;  // read, but not as its author meant (e.g. expression opcodes EDK II ignores)
  bool Ok() const { return Error.empty(); }
};

// Reads the form sets of one form package (EFI_HII_PACKAGE_FORMS header included). Bounded: a length field never
// moves a read past the package; malformed input gives an error, never a crash.
IfrParseResult ParseFormPackage(std::span<const uint8_t> Package);

// A label (EDK II's GUID opcode with the label extension): its number, or nullopt for any other opcode.
std::optional<UINT16> LabelNumber(std::span<const uint8_t> OpCode);

}  // namespace host::hii
