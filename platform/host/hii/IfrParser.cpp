// Reads a form package's IFR into IfrFormSet records (IfrFormSet.h). Every opcode is read through a bounded view
// of its own bytes; scopes are tracked with a stack so that END opcodes close what their opener started.
//
// A condition's expression is read as EDK II's browser reads it: the opcode after the condition opcode is the
// whole expression unless its scope bit is set; then the expression runs to the END that closes that scope (the
// "expression scope" EDK II's VFR compiler emits for every expression of more than one opcode). Expression opcodes
// that follow a one-opcode expression belong to no condition: EDK II ignores them, and so does the model (with a
// warning), so a package that relies on them behaves here as it does on real firmware.
#include <host/hii/IfrFormSet.h>

#include <uefi/Guid/MdeModuleHii.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace host::hii {
namespace {

enum class ScopeKind { FormSet, Form, Statement, Condition, Other };

struct Scope {
  ScopeKind Kind;
  size_t Index = 0;  // Condition: index into Conditions; Statement: index into the form's statements
};

// Opcodes that belong to an expression (UEFI specification, "IFR expression encoding").
bool IsExpressionOpCode(UINT8 Op) {
  switch (Op) {
    case EFI_IFR_EQ_ID_VAL_OP: case EFI_IFR_EQ_ID_ID_OP: case EFI_IFR_EQ_ID_VAL_LIST_OP:
    case EFI_IFR_AND_OP: case EFI_IFR_OR_OP: case EFI_IFR_NOT_OP:
    case EFI_IFR_TO_LOWER_OP: case EFI_IFR_TO_UPPER_OP: case EFI_IFR_MAP_OP:
    case EFI_IFR_MATCH_OP: case EFI_IFR_GET_OP: case EFI_IFR_SET_OP:
    case EFI_IFR_CATENATE_OP: case EFI_IFR_SECURITY_OP: case EFI_IFR_MATCH2_OP: case EFI_IFR_VERSION_OP:
      return true;
    default:
      return (Op >= EFI_IFR_EQUAL_OP && Op <= EFI_IFR_SPAN_OP);
  }
}

bool IsStatementOpCode(UINT8 Op) {
  switch (Op) {
    case EFI_IFR_SUBTITLE_OP: case EFI_IFR_TEXT_OP: case EFI_IFR_IMAGE_OP: case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP: case EFI_IFR_NUMERIC_OP: case EFI_IFR_PASSWORD_OP: case EFI_IFR_ACTION_OP:
    case EFI_IFR_RESET_BUTTON_OP: case EFI_IFR_REF_OP: case EFI_IFR_DATE_OP: case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP: case EFI_IFR_ORDERED_LIST_OP:
      return true;
    default:
      return false;
  }
}

bool IsQuestionOpCode(UINT8 Op) {
  return IsStatementOpCode(Op) && Op != EFI_IFR_SUBTITLE_OP && Op != EFI_IFR_TEXT_OP && Op != EFI_IFR_IMAGE_OP;
}

// A bounded view of one opcode: reads past its end yield nothing.
class OpView {
 public:
  explicit OpView(std::span<const uint8_t> Bytes) : mBytes(Bytes) {}
  UINT8 Code() const { return mBytes[0]; }
  size_t Size() const { return mBytes.size(); }
  bool Has(size_t Offset, size_t Count) const { return Offset <= mBytes.size() && Count <= mBytes.size() - Offset; }
  uint64_t Read(size_t Offset, size_t Count) const {
    uint64_t Value = 0;
    if (Has(Offset, Count) && Count <= 8) std::memcpy(&Value, mBytes.data() + Offset, Count);
    return Value;
  }
  UINT16 U16(size_t Offset) const { return static_cast<UINT16>(Read(Offset, 2)); }
  EFI_GUID Guid(size_t Offset) const {
    EFI_GUID Guid{};
    if (Has(Offset, sizeof(EFI_GUID))) std::memcpy(&Guid, mBytes.data() + Offset, sizeof(EFI_GUID));
    return Guid;
  }
  std::u16string AsciiName(size_t Offset) const {
    std::u16string Name;
    for (size_t I = Offset; I < mBytes.size() && mBytes[I] != 0; I++) Name.push_back(mBytes[I]);
    return Name;
  }
  std::span<const uint8_t> Bytes() const { return mBytes; }

 private:
  std::span<const uint8_t> mBytes;
};

size_t ValueSize(UINT8 Type) {
  switch (Type) {
    case EFI_IFR_TYPE_NUM_SIZE_8: case EFI_IFR_TYPE_BOOLEAN: return 1;
    case EFI_IFR_TYPE_NUM_SIZE_16: return 2;
    case EFI_IFR_TYPE_NUM_SIZE_32: return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64: return 8;
    case EFI_IFR_TYPE_TIME: return sizeof(EFI_HII_TIME);
    case EFI_IFR_TYPE_DATE: return sizeof(EFI_HII_DATE);
    default: return 0;
  }
}

IfrValue ReadValue(const OpView &Op, size_t TypeOffset, size_t ValueOffset) {
  IfrValue Value;
  Value.Type = static_cast<UINT8>(Op.Read(TypeOffset, 1));
  Value.Bits = Op.Read(ValueOffset, ValueSize(Value.Type));
  return Value;
}

class Parser {
 public:
  IfrParseResult Run(std::span<const uint8_t> Package) {
    if (Package.size() < sizeof(EFI_HII_PACKAGE_HEADER)) return Fail("package shorter than its header");
    EFI_HII_PACKAGE_HEADER Header;
    std::memcpy(&Header, Package.data(), sizeof(Header));
    if (Header.Type != EFI_HII_PACKAGE_FORMS) return Fail("not a form package");
    if (Header.Length < sizeof(Header) || Header.Length > Package.size()) return Fail("bad package length");
    size_t Pos = sizeof(Header);
    while (Pos < Header.Length) {
      if (Header.Length - Pos < sizeof(EFI_IFR_OP_HEADER)) return Fail("truncated opcode");
      const uint8_t Length = Package[Pos + 1] & 0x7F;
      const bool Scoped = (Package[Pos + 1] & 0x80) != 0;
      if (Length < sizeof(EFI_IFR_OP_HEADER) || Length > Header.Length - Pos) return Fail("bad opcode length");
      if (!Visit(OpView(Package.subspan(Pos, Length)), Scoped)) return mResult;
      Pos += Length;
    }
    if (!mScopes.empty() || mExpressionDepth > 0) return Fail("scope left open at the end of the package");
    return mResult;
  }

 private:
  IfrParseResult Fail(const std::string &Why) {
    mResult.Error = Why;
    return mResult;
  }

  IfrFormSet *FormSet() { return mResult.FormSets.empty() ? nullptr : &mResult.FormSets.back(); }
  IfrForm *Form() { return mCurrentForm; }

  IfrStatement *OpenQuestion() {
    for (auto It = mScopes.rbegin(); It != mScopes.rend(); ++It) {
      if (It->Kind == ScopeKind::Statement && Form() != nullptr) return &Form()->Statements[It->Index];
      if (It->Kind == ScopeKind::Form) break;
    }
    return nullptr;
  }

  bool Visit(const OpView &Op, bool Scoped) {
    const UINT8 Code = Op.Code();
    if (mExpressionDepth > 0) return ContinueExpression(Op, Scoped);
    const bool Expected = std::exchange(mExpectExpression, false);
    if (Expected && IsExpressionOpCode(Code)) return BeginExpression(Op, Scoped);
    if (IsExpressionOpCode(Code)) {
      char Why[96];
      std::snprintf(Why, sizeof(Why), "expression opcode 0x%02X outside an expression is ignored", Code);
      mResult.Warnings.push_back(Why);
    }
    if (Code == EFI_IFR_END_OP) return CloseScope();
    ScopeKind Kind = ScopeKind::Other;
    size_t Index = 0;
    switch (Code) {
      case EFI_IFR_FORM_SET_OP:
        if (!ReadFormSet(Op)) return false;
        Kind = ScopeKind::FormSet;
        break;
      case EFI_IFR_FORM_OP:
        if (FormSet() == nullptr) return Error("form outside a form set");
        FormSet()->Forms.push_back({static_cast<EFI_FORM_ID>(Op.U16(2)), Op.U16(4), {}});
        mCurrentForm = &FormSet()->Forms.back();
        Kind = ScopeKind::Form;
        break;
      case EFI_IFR_DEFAULTSTORE_OP:
        if (FormSet() != nullptr) FormSet()->DefaultStores.push_back(Op.U16(4));
        break;
      case EFI_IFR_VARSTORE_OP:
      case EFI_IFR_VARSTORE_EFI_OP:
      case EFI_IFR_VARSTORE_NAME_VALUE_OP:
        ReadVarStore(Op);
        break;
      case EFI_IFR_SUPPRESS_IF_OP:
      case EFI_IFR_GRAY_OUT_IF_OP:
      case EFI_IFR_DISABLE_IF_OP:
        if (FormSet() == nullptr) return Error("condition outside a form set");
        FormSet()->Conditions.push_back({Code == EFI_IFR_SUPPRESS_IF_OP   ? ConditionKind::Suppress
                                         : Code == EFI_IFR_GRAY_OUT_IF_OP ? ConditionKind::GrayOut
                                                                          : ConditionKind::Disable,
                                         {}});
        Index = FormSet()->Conditions.size() - 1;
        Kind = ScopeKind::Condition;
        mExpectExpression = true;
        mCollectInto = Index;
        break;
      case EFI_IFR_ONE_OF_OPTION_OP:
        if (IfrStatement *Question = OpenQuestion()) {
          Question->Options.push_back({Op.U16(2), static_cast<UINT8>(Op.Read(4, 1)), ReadValue(Op, 5, 6)});
        }
        break;
      case EFI_IFR_DEFAULT_OP:
        if (IfrStatement *Question = OpenQuestion()) Question->Defaults.push_back({Op.U16(2), ReadValue(Op, 4, 5)});
        break;
      default:
        if (IsStatementOpCode(Code)) {
          if (Form() == nullptr) return Error("statement outside a form");
          Form()->Statements.push_back(ReadStatement(Op));
          Index = Form()->Statements.size() - 1;
          Kind = ScopeKind::Statement;
        }
        break;
    }
    if (Scoped) mScopes.push_back({Kind, Index});
    return true;
  }

  // The first opcode after a condition opcode: the whole expression, or (scope bit set) the start of one.
  bool BeginExpression(const OpView &Op, bool Scoped) {
    AppendToExpression(Op);
    mExpressionDepth = Scoped ? 1 : 0;
    return true;
  }

  // Inside an expression scope: opcodes up to the END that closes it. ENDs only close scopes; they are not
  // operations of the expression.
  bool ContinueExpression(const OpView &Op, bool Scoped) {
    if (Op.Code() == EFI_IFR_END_OP) {
      mExpressionDepth--;
      return true;
    }
    AppendToExpression(Op);
    if (Scoped) mExpressionDepth++;
    return true;
  }

  void AppendToExpression(const OpView &Op) {
    FormSet()->Conditions[mCollectInto].Expression.emplace_back(Op.Bytes().begin(), Op.Bytes().end());
  }

  bool CloseScope() {
    if (mScopes.empty()) return Error("END without an open scope");
    if (mScopes.back().Kind == ScopeKind::Form) mCurrentForm = nullptr;
    mScopes.pop_back();
    return true;
  }

  bool Error(const std::string &Why) {
    mResult.Error = Why;
    return false;
  }

  bool ReadFormSet(const OpView &Op) {
    if (!Op.Has(0, sizeof(EFI_IFR_FORM_SET))) return Error("short form set opcode");
    IfrFormSet Set;
    Set.Guid = Op.Guid(2);
    Set.Title = Op.U16(18);
    Set.Help = Op.U16(20);
    const size_t ClassCount = Op.Read(22, 1) & 0x3;
    for (size_t I = 0; I < ClassCount && Op.Has(23 + I * 16, 16); I++) Set.ClassGuids.push_back(Op.Guid(23 + I * 16));
    mResult.FormSets.push_back(std::move(Set));
    mCurrentForm = nullptr;
    return true;
  }

  void ReadVarStore(const OpView &Op) {
    if (FormSet() == nullptr) return;
    IfrVarStore Store;
    if (Op.Code() == EFI_IFR_VARSTORE_OP) {
      Store.Kind = VarStoreKind::Buffer;
      Store.Guid = Op.Guid(2);
      Store.VarStoreId = Op.U16(18);
      Store.Size = Op.U16(20);
      Store.Name = Op.AsciiName(22);
    } else if (Op.Code() == EFI_IFR_VARSTORE_EFI_OP) {
      Store.Kind = VarStoreKind::Efi;
      Store.VarStoreId = Op.U16(2);
      Store.Guid = Op.Guid(4);
      Store.Attributes = static_cast<UINT32>(Op.Read(20, 4));
      Store.Size = Op.U16(24);
      Store.Name = Op.AsciiName(26);
    } else {
      Store.Kind = VarStoreKind::NameValue;
      Store.VarStoreId = Op.U16(2);
      Store.Guid = Op.Guid(4);
    }
    FormSet()->VarStores.push_back(std::move(Store));
  }

  IfrStatement ReadStatement(const OpView &Op) {
    IfrStatement S;
    S.OpCode = Op.Code();
    S.Prompt = Op.U16(2);
    S.Help = Op.U16(4);
    if (S.OpCode == EFI_IFR_TEXT_OP) S.TextTwo = Op.U16(6);
    for (const Scope &Open : mScopes) {
      if (Open.Kind == ScopeKind::Condition) S.Conditions.push_back(Open.Index);
    }
    if (!IsQuestionOpCode(S.OpCode)) return S;
    S.IsQuestion = true;
    S.QuestionId = Op.U16(6);
    S.VarStoreId = Op.U16(8);
    S.VarOffset = Op.U16(10);
    S.QuestionFlags = static_cast<UINT8>(Op.Read(12, 1));
    S.Flags = static_cast<UINT8>(Op.Read(13, 1));
    switch (S.OpCode) {
      case EFI_IFR_ONE_OF_OP:
      case EFI_IFR_NUMERIC_OP: {
        const size_t Size = size_t{1} << (S.Flags & EFI_IFR_NUMERIC_SIZE);
        S.Width = static_cast<UINT16>(Size);
        S.ValueType = static_cast<UINT8>(S.Flags & EFI_IFR_NUMERIC_SIZE);
        S.Minimum = Op.Read(14, Size);
        S.Maximum = Op.Read(14 + Size, Size);
        S.Step = Op.Read(14 + 2 * Size, Size);
        break;
      }
      case EFI_IFR_CHECKBOX_OP:
        S.Width = 1;
        S.ValueType = EFI_IFR_TYPE_BOOLEAN;
        break;
      case EFI_IFR_TIME_OP:
        S.Width = sizeof(EFI_HII_TIME);
        S.ValueType = EFI_IFR_TYPE_TIME;
        break;
      case EFI_IFR_DATE_OP:
        S.Width = sizeof(EFI_HII_DATE);
        S.ValueType = EFI_IFR_TYPE_DATE;
        break;
      case EFI_IFR_REF_OP:
        S.RefFormId = Op.U16(13);
        S.Flags = 0;
        S.ValueType = EFI_IFR_TYPE_REF;
        break;
      case EFI_IFR_ACTION_OP:
        S.Flags = 0;
        S.ValueType = EFI_IFR_TYPE_ACTION;
        break;
      default:
        break;  // string, password, ordered list: shown, but their values are not modelled
    }
    if (S.VarStoreId == EFI_VARSTORE_ID_INVALID) S.Width = 0;
    return S;
  }

  IfrParseResult mResult;
  std::vector<Scope> mScopes;
  IfrForm *mCurrentForm = nullptr;
  bool mExpectExpression = false;  // the previous opcode was a condition
  size_t mCollectInto = 0;         // the condition whose expression is being read
  int mExpressionDepth = 0;
};

}  // namespace

const IfrVarStore *IfrFormSet::FindVarStore(EFI_VARSTORE_ID Id) const {
  for (const IfrVarStore &Store : VarStores) {
    if (Store.VarStoreId == Id) return &Store;
  }
  return nullptr;
}

const IfrVarStore *IfrFormSet::FindVarStore(const EFI_GUID &StoreGuid, std::u16string_view Name) const {
  for (const IfrVarStore &Store : VarStores) {
    if (Store.Guid == StoreGuid && Store.Name == Name) return &Store;
  }
  return nullptr;
}

const IfrForm *IfrFormSet::FindForm(EFI_FORM_ID Id) const {
  for (const IfrForm &Form : Forms) {
    if (Form.FormId == Id) return &Form;
  }
  return nullptr;
}

const IfrStatement *IfrFormSet::FindQuestion(EFI_QUESTION_ID Id) const {
  for (const IfrForm &Form : Forms) {
    for (const IfrStatement &S : Form.Statements) {
      if (S.IsQuestion && S.QuestionId == Id) return &S;
    }
  }
  return nullptr;
}

std::vector<const IfrStatement *> IfrFormSet::QuestionsOf(EFI_VARSTORE_ID Id) const {
  std::vector<const IfrStatement *> Questions;
  for (const IfrForm &Form : Forms) {
    for (const IfrStatement &S : Form.Statements) {
      if (S.HasStorage() && S.VarStoreId == Id) Questions.push_back(&S);
    }
  }
  return Questions;
}

IfrParseResult ParseFormPackage(std::span<const uint8_t> Package) { return Parser().Run(Package); }

std::optional<UINT16> LabelNumber(std::span<const uint8_t> OpCode) {
  if (OpCode.size() < sizeof(EFI_IFR_GUID_LABEL) || OpCode[0] != EFI_IFR_GUID_OP) return std::nullopt;
  EFI_GUID Guid;
  std::memcpy(&Guid, OpCode.data() + 2, sizeof(Guid));
  if (!(Guid == gEfiIfrTianoGuid) || OpCode[18] != EFI_IFR_EXTEND_OP_LABEL) return std::nullopt;
  return static_cast<UINT16>(OpCode[19] | OpCode[20] << 8);
}

}  // namespace host::hii
