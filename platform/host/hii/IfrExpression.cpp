// IFR expression evaluation for the model's form browser (IfrExpression.h).
#include <host/hii/IfrExpression.h>

#include <cstring>

namespace host::hii {
namespace {

IfrValue Boolean(bool B) { return {EFI_IFR_TYPE_BOOLEAN, B ? 1u : 0u}; }
IfrValue Number(uint64_t N) { return {EFI_IFR_TYPE_NUM_SIZE_64, N}; }
IfrValue Undefined() { return {}; }

bool IsNumber(const IfrValue &V) { return V.Type <= EFI_IFR_TYPE_NUM_SIZE_64; }
bool IsDefined(const IfrValue &V) { return V.Type != EFI_IFR_TYPE_UNDEFINED; }

uint64_t ReadField(const std::vector<uint8_t> &Op, size_t Offset, size_t Count) {
  uint64_t Value = 0;
  if (Offset + Count <= Op.size()) std::memcpy(&Value, Op.data() + Offset, Count);
  return Value;
}

// Two values compare when both are numbers (any width) or both have the same other type.
std::optional<int> Compare(const IfrValue &A, const IfrValue &B) {
  if (!IsDefined(A) || !IsDefined(B)) return std::nullopt;
  if (!(IsNumber(A) && IsNumber(B)) && A.Type != B.Type) return std::nullopt;
  return A.Bits < B.Bits ? -1 : A.Bits > B.Bits ? 1 : 0;
}

class Machine {
 public:
  explicit Machine(const QuestionValueLookup &Lookup) : mLookup(Lookup) {}

  IfrValue Run(const std::vector<std::vector<uint8_t>> &Expression) {
    for (const auto &Op : Expression) {
      if (Op.size() < 2 || !Step(Op)) return Undefined();
    }
    return mStack.size() == 1 ? mStack.back() : Undefined();
  }

 private:
  std::optional<IfrValue> Pop() {
    if (mStack.empty()) return std::nullopt;
    IfrValue V = mStack.back();
    mStack.pop_back();
    return V;
  }

  IfrValue Question(EFI_QUESTION_ID Id) {
    std::optional<IfrValue> V = mLookup(Id);
    return V ? *V : Undefined();
  }

  bool Binary(UINT8 Code) {
    auto Right = Pop();
    auto Left = Pop();
    if (!Left || !Right) return false;
    mStack.push_back(Apply(Code, *Left, *Right));
    return true;
  }

  static IfrValue Apply(UINT8 Code, const IfrValue &L, const IfrValue &R) {
    switch (Code) {
      case EFI_IFR_AND_OP:
      case EFI_IFR_OR_OP:
        if (L.Type != EFI_IFR_TYPE_BOOLEAN || R.Type != EFI_IFR_TYPE_BOOLEAN) return Undefined();
        return Boolean(Code == EFI_IFR_AND_OP ? (L.Bits && R.Bits) : (L.Bits || R.Bits));
      case EFI_IFR_EQUAL_OP: case EFI_IFR_NOT_EQUAL_OP: case EFI_IFR_GREATER_THAN_OP:
      case EFI_IFR_GREATER_EQUAL_OP: case EFI_IFR_LESS_THAN_OP: case EFI_IFR_LESS_EQUAL_OP: {
        std::optional<int> C = Compare(L, R);
        if (!C) return Undefined();
        switch (Code) {
          case EFI_IFR_EQUAL_OP: return Boolean(*C == 0);
          case EFI_IFR_NOT_EQUAL_OP: return Boolean(*C != 0);
          case EFI_IFR_GREATER_THAN_OP: return Boolean(*C > 0);
          case EFI_IFR_GREATER_EQUAL_OP: return Boolean(*C >= 0);
          case EFI_IFR_LESS_THAN_OP: return Boolean(*C < 0);
          default: return Boolean(*C <= 0);
        }
      }
      default:
        break;
    }
    if (!IsNumber(L) || !IsNumber(R)) return Undefined();
    switch (Code) {
      case EFI_IFR_BITWISE_AND_OP: return Number(L.Bits & R.Bits);
      case EFI_IFR_BITWISE_OR_OP: return Number(L.Bits | R.Bits);
      case EFI_IFR_SHIFT_LEFT_OP: return Number(R.Bits >= 64 ? 0 : L.Bits << R.Bits);
      case EFI_IFR_SHIFT_RIGHT_OP: return Number(R.Bits >= 64 ? 0 : L.Bits >> R.Bits);
      case EFI_IFR_ADD_OP: return Number(L.Bits + R.Bits);
      case EFI_IFR_SUBTRACT_OP: return Number(L.Bits - R.Bits);
      case EFI_IFR_MULTIPLY_OP: return Number(L.Bits * R.Bits);
      case EFI_IFR_DIVIDE_OP: return R.Bits == 0 ? Undefined() : Number(L.Bits / R.Bits);
      case EFI_IFR_MODULO_OP: return R.Bits == 0 ? Undefined() : Number(L.Bits % R.Bits);
      default: return Undefined();
    }
  }

  bool Step(const std::vector<uint8_t> &Op) {
    const UINT8 Code = Op[0];
    switch (Code) {
      case EFI_IFR_TRUE_OP: mStack.push_back(Boolean(true)); return true;
      case EFI_IFR_FALSE_OP: mStack.push_back(Boolean(false)); return true;
      case EFI_IFR_ONE_OP: mStack.push_back(Number(1)); return true;
      case EFI_IFR_ZERO_OP: mStack.push_back(Number(0)); return true;
      case EFI_IFR_ONES_OP: mStack.push_back(Number(~uint64_t{0})); return true;
      case EFI_IFR_UNDEFINED_OP: mStack.push_back(Undefined()); return true;
      case EFI_IFR_UINT8_OP: mStack.push_back(Number(ReadField(Op, 2, 1))); return true;
      case EFI_IFR_UINT16_OP: mStack.push_back(Number(ReadField(Op, 2, 2))); return true;
      case EFI_IFR_UINT32_OP: mStack.push_back(Number(ReadField(Op, 2, 4))); return true;
      case EFI_IFR_UINT64_OP: mStack.push_back(Number(ReadField(Op, 2, 8))); return true;
      case EFI_IFR_QUESTION_REF1_OP:
        mStack.push_back(Question(static_cast<EFI_QUESTION_ID>(ReadField(Op, 2, 2))));
        return true;
      case EFI_IFR_EQ_ID_VAL_OP: {
        auto C = Compare(Question(static_cast<EFI_QUESTION_ID>(ReadField(Op, 2, 2))), Number(ReadField(Op, 4, 2)));
        mStack.push_back(C ? Boolean(*C == 0) : Undefined());
        return true;
      }
      case EFI_IFR_EQ_ID_ID_OP: {
        auto C = Compare(Question(static_cast<EFI_QUESTION_ID>(ReadField(Op, 2, 2))),
                         Question(static_cast<EFI_QUESTION_ID>(ReadField(Op, 4, 2))));
        mStack.push_back(C ? Boolean(*C == 0) : Undefined());
        return true;
      }
      case EFI_IFR_EQ_ID_VAL_LIST_OP: {
        IfrValue V = Question(static_cast<EFI_QUESTION_ID>(ReadField(Op, 2, 2)));
        const size_t Count = ReadField(Op, 4, 2);
        if (!IsNumber(V) || 6 + Count * 2 > Op.size()) {
          mStack.push_back(Undefined());
          return true;
        }
        bool Found = false;
        for (size_t I = 0; I < Count; I++) Found = Found || V.Bits == ReadField(Op, 6 + I * 2, 2);
        mStack.push_back(Boolean(Found));
        return true;
      }
      case EFI_IFR_NOT_OP: {
        auto V = Pop();
        if (!V) return false;
        mStack.push_back(V->Type == EFI_IFR_TYPE_BOOLEAN ? Boolean(!V->Bits) : Undefined());
        return true;
      }
      case EFI_IFR_BITWISE_NOT_OP: {
        auto V = Pop();
        if (!V) return false;
        mStack.push_back(IsNumber(*V) ? Number(~V->Bits) : Undefined());
        return true;
      }
      case EFI_IFR_TO_BOOLEAN_OP: {
        auto V = Pop();
        if (!V) return false;
        mStack.push_back(IsNumber(*V) || V->Type == EFI_IFR_TYPE_BOOLEAN ? Boolean(V->Bits != 0) : Undefined());
        return true;
      }
      case EFI_IFR_TO_UINT_OP: {
        auto V = Pop();
        if (!V) return false;
        mStack.push_back(IsNumber(*V) || V->Type == EFI_IFR_TYPE_BOOLEAN ? Number(V->Bits) : Undefined());
        return true;
      }
      case EFI_IFR_CONDITIONAL_OP: {
        auto Else = Pop();
        auto Then = Pop();
        auto Test = Pop();
        if (!Else || !Then || !Test) return false;
        if (Test->Type != EFI_IFR_TYPE_BOOLEAN) {
          mStack.push_back(Undefined());
        } else {
          mStack.push_back(Test->Bits ? *Then : *Else);
        }
        return true;
      }
      case EFI_IFR_AND_OP: case EFI_IFR_OR_OP: case EFI_IFR_EQUAL_OP: case EFI_IFR_NOT_EQUAL_OP:
      case EFI_IFR_GREATER_THAN_OP: case EFI_IFR_GREATER_EQUAL_OP: case EFI_IFR_LESS_THAN_OP:
      case EFI_IFR_LESS_EQUAL_OP: case EFI_IFR_BITWISE_AND_OP: case EFI_IFR_BITWISE_OR_OP:
      case EFI_IFR_SHIFT_LEFT_OP: case EFI_IFR_SHIFT_RIGHT_OP: case EFI_IFR_ADD_OP: case EFI_IFR_SUBTRACT_OP:
      case EFI_IFR_MULTIPLY_OP: case EFI_IFR_DIVIDE_OP: case EFI_IFR_MODULO_OP:
        return Binary(Code);
      default:
        return false;  // an opcode the model does not evaluate: the whole expression is undefined
    }
  }

  const QuestionValueLookup &mLookup;
  std::vector<IfrValue> mStack;
};

}  // namespace

IfrValue EvaluateExpression(const std::vector<std::vector<uint8_t>> &Expression, const QuestionValueLookup &Lookup) {
  return Machine(Lookup).Run(Expression);
}

bool ConditionHolds(const IfrCondition &Condition, const QuestionValueLookup &Lookup) {
  IfrValue Result = EvaluateExpression(Condition.Expression, Lookup);
  return Result.Type == EFI_IFR_TYPE_BOOLEAN && Result.Bits != 0;
}

}  // namespace host::hii
