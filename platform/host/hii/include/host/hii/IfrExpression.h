// Evaluation of IFR expressions (the conditions of suppress-if, gray-out-if and disable-if) as a form browser
// does it: postfix opcodes on a value stack, question values looked up by question ID. A result that is not a
// boolean (a missing question, an opcode the model does not know) counts as false, as in EDK II's browser.
#pragma once
#include <host/hii/IfrFormSet.h>

#include <functional>
#include <optional>

namespace host::hii {

using QuestionValueLookup = std::function<std::optional<IfrValue>(EFI_QUESTION_ID)>;

// The value the expression leaves on the stack (Type EFI_IFR_TYPE_UNDEFINED when it cannot be computed).
IfrValue EvaluateExpression(const std::vector<std::vector<uint8_t>> &Expression, const QuestionValueLookup &Lookup);

// True only when the expression yields the boolean TRUE.
bool ConditionHolds(const IfrCondition &Condition, const QuestionValueLookup &Lookup);

}  // namespace host::hii
