// Form packages come from drivers: the model's IFR reader must stay inside the bytes it is given, keep every
// scope it reads balanced, and hand the browser only conditions it can evaluate without reading past an opcode.
#include <host/hii/IfrExpression.h>
#include <host/hii/IfrFormSet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool Condition) {
  if (!Condition) std::abort();
}

void CheckFormSet(const host::hii::IfrFormSet &Set) {
  for (const host::hii::IfrCondition &Condition : Set.Conditions) {
    for (const std::vector<uint8_t> &Op : Condition.Expression) {
      // Whole opcodes only; an END closes an expression scope, it is never one of its operations.
      Check(Op.size() >= 2 && (Op[1] & 0x7F) == Op.size());
      Check(Op[0] != EFI_IFR_END_OP);
    }
    host::hii::ConditionHolds(Condition, [](EFI_QUESTION_ID Id) -> std::optional<host::hii::IfrValue> {
      if (Id % 3 == 0) return std::nullopt;
      return host::hii::IfrValue{EFI_IFR_TYPE_NUM_SIZE_16, Id};
    });
  }
  for (const host::hii::IfrForm &Form : Set.Forms) {
    for (const host::hii::IfrStatement &Statement : Form.Statements) {
      for (size_t Index : Statement.Conditions) Check(Index < Set.Conditions.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  // A forms package header with the right length in front, so that the input is spent on opcodes.
  std::vector<uint8_t> Package(4 + Size);
  const uint32_t Header = static_cast<uint32_t>((Package.size() & 0xFFFFFF) | uint32_t{EFI_HII_PACKAGE_FORMS} << 24);
  std::memcpy(Package.data(), &Header, 4);
  if (Size != 0) std::memcpy(Package.data() + 4, Data, Size);
  const host::hii::IfrParseResult Read = host::hii::ParseFormPackage(Package);
  for (const host::hii::IfrFormSet &Set : Read.FormSets) CheckFormSet(Set);
  return 0;
}
