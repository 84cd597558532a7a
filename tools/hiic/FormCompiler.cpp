#include "FormCompiler.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "ByteWriter.h"

namespace hiic {
namespace {

// IFR opcodes and flags (UEFI specification) that the compiler emits.
enum : uint8_t {
  kFormOp = 0x01, kSubtitleOp = 0x02, kTextOp = 0x03, kOneOfOp = 0x05, kNumericOp = 0x07, kOptionOp = 0x09,
  kSuppressIfOp = 0x0A, kActionOp = 0x0C, kFormSetOp = 0x0E, kRefOp = 0x0F, kEqIdValOp = 0x12, kEqIdIdOp = 0x13,
  kEqIdValListOp = 0x14, kAndOp = 0x15, kOrOp = 0x16, kNotOp = 0x17, kGrayOutIfOp = 0x19, kTimeOp = 0x1B,
  kDisableIfOp = 0x1E, kVarStoreOp = 0x24, kVarStoreEfiOp = 0x26, kEndOp = 0x29, kEqualOp = 0x2F,
  kNotEqualOp = 0x30, kQuestionRef1Op = 0x40, kUint64Op = 0x45, kTrueOp = 0x46, kFalseOp = 0x47,
  kDefaultOp = 0x5B, kDefaultStoreOp = 0x5C, kGuidOp = 0x5F,
};
constexpr uint8_t kFormsPackageType = 0x02;
constexpr uint8_t kTypeTime = 0x05;
constexpr uint8_t kDisplayMask = 0x30;
constexpr uint8_t kDisplayUintDec = 0x10;
constexpr uint8_t kLabelExtendOp = 0x00;
constexpr size_t kMaxOpCodeLength = 0x7F;
constexpr uint8_t kScopeBit = 0x80;  // in the length byte of an opcode header

using Guid = std::array<uint8_t, 16>;

// The EDK II GUID of the label extension of the GUID opcode.
constexpr Guid kTianoGuid = {0x35, 0x17, 0x0b, 0x0f, 0xa0, 0x87, 0x93, 0x41,
                             0xb2, 0x66, 0x53, 0x8c, 0x38, 0xaf, 0x48, 0xce};

struct FieldType {
  size_t Size = 0;
  std::string StructName;  // non-empty for a nested structure
};

struct Field {
  std::string Name;
  size_t Offset = 0;
  FieldType Type;
  size_t Count = 1;  // array elements
};

struct StructLayout {
  size_t Size = 0;
  std::vector<Field> Fields;
};

struct VarStore {
  std::string Name;
  std::string TypeName;
  uint16_t Id = 0;
  size_t Size = 0;
};

// Storage named by varid = Store.Field: where it is and how wide one element is.
struct StorageRef {
  const VarStore *Store = nullptr;
  size_t Offset = 0;
  size_t Width = 0;
};

// A question named in a condition before its ID is known.
struct QuestionRef {
  std::string Name;              // by name =, or
  uint16_t VarStoreId = 0;       // by storage
  size_t Offset = 0;
  bool ByStorage = false;
  SourceLocation Where;
};

struct QuestionRecord {
  uint16_t Id = 0;
  std::string Name;
  uint16_t VarStoreId = 0;
  size_t Offset = 0;
  bool HasStorage = false;
  SourceLocation Where;
};

struct QuestionAttributes {
  std::string Name;
  std::optional<StorageRef> Storage;
  std::optional<uint16_t> Id;
  uint16_t Prompt = 0;
  uint16_t Help = 0;
  uint8_t QuestionFlags = 0;
  uint8_t OtherFlags = 0;
  bool HasDisplayFlag = false;
  std::optional<uint64_t> Minimum, Maximum, Step;
  SourceLocation Where;
};

const std::map<std::string, size_t> kBaseTypes = {
    {"UINT8", 1}, {"INT8", 1},   {"CHAR8", 1},  {"BOOLEAN", 1},      {"UINT16", 2},       {"INT16", 2},
    {"CHAR16", 2}, {"UINT32", 4}, {"INT32", 4}, {"UINT64", 8},       {"INT64", 8},        {"UINTN", 8},
    {"EFI_HII_TIME", 3}, {"EFI_HII_DATE", 4}, {"EFI_GUID", 16}, {"EFI_STRING_ID", 2}, {"EFI_QUESTION_ID", 2},
};

const std::map<std::string, uint8_t> kQuestionFlags = {
    {"READ_ONLY", 0x01}, {"INTERACTIVE", 0x04}, {"RESET_REQUIRED", 0x10}, {"REST_STYLE", 0x20},
    {"RECONNECT_REQUIRED", 0x40},
};
const std::map<std::string, uint8_t> kDisplayFlags = {
    {"DISPLAY_INT_DEC", 0x00}, {"DISPLAY_UINT_DEC", 0x10}, {"DISPLAY_UINT_HEX", 0x20},
};
const std::map<std::string, uint8_t> kOptionFlags = {{"DEFAULT", 0x10}, {"MANUFACTURING", 0x20}};
// EFI_IFR_TIME flags: bits 0-2 hide a field (a time question shows all three unless told otherwise), bits 4-5
// say where the value lives (the question's storage, the RTC's time or its wake-up time).
const std::map<std::string, uint8_t> kTimeFlags = {
    {"HOUR_SUPPRESS", 0x01},  {"MINUTE_SUPPRESS", 0x02}, {"SECOND_SUPPRESS", 0x04},
    {"STORAGE_NORMAL", 0x00}, {"STORAGE_TIME", 0x10},    {"STORAGE_WAKEUP", 0x20},
};
const std::map<std::string, uint8_t> kSubtitleFlags = {{"HORIZONTAL", 0x01}};

uint8_t SizeFlag(size_t Width) { return Width == 1 ? 0 : Width == 2 ? 1 : Width == 4 ? 2 : 3; }
uint8_t ValueType(size_t Width) { return SizeFlag(Width); }  // EFI_IFR_TYPE_NUM_SIZE_8..64 share the encoding

class Compiler {
 public:
  Compiler(const std::vector<Token> &Tokens, const StringTable &Strings) : mTokens(Tokens), mStrings(Strings) {}

  FormPackage Run() {
    mOut.U32(0);  // package header, patched at the end
    bool SawFormSet = false;
    while (Peek().Kind != TokenKind::End) {
      if (Accept("typedef")) {
        ParseStruct();
      } else if (Peek().Text == "formset" && Peek().Kind == TokenKind::Identifier) {
        if (SawFormSet) {
          throw CompileError(Peek().Where, "one form set per source");
        }
        SawFormSet = true;
        ParseFormSet();
      } else if (Peek().FromHeader) {
        SkipStatement();
      } else {
        throw CompileError(Peek().Where, "unexpected '" + Peek().Text + "'");
      }
    }
    if (!SawFormSet) {
      throw CompileError(Peek().Where, "no formset");
    }
    ResolveQuestionRefs();
    mOut.PatchPackageHeader(0, kFormsPackageType);
    FormPackage Package;
    Package.Bytes = mOut.Take();
    for (const QuestionRecord &Q : mQuestions) {
      Package.Questions.push_back({Q.Id, Q.Name, Q.Where});
    }
    return Package;
  }

 private:
  // ---- Tokens ---------------------------------------------------------------------------------------------

  const Token &Peek(size_t Ahead = 0) const {
    size_t Index = mPos + Ahead;
    return Index < mTokens.size() ? mTokens[Index] : mTokens.back();
  }
  const Token &Next() {
    const Token &T = Peek();
    if (T.Kind != TokenKind::End) {
      mPos++;
    }
    return T;
  }
  bool Accept(const std::string &Text) {
    if (Peek().Kind != TokenKind::End && Peek().Kind != TokenKind::String && Peek().Text == Text) {
      mPos++;
      return true;
    }
    return false;
  }
  void Expect(const std::string &Text) {
    if (!Accept(Text)) {
      throw CompileError(Peek().Where, "expected '" + Text + "' but found '" + Describe(Peek()) + "'");
    }
  }
  static std::string Describe(const Token &T) { return T.Kind == TokenKind::End ? "end of file" : T.Text; }
  std::string Identifier() {
    if (Peek().Kind != TokenKind::Identifier) {
      throw CompileError(Peek().Where, "expected a name but found '" + Describe(Peek()) + "'");
    }
    return Next().Text;
  }
  uint64_t Number() {
    if (Peek().Kind != TokenKind::Number) {
      throw CompileError(Peek().Where, "expected a number but found '" + Describe(Peek()) + "'");
    }
    return Next().Value;
  }
  uint64_t NumberAtMost(uint64_t Maximum, const char *What) {
    SourceLocation Where = Peek().Where;
    uint64_t Value = Number();
    if (Value > Maximum) {
      throw CompileError(Where, std::string(What) + " " + std::to_string(Value) + " is too large");
    }
    return Value;
  }
  uint16_t U16() { return static_cast<uint16_t>(NumberAtMost(0xFFFF, "value")); }

  // Skips a C statement of an included header that does not describe a form (static_assert, extern, ...).
  void SkipStatement() {
    int Depth = 0;
    while (Peek().Kind != TokenKind::End) {
      const Token &T = Next();
      if (T.Kind == TokenKind::Punct && (T.Text == "(" || T.Text == "{")) {
        Depth++;
      } else if (T.Kind == TokenKind::Punct && (T.Text == ")" || T.Text == "}")) {
        Depth--;
      } else if (T.Kind == TokenKind::Punct && T.Text == ";" && Depth <= 0) {
        return;
      }
    }
  }

  // ---- Values ---------------------------------------------------------------------------------------------

  // { Data1, Data2, Data3, { Data4[0..7] } } in memory order.
  Guid ParseGuid() {
    Guid Bytes{};
    Expect("{");
    uint64_t Data1 = NumberAtMost(0xFFFFFFFF, "GUID field");
    Expect(",");
    uint64_t Data2 = NumberAtMost(0xFFFF, "GUID field");
    Expect(",");
    uint64_t Data3 = NumberAtMost(0xFFFF, "GUID field");
    Expect(",");
    Expect("{");
    for (int I = 0; I < 4; I++) {
      Bytes[I] = static_cast<uint8_t>(Data1 >> (8 * I));
    }
    Bytes[4] = static_cast<uint8_t>(Data2);
    Bytes[5] = static_cast<uint8_t>(Data2 >> 8);
    Bytes[6] = static_cast<uint8_t>(Data3);
    Bytes[7] = static_cast<uint8_t>(Data3 >> 8);
    for (int I = 0; I < 8; I++) {
      if (I > 0) {
        Expect(",");
      }
      Bytes[8 + I] = static_cast<uint8_t>(NumberAtMost(0xFF, "GUID byte"));
    }
    Expect("}");
    Expect("}");
    return Bytes;
  }

  // STRING_TOKEN(NAME), STRING_TOKEN(number) or a bare number.
  uint16_t ParseStringRef() {
    if (Peek().Kind == TokenKind::Number) {
      return U16();
    }
    Expect("STRING_TOKEN");
    Expect("(");
    uint16_t Id;
    if (Peek().Kind == TokenKind::Number) {
      Id = U16();
    } else {
      SourceLocation Where = Peek().Where;
      std::string Name = Identifier();
      Id = mStrings.IdOf(Name);
      if (Id == 0) {
        throw CompileError(Where, "string '" + Name + "' is not in the string source");
      }
    }
    Expect(")");
    return Id;
  }

  // NAME | NAME | number ... from Table; names of Second (when given) go to *SecondFlags instead, so that
  // question flags and display flags, whose values overlap, stay apart.
  uint8_t ParseFlags(const std::map<std::string, uint8_t> &Table,
                     const std::map<std::string, uint8_t> *Second = nullptr, uint8_t *SecondFlags = nullptr,
                     bool *SawSecond = nullptr) {
    uint8_t Flags = 0;
    do {
      if (Peek().Kind == TokenKind::Number) {
        Flags |= static_cast<uint8_t>(NumberAtMost(0xFF, "flags"));
        continue;
      }
      SourceLocation Where = Peek().Where;
      std::string Name = Identifier();
      if (auto Found = Table.find(Name); Found != Table.end()) {
        Flags |= Found->second;
      } else if (Second != nullptr && Second->count(Name) != 0) {
        *SecondFlags |= Second->at(Name);
        *SawSecond = true;
      } else {
        throw CompileError(Where, "unknown flag '" + Name + "'");
      }
    } while (Accept("|"));
    return Flags;
  }

  // key = value pairs separated by commas; OnKey consumes the value and returns FALSE for an unknown key.
  void Attributes(const std::function<bool(const std::string &, const SourceLocation &)> &OnKey) {
    // "default = ..." opens the body of a question, it is not one of its attributes.
    while (Peek().Kind == TokenKind::Identifier && Peek().Text != "default" && Peek(1).Text == "=" &&
           Peek(1).Kind == TokenKind::Punct) {
      SourceLocation Where = Peek().Where;
      std::string Key = Next().Text;
      Next();
      if (!OnKey(Key, Where)) {
        throw CompileError(Where, "'" + Key + "' is not an attribute here");
      }
      Accept(",");
    }
  }

  // ---- Storage layouts ------------------------------------------------------------------------------------

  FieldType ParseFieldType() {
    SourceLocation Where = Peek().Where;
    std::string Type = Identifier();
    auto Base = kBaseTypes.find(Type);
    if (Base != kBaseTypes.end()) {
      return {Base->second, {}};
    }
    auto Struct = mStructs.find(Type);
    if (Struct != mStructs.end()) {
      return {Struct->second.Size, Type};
    }
    throw CompileError(Where, "unknown type '" + Type + "'");
  }

  void ParseStruct() {
    Expect("struct");
    if (Peek().Kind == TokenKind::Identifier) {
      Next();  // structure tag
    }
    Expect("{");
    StructLayout Layout;
    while (!Accept("}")) {
      Field F;
      F.Type = ParseFieldType();
      SourceLocation Where = Peek().Where;
      F.Name = Identifier();
      if (Accept("[")) {
        F.Count = NumberAtMost(0xFFFF, "array length");
        Expect("]");
      }
      Expect(";");
      for (const Field &Other : Layout.Fields) {
        if (Other.Name == F.Name) {
          throw CompileError(Where, "field '" + F.Name + "' declared twice");
        }
      }
      F.Offset = Layout.Size;
      Layout.Size += F.Type.Size * F.Count;
      Layout.Fields.push_back(F);
    }
    SourceLocation Where = Peek().Where;
    std::string Name = Identifier();
    Expect(";");
    if (mStructs.count(Name) != 0) {
      throw CompileError(Where, "structure '" + Name + "' defined twice");
    }
    mStructs[Name] = Layout;
  }

  // Store.Field[.Field][[index]] as an offset and element width inside the store.
  StorageRef ParseStorage() {
    SourceLocation Where = Peek().Where;
    std::string StoreName = Identifier();
    const VarStore *Store = FindStore(StoreName);
    if (Store == nullptr) {
      throw CompileError(Where, "no varstore named '" + StoreName + "'");
    }
    StorageRef Ref{Store, 0, Store->Size};
    const StructLayout *Layout = &mStructs.at(Store->TypeName);
    Expect(".");
    while (true) {
      SourceLocation FieldWhere = Peek().Where;
      std::string Name = Identifier();
      const Field *Found = nullptr;
      for (const Field &F : Layout->Fields) {
        if (F.Name == Name) {
          Found = &F;
        }
      }
      if (Found == nullptr) {
        throw CompileError(FieldWhere, "no field '" + Name + "' in '" + StoreName + "'");
      }
      Ref.Offset += Found->Offset;
      Ref.Width = Found->Type.Size;
      if (Accept("[")) {
        SourceLocation IndexWhere = Peek().Where;
        uint64_t Index = Number();
        Expect("]");
        if (Index >= Found->Count) {
          throw CompileError(IndexWhere, "index " + std::to_string(Index) + " is outside '" + Name + "'");
        }
        Ref.Offset += Index * Found->Type.Size;
      } else if (Found->Count != 1 && Peek().Text != ".") {
        throw CompileError(FieldWhere, "'" + Name + "' is an array: name one element");
      }
      if (!Accept(".")) {
        break;
      }
      if (Found->Type.StructName.empty()) {
        throw CompileError(FieldWhere, "'" + Name + "' has no fields");
      }
      Layout = &mStructs.at(Found->Type.StructName);
    }
    if (Ref.Offset > 0xFFFF) {
      throw CompileError(Where, "storage offset beyond 0xFFFF");
    }
    return Ref;
  }

  const VarStore *FindStore(const std::string &Name) const {
    for (const VarStore &S : mStores) {
      if (S.Name == Name) {
        return &S;
      }
    }
    return nullptr;
  }

  // ---- Opcode output --------------------------------------------------------------------------------------

  size_t BeginOp(uint8_t OpCode, bool Scope) {
    size_t At = mOut.Size();
    mOut.U8(OpCode);
    mOut.U8(Scope ? kScopeBit : 0x00);
    mScopes += Scope ? 1 : 0;
    mOpCodes++;
    return At;
  }
  // Sets the scope bit of the opcode already written at At; its END is still to come.
  void OpenScopeAt(size_t At) {
    mOut.OrU8(At + 1, kScopeBit);
    mScopes++;
  }
  void EndOp(size_t At, const SourceLocation &Where) {
    size_t Length = mOut.Size() - At;
    if (Length > kMaxOpCodeLength) {
      throw CompileError(Where, "opcode longer than 127 bytes");
    }
    mOut.OrU8(At + 1, static_cast<uint8_t>(Length));
  }
  void SimpleOp(uint8_t OpCode, const SourceLocation &Where) { EndOp(BeginOp(OpCode, false), Where); }
  void EndScope(const SourceLocation &Where) {
    if (mScopes == 0) {
      throw CompileError(Where, "end without an open scope");
    }
    mScopes--;
    SimpleOp(kEndOp, Where);
  }
  void GuidBytes(const Guid &G) { mOut.Bytes(G.data(), G.size()); }

  void QuestionHeader(const QuestionAttributes &Q, uint16_t QuestionId) {
    mOut.U16(Q.Prompt);
    mOut.U16(Q.Help);
    mOut.U16(QuestionId);
    mOut.U16(Q.Storage ? Q.Storage->Store->Id : 0);
    mOut.U16(Q.Storage ? Q.Storage->Offset : 0);
    mOut.U8(Q.QuestionFlags);
  }

  // ---- Form set -------------------------------------------------------------------------------------------

  void ParseFormSet() {
    SourceLocation Where = Next().Where;
    std::optional<Guid> FormSetGuid;
    std::vector<Guid> ClassGuids;
    uint16_t Title = 0, Help = 0;
    Attributes([&](const std::string &Key, const SourceLocation &) {
      if (Key == "guid") {
        FormSetGuid = ParseGuid();
      } else if (Key == "title") {
        Title = ParseStringRef();
      } else if (Key == "help") {
        Help = ParseStringRef();
      } else if (Key == "classguid") {
        do {
          ClassGuids.push_back(ParseGuid());
        } while (Accept("|"));
      } else {
        return false;
      }
      return true;
    });
    if (!FormSetGuid) {
      throw CompileError(Where, "formset needs a guid");
    }
    if (ClassGuids.size() > 3) {
      throw CompileError(Where, "at most three class GUIDs");
    }
    Accept(";");
    size_t At = BeginOp(kFormSetOp, true);
    GuidBytes(*FormSetGuid);
    mOut.U16(Title);
    mOut.U16(Help);
    mOut.U8(ClassGuids.size());
    for (const Guid &G : ClassGuids) {
      GuidBytes(G);
    }
    EndOp(At, Where);

    while (!Accept("endformset")) {
      SourceLocation StatementWhere = Peek().Where;
      if (Accept("defaultstore")) {
        ParseDefaultStore(StatementWhere);
      } else if (Accept("varstore")) {
        ParseVarStore(StatementWhere, false);
      } else if (Accept("efivarstore")) {
        ParseVarStore(StatementWhere, true);
      } else if (Accept("form")) {
        ParseForm(StatementWhere);
      } else {
        throw CompileError(StatementWhere, "expected defaultstore, varstore, efivarstore, form or endformset, "
                                           "found '" + Describe(Peek()) + "'");
      }
    }
    SourceLocation EndWhere = Peek().Where;
    Expect(";");
    EndScope(EndWhere);
  }

  void ParseDefaultStore(const SourceLocation &Where) {
    std::string Name = Identifier();
    Accept(",");
    uint16_t Prompt = 0;
    std::optional<uint16_t> Id;
    Attributes([&](const std::string &Key, const SourceLocation &) {
      if (Key == "prompt") {
        Prompt = ParseStringRef();
      } else if (Key == "attribute") {
        Id = U16();
      } else {
        return false;
      }
      return true;
    });
    Expect(";");
    if (!Id) {
      throw CompileError(Where, "defaultstore needs attribute = <default id>");
    }
    if (mDefaultStores.count(Name) != 0) {
      throw CompileError(Where, "defaultstore '" + Name + "' declared twice");
    }
    mDefaultStores[Name] = *Id;
    size_t At = BeginOp(kDefaultStoreOp, false);
    mOut.U16(Prompt);
    mOut.U16(*Id);
    EndOp(At, Where);
  }

  void ParseVarStore(const SourceLocation &Where, bool Efi) {
    VarStore Store;
    SourceLocation TypeWhere = Peek().Where;
    Store.TypeName = Identifier();
    auto Layout = mStructs.find(Store.TypeName);
    if (Layout == mStructs.end()) {
      throw CompileError(TypeWhere, "no structure '" + Store.TypeName + "'");
    }
    Store.Size = Layout->second.Size;
    Store.Name = Store.TypeName;
    Accept(",");
    std::optional<uint16_t> Id;
    std::optional<Guid> StoreGuid;
    uint64_t Attributes32 = 0;
    Attributes([&](const std::string &Key, const SourceLocation &) {
      if (Key == "varid") {
        Id = U16();
      } else if (Key == "name") {
        Store.Name = Identifier();
      } else if (Key == "guid") {
        StoreGuid = ParseGuid();
      } else if (Key == "attribute" && Efi) {
        Attributes32 = NumberAtMost(0xFFFFFFFF, "attribute");
      } else {
        return false;
      }
      return true;
    });
    Expect(";");
    if (!Id || *Id == 0 || !StoreGuid) {
      throw CompileError(Where, "a varstore needs a non-zero varid and a guid");
    }
    if (Store.Size > 0xFFFF) {
      throw CompileError(Where, "varstore larger than 0xFFFF bytes");
    }
    for (const VarStore &Other : mStores) {
      if (Other.Id == *Id || Other.Name == Store.Name) {
        throw CompileError(Where, "varstore '" + Store.Name + "' clashes with '" + Other.Name + "'");
      }
    }
    Store.Id = *Id;
    size_t At = BeginOp(Efi ? kVarStoreEfiOp : kVarStoreOp, false);
    if (Efi) {
      mOut.U16(Store.Id);
      GuidBytes(*StoreGuid);
      mOut.U32(Attributes32);
      mOut.U16(Store.Size);
    } else {
      GuidBytes(*StoreGuid);
      mOut.U16(Store.Id);
      mOut.U16(Store.Size);
    }
    mOut.Bytes(Store.Name.data(), Store.Name.size());
    mOut.U8(0);
    EndOp(At, Where);
    mStores.push_back(Store);
  }

  void ParseForm(const SourceLocation &Where) {
    std::optional<uint16_t> FormId;
    uint16_t Title = 0;
    Attributes([&](const std::string &Key, const SourceLocation &) {
      if (Key == "formid") {
        FormId = U16();
      } else if (Key == "title") {
        Title = ParseStringRef();
      } else {
        return false;
      }
      return true;
    });
    Expect(";");
    if (!FormId || *FormId == 0) {
      throw CompileError(Where, "form needs a non-zero formid");
    }
    if (!mFormIds.insert(*FormId).second) {
      throw CompileError(Where, "form " + std::to_string(*FormId) + " defined twice");
    }
    size_t At = BeginOp(kFormOp, true);
    mOut.U16(*FormId);
    mOut.U16(Title);
    EndOp(At, Where);
    ParseStatements("endform");
    SourceLocation EndWhere = Peek().Where;
    Expect(";");
    EndScope(EndWhere);
  }

  // Statements up to (and consuming) the terminating keyword.
  void ParseStatements(const std::string &Terminator) {
    while (!Accept(Terminator)) {
      SourceLocation Where = Peek().Where;
      if (Peek().Kind == TokenKind::End) {
        throw CompileError(Where, "missing '" + Terminator + "'");
      }
      std::string Keyword = Identifier();
      if (Keyword == "subtitle") {
        ParseSubtitle(Where);
      } else if (Keyword == "text") {
        ParseText(Where);
      } else if (Keyword == "goto") {
        ParseGoto(Where);
      } else if (Keyword == "action") {
        ParseAction(Where);
      } else if (Keyword == "oneof") {
        ParseOneOf(Where);
      } else if (Keyword == "numeric") {
        ParseNumeric(Where);
      } else if (Keyword == "time") {
        ParseTime(Where);
      } else if (Keyword == "label") {
        ParseLabel(Where);
      } else if (Keyword == "suppressif") {
        ParseCondition(kSuppressIfOp, Where);
      } else if (Keyword == "grayoutif") {
        ParseCondition(kGrayOutIfOp, Where);
      } else if (Keyword == "disableif") {
        ParseCondition(kDisableIfOp, Where);
      } else {
        throw CompileError(Where, "unknown statement '" + Keyword + "' (missing '" + Terminator + "'?)");
      }
    }
  }

  // ---- Statements -----------------------------------------------------------------------------------------

  void ParseSubtitle(const SourceLocation &Where) {
    uint16_t Text = 0;
    uint8_t Flags = 0;
    Attributes([&](const std::string &Key, const SourceLocation &) {
      if (Key == "text") {
        Text = ParseStringRef();
      } else if (Key == "flags") {
        Flags = ParseFlags(kSubtitleFlags);
      } else {
        return false;
      }
      return true;
    });
    Expect(";");
    size_t At = BeginOp(kSubtitleOp, true);
    mOut.U16(Text);
    mOut.U16(0);
    mOut.U8(Flags);
    EndOp(At, Where);
    EndScope(Where);
  }

  void ParseText(const SourceLocation &Where) {
    uint16_t Help = 0;
    std::vector<uint16_t> Texts;
    Attributes([&](const std::string &Key, const SourceLocation &) {
      if (Key == "help") {
        Help = ParseStringRef();
      } else if (Key == "text") {
        Texts.push_back(ParseStringRef());
      } else {
        return false;
      }
      return true;
    });
    Expect(";");
    if (Texts.empty() || Texts.size() > 2) {
      throw CompileError(Where, "text takes one or two text = attributes");
    }
    size_t At = BeginOp(kTextOp, false);
    mOut.U16(Texts[0]);
    mOut.U16(Help);
    mOut.U16(Texts.size() == 2 ? Texts[1] : 0);
    EndOp(At, Where);
  }

  // The attributes every question shares, plus those of Extra (config, a time's own flags, ...); Extra sees each
  // key first, so a question whose flags differ from the common ones takes "flags" itself.
  QuestionAttributes ParseQuestionAttributes(
      const SourceLocation &Where,
      const std::function<bool(const std::string &, QuestionAttributes &)> &Extra = nullptr) {
    QuestionAttributes Q;
    Q.Where = Where;
    Attributes([&](const std::string &Key, const SourceLocation &) {
      if (Extra && Extra(Key, Q)) {
        return true;
      }
      if (Key == "name") {
        Q.Name = Identifier();
      } else if (Key == "varid") {
        Q.Storage = ParseStorage();
      } else if (Key == "questionid" || Key == "key") {
        Q.Id = U16();
      } else if (Key == "prompt") {
        Q.Prompt = ParseStringRef();
      } else if (Key == "help") {
        Q.Help = ParseStringRef();
      } else if (Key == "flags") {
        Q.QuestionFlags = ParseFlags(kQuestionFlags, &kDisplayFlags, &Q.OtherFlags, &Q.HasDisplayFlag);
      } else if (Key == "minimum") {
        Q.Minimum = Number();
      } else if (Key == "maximum") {
        Q.Maximum = Number();
      } else if (Key == "step") {
        Q.Step = Number();
      } else {
        return false;
      }
      return true;
    });
    if (!Q.Id || *Q.Id == 0) {
      throw CompileError(Where, "question needs a non-zero questionid");
    }
    return Q;
  }

  uint16_t RegisterQuestion(const QuestionAttributes &Q) {
    for (const QuestionRecord &Other : mQuestions) {
      if (Other.Id == *Q.Id) {
        throw CompileError(Q.Where, "question id " + std::to_string(*Q.Id) + " already used at line " +
                                        std::to_string(Other.Where.Line));
      }
      if (!Q.Name.empty() && Other.Name == Q.Name) {
        throw CompileError(Q.Where, "question name '" + Q.Name + "' already used");
      }
    }
    QuestionRecord R;
    R.Id = *Q.Id;
    R.Name = Q.Name;
    R.Where = Q.Where;
    if (Q.Storage) {
      R.HasStorage = true;
      R.VarStoreId = Q.Storage->Store->Id;
      R.Offset = Q.Storage->Offset;
    }
    mQuestions.push_back(R);
    return R.Id;
  }

  void ParseGoto(const SourceLocation &Where) {
    uint16_t FormId = U16();
    Accept(",");
    QuestionAttributes Q = ParseQuestionAttributes(Where);
    Expect(";");
    if (Q.Storage) {
      throw CompileError(Where, "goto has no storage");
    }
    size_t At = BeginOp(kRefOp, false);
    QuestionHeader(Q, RegisterQuestion(Q));
    mOut.U16(FormId);
    EndOp(At, Where);
  }

  void ParseAction(const SourceLocation &Where) {
    uint16_t Config = 0;
    QuestionAttributes Q = ParseQuestionAttributes(Where, [&](const std::string &Key, QuestionAttributes &) {
      if (Key != "config") {
        return false;
      }
      Config = ParseStringRef();
      return true;
    });
    Expect("endaction");
    Expect(";");
    size_t At = BeginOp(kActionOp, true);
    QuestionHeader(Q, RegisterQuestion(Q));
    mOut.U16(Config);
    EndOp(At, Where);
    EndScope(Where);
  }

  void CheckFits(uint64_t Value, size_t Width, const SourceLocation &Where) {
    if (Width < 8 && Value >= (1ULL << (8 * Width))) {
      throw CompileError(Where, "value " + std::to_string(Value) + " does not fit the question's " +
                                    std::to_string(Width) + "-byte storage");
    }
  }

  size_t NumericWidth(const QuestionAttributes &Q) {
    if (!Q.Storage) {
      throw CompileError(Q.Where, "question needs varid = <store>.<field>");
    }
    size_t Width = Q.Storage->Width;
    if (Width != 1 && Width != 2 && Width != 4 && Width != 8) {
      throw CompileError(Q.Where, "storage must be 1, 2, 4 or 8 bytes wide");
    }
    return Width;
  }

  // default = value [, defaultstore = Name]
  void ParseDefault(size_t Width, bool IsTime) {
    SourceLocation Where = Peek().Where;
    Expect("=");
    uint64_t Value = 0;
    if (IsTime) {
      uint64_t Hour = NumberAtMost(23, "hour");
      Expect(":");
      uint64_t Minute = NumberAtMost(59, "minute");
      Expect(":");
      uint64_t Second = NumberAtMost(59, "second");
      Value = Hour | (Minute << 8) | (Second << 16);
    } else {
      Value = Number();
      CheckFits(Value, Width, Where);
    }
    uint16_t DefaultId = 0;
    if (Accept(",") && Peek().Text == "defaultstore") {
      Next();
      Expect("=");
      SourceLocation StoreWhere = Peek().Where;
      std::string Store = Identifier();
      auto Found = mDefaultStores.find(Store);
      if (Found == mDefaultStores.end()) {
        throw CompileError(StoreWhere, "no defaultstore '" + Store + "'");
      }
      DefaultId = Found->second;
      Accept(",");
    }
    size_t At = BeginOp(kDefaultOp, false);
    mOut.U16(DefaultId);
    mOut.U8(IsTime ? kTypeTime : ValueType(Width));
    mOut.Le(Value, IsTime ? 3 : Width);
    EndOp(At, Where);
  }

  // The numeric/one-of flags byte: storage size and display form (unsigned decimal unless told otherwise).
  uint8_t NumericFlags(const QuestionAttributes &Q, size_t Width) {
    return static_cast<uint8_t>(SizeFlag(Width) | (Q.HasDisplayFlag ? (Q.OtherFlags & kDisplayMask) : kDisplayUintDec));
  }

  void MinMaxStep(const QuestionAttributes &Q, size_t Width, uint64_t DefaultMaximum) {
    uint64_t Minimum = Q.Minimum.value_or(0);
    uint64_t Maximum = Q.Maximum.value_or(DefaultMaximum);
    uint64_t Step = Q.Step.value_or(0);
    CheckFits(Minimum, Width, Q.Where);
    CheckFits(Maximum, Width, Q.Where);
    CheckFits(Step, Width, Q.Where);
    if (Minimum > Maximum) {
      throw CompileError(Q.Where, "minimum is above maximum");
    }
    mOut.Le(Minimum, Width);
    mOut.Le(Maximum, Width);
    mOut.Le(Step, Width);
  }

  void ParseOneOf(const SourceLocation &Where) {
    QuestionAttributes Q = ParseQuestionAttributes(Where);
    size_t Width = NumericWidth(Q);
    size_t At = BeginOp(kOneOfOp, true);
    QuestionHeader(Q, RegisterQuestion(Q));
    mOut.U8(NumericFlags(Q, Width));
    // A one-of has no range unless the source gives one.
    MinMaxStep(Q, Width, Q.Maximum.value_or(0));
    EndOp(At, Where);
    size_t Options = 0;
    while (!Accept("endoneof")) {
      SourceLocation ItemWhere = Peek().Where;
      if (Accept("option")) {
        ParseOption(Width, ItemWhere);
        Options++;
      } else if (Accept("default")) {
        ParseDefault(Width, false);
      } else {
        throw CompileError(ItemWhere, "expected option, default or endoneof, found '" + Describe(Peek()) + "'");
      }
    }
    if (Options == 0) {
      throw CompileError(Where, "oneof without options");
    }
    Expect(";");
    EndScope(Where);
  }

  void ParseOption(size_t Width, const SourceLocation &Where) {
    uint16_t Text = 0;
    std::optional<uint64_t> Value;
    uint8_t Flags = 0;
    Attributes([&](const std::string &Key, const SourceLocation &) {
      if (Key == "text") {
        Text = ParseStringRef();
      } else if (Key == "value") {
        SourceLocation ValueWhere = Peek().Where;
        Value = Number();
        CheckFits(*Value, Width, ValueWhere);
      } else if (Key == "flags") {
        Flags = ParseFlags(kOptionFlags);
      } else {
        return false;
      }
      return true;
    });
    Expect(";");
    if (!Value) {
      throw CompileError(Where, "option needs a value");
    }
    size_t At = BeginOp(kOptionOp, false);
    mOut.U16(Text);
    mOut.U8(Flags);
    mOut.U8(ValueType(Width));
    mOut.Le(*Value, Width);
    EndOp(At, Where);
  }

  void ParseNumeric(const SourceLocation &Where) {
    QuestionAttributes Q = ParseQuestionAttributes(Where);
    size_t Width = NumericWidth(Q);
    size_t At = BeginOp(kNumericOp, true);
    QuestionHeader(Q, RegisterQuestion(Q));
    mOut.U8(NumericFlags(Q, Width));
    MinMaxStep(Q, Width, Width == 8 ? ~0ULL : (1ULL << (8 * Width)) - 1);
    EndOp(At, Where);
    while (!Accept("endnumeric")) {
      SourceLocation ItemWhere = Peek().Where;
      if (!Accept("default")) {
        throw CompileError(ItemWhere, "expected default or endnumeric, found '" + Describe(Peek()) + "'");
      }
      ParseDefault(Width, false);
    }
    Expect(";");
    EndScope(Where);
  }

  // flags = of a time question: its own flags byte (no question-header flags), at most one storage kind.
  uint8_t ParseTimeFlags() {
    uint8_t Flags = 0;
    bool SawStorage = false;
    do {
      SourceLocation Where = Peek().Where;
      if (Peek().Kind == TokenKind::Number) {
        Flags |= static_cast<uint8_t>(NumberAtMost(0xFF, "flags"));
        continue;
      }
      std::string Name = Identifier();
      auto Found = kTimeFlags.find(Name);
      if (Found == kTimeFlags.end()) {
        throw CompileError(Where, "unknown time flag '" + Name + "'");
      }
      if (Name.rfind("STORAGE_", 0) == 0) {
        if (SawStorage) {
          throw CompileError(Where, "a time question has one STORAGE_ flag");
        }
        SawStorage = true;
      }
      Flags |= Found->second;
    } while (Accept("|"));
    return Flags;
  }

  // A time question stores hour, minute and second in three bytes from the named field on. Its flags byte is 0
  // unless flags = says otherwise: every field shown, the value in the question's storage.
  void ParseTime(const SourceLocation &Where) {
    uint8_t TimeFlags = 0;
    QuestionAttributes Q = ParseQuestionAttributes(Where, [&](const std::string &Key, QuestionAttributes &) {
      if (Key != "flags") {
        return false;
      }
      TimeFlags = ParseTimeFlags();
      return true;
    });
    if (!Q.Storage) {
      throw CompileError(Where, "time needs varid = <store>.<field>");
    }
    if (Q.Storage->Offset + 3 > Q.Storage->Store->Size) {
      throw CompileError(Where, "a time question needs three bytes of storage");
    }
    size_t At = BeginOp(kTimeOp, true);
    QuestionHeader(Q, RegisterQuestion(Q));
    mOut.U8(TimeFlags);
    EndOp(At, Where);
    while (!Accept("endtime")) {
      SourceLocation ItemWhere = Peek().Where;
      if (!Accept("default")) {
        throw CompileError(ItemWhere, "expected default or endtime, found '" + Describe(Peek()) + "'");
      }
      ParseDefault(3, true);
    }
    Expect(";");
    EndScope(Where);
  }

  void ParseLabel(const SourceLocation &Where) {
    uint16_t Number = U16();
    Expect(";");
    size_t At = BeginOp(kGuidOp, false);
    GuidBytes(kTianoGuid);
    mOut.U8(kLabelExtendOp);
    mOut.U16(Number);
    EndOp(At, Where);
  }

  void ParseCondition(uint8_t OpCode, const SourceLocation &Where) {
    EndOp(BeginOp(OpCode, true), Where);
    ParseConditionExpression(Where);
    Expect(";");
    ParseStatements("endif");
    SourceLocation EndWhere = Peek().Where;
    Expect(";");
    EndScope(EndWhere);
  }

  // ---- Expressions (emitted in postfix order, as the IFR evaluates them) ---------------------------------

  // The expression of a condition. A single opcode stands alone. An expression of more than one opcode gets the
  // scope bit on its first opcode and an END after its last, before the statements of the condition: EDK II's
  // browser takes a condition's expression to be its first opcode unless that opcode opens such a scope.
  void ParseConditionExpression(const SourceLocation &Where) {
    size_t First = mOut.Size();
    size_t OpCodesBefore = mOpCodes;
    ParseOr();
    if (mOpCodes - OpCodesBefore > 1) {
      OpenScopeAt(First);
      EndScope(Where);
    }
  }

  void ParseOr() {
    ParseAnd();
    while (Peek().Text == "OR" && Peek().Kind == TokenKind::Identifier) {
      SourceLocation Where = Next().Where;
      ParseAnd();
      SimpleOp(kOrOp, Where);
    }
  }

  void ParseAnd() {
    ParseNot();
    while (Peek().Text == "AND" && Peek().Kind == TokenKind::Identifier) {
      SourceLocation Where = Next().Where;
      ParseNot();
      SimpleOp(kAndOp, Where);
    }
  }

  void ParseNot() {
    SourceLocation Where = Peek().Where;
    if (Accept("NOT")) {
      ParseNot();
      SimpleOp(kNotOp, Where);
      return;
    }
    ParseComparison();
  }

  void ParseComparison() {
    ParsePrimary();
    SourceLocation Where = Peek().Where;
    if (Accept("==")) {
      ParsePrimary();
      SimpleOp(kEqualOp, Where);
    } else if (Accept("!=")) {
      ParsePrimary();
      SimpleOp(kNotEqualOp, Where);
    }
  }

  void ParsePrimary() {
    SourceLocation Where = Peek().Where;
    if (Peek().Kind == TokenKind::Number) {
      // Constants outside a question's scope are 64-bit, as EDK II's compiler emits them.
      size_t At = BeginOp(kUint64Op, false);
      mOut.U64(Number());
      EndOp(At, Where);
    } else if (Accept("TRUE")) {
      SimpleOp(kTrueOp, Where);
    } else if (Accept("FALSE")) {
      SimpleOp(kFalseOp, Where);
    } else if (Accept("(")) {
      ParseOr();
      Expect(")");
    } else if (Accept("ideqval")) {
      size_t At = BeginOp(kEqIdValOp, false);
      QuestionIdPlaceholder(ParseQuestionRef());
      Expect("==");
      mOut.U16(U16());
      EndOp(At, Where);
    } else if (Accept("ideqvallist")) {
      size_t At = BeginOp(kEqIdValListOp, false);
      QuestionIdPlaceholder(ParseQuestionRef());
      Expect("==");
      std::vector<uint16_t> Values;
      while (Peek().Kind == TokenKind::Number) {
        Values.push_back(U16());
      }
      if (Values.empty()) {
        throw CompileError(Where, "ideqvallist needs values");
      }
      mOut.U16(Values.size());
      for (uint16_t V : Values) {
        mOut.U16(V);
      }
      EndOp(At, Where);
    } else if (Accept("ideqid")) {
      size_t At = BeginOp(kEqIdIdOp, false);
      QuestionIdPlaceholder(ParseQuestionRef());
      Expect("==");
      QuestionIdPlaceholder(ParseQuestionRef());
      EndOp(At, Where);
    } else if (Accept("questionref")) {
      Expect("(");
      size_t At = BeginOp(kQuestionRef1Op, false);
      QuestionIdPlaceholder(ParseQuestionRef());
      EndOp(At, Where);
      Expect(")");
    } else {
      throw CompileError(Where, "expected an expression, found '" + Describe(Peek()) + "'");
    }
  }

  QuestionRef ParseQuestionRef() {
    QuestionRef Ref;
    Ref.Where = Peek().Where;
    if (Peek().Kind == TokenKind::Identifier && Peek(1).Text == "." && FindStore(Peek().Text) != nullptr) {
      StorageRef Storage = ParseStorage();
      Ref.ByStorage = true;
      Ref.VarStoreId = Storage.Store->Id;
      Ref.Offset = Storage.Offset;
    } else {
      Ref.Name = Identifier();
    }
    return Ref;
  }

  void QuestionIdPlaceholder(const QuestionRef &Ref) {
    mRefs.push_back({mOut.Size(), Ref});
    mOut.U16(0);
  }

  void ResolveQuestionRefs() {
    for (auto &[Position, Ref] : mRefs) {
      const QuestionRecord *Found = nullptr;
      for (const QuestionRecord &Q : mQuestions) {
        bool Match = Ref.ByStorage ? (Q.HasStorage && Q.VarStoreId == Ref.VarStoreId && Q.Offset == Ref.Offset)
                                   : Q.Name == Ref.Name;
        if (!Match) {
          continue;
        }
        if (Found != nullptr) {
          throw CompileError(Ref.Where, "the storage names two questions (lines " +
                                            std::to_string(Found->Where.Line) + " and " +
                                            std::to_string(Q.Where.Line) + "); name one with name =");
        }
        Found = &Q;
      }
      if (Found == nullptr) {
        throw CompileError(Ref.Where, Ref.ByStorage ? "no question stores this field"
                                                    : "no question named '" + Ref.Name + "'");
      }
      mOut.PatchU16(Position, Found->Id);
    }
  }

  const std::vector<Token> &mTokens;
  const StringTable &mStrings;
  size_t mPos = 0;
  ByteWriter mOut;
  size_t mScopes = 0;
  size_t mOpCodes = 0;  // opcodes written so far
  std::map<std::string, StructLayout> mStructs;
  std::vector<VarStore> mStores;
  std::map<std::string, uint16_t> mDefaultStores;
  std::set<uint16_t> mFormIds;
  std::vector<QuestionRecord> mQuestions;
  std::vector<std::pair<size_t, QuestionRef>> mRefs;
};

}  // namespace

FormPackage CompileForm(const std::vector<Token> &Tokens, const StringTable &Strings) {
  return Compiler(Tokens, Strings).Run();
}

}  // namespace hiic
