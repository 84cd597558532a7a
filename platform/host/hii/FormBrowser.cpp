// The model's form browser (FormBrowser.h).
#include <host/hii/FormBrowser.h>

#include <host/hii/IfrExpression.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host::hii {
namespace {

std::string Narrow(std::u16string_view Text) {
  std::string Out;
  for (char16_t C : Text) Out.push_back(C < 0x80 ? static_cast<char>(C) : '?');
  return Out;
}

std::u16string Widen(const std::string &Text) { return std::u16string(Text.begin(), Text.end()); }

std::u16string_view Trimmed(std::u16string_view Text) {
  while (!Text.empty() && (Text.front() == u' ' || Text.front() == u'\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == u' ' || Text.back() == u'\t')) Text.remove_suffix(1);
  return Text;
}

// One field of a time or date as EDK II's browser draws it: the number, or blanks of the same width when the
// question's flags suppress the field (bits 0-2 of EFI_IFR_TIME / EFI_IFR_DATE flags are suppress bits).
std::string Field(unsigned Value, int Digits, bool Suppressed) {
  if (Suppressed) return std::string(static_cast<size_t>(Digits), ' ');
  char Buffer[8];
  std::snprintf(Buffer, sizeof(Buffer), "%0*u", Digits, Value % (Digits == 4 ? 10000u : 100u));
  return Buffer;
}

// "hh:mm:ss" from EFI_HII_TIME bytes (hour, minute, second from the lowest byte on); a suppressed field is blank.
std::string TimeText(uint64_t Bits, UINT8 Flags) {
  return Field(Bits & 0xFF, 2, (Flags & QF_TIME_HOUR_SUPPRESS) != 0) + ":" +
         Field(Bits >> 8 & 0xFF, 2, (Flags & QF_TIME_MINUTE_SUPPRESS) != 0) + ":" +
         Field(Bits >> 16 & 0xFF, 2, (Flags & QF_TIME_SECOND_SUPPRESS) != 0);
}

// "mm/dd/yyyy" from EFI_HII_DATE bytes (year in the low 16 bits, then month, then day).
std::string DateText(uint64_t Bits, UINT8 Flags) {
  return Field(Bits >> 16 & 0xFF, 2, (Flags & EFI_QF_DATE_MONTH_SUPPRESS) != 0) + "/" +
         Field(Bits >> 24 & 0xFF, 2, (Flags & EFI_QF_DATE_DAY_SUPPRESS) != 0) + "/" +
         Field(Bits & 0xFFFF, 4, (Flags & EFI_QF_DATE_YEAR_SUPPRESS) != 0);
}

uint64_t WidthMask(uint64_t Width) { return Width >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * Width)) - 1; }

// The Callback action that asks for a default store's value (EDK II's mapping of default IDs).
EFI_BROWSER_ACTION DefaultAction(UINT16 DefaultId) {
  if (DefaultId <= EFI_HII_DEFAULT_CLASS_SAFE) return EFI_BROWSER_ACTION_DEFAULT_STANDARD + DefaultId;
  if (DefaultId >= EFI_HII_DEFAULT_CLASS_FIRMWARE_BEGIN) {
    return EFI_BROWSER_ACTION_DEFAULT_FIRMWARE + DefaultId - EFI_HII_DEFAULT_CLASS_FIRMWARE_BEGIN;
  }
  if (DefaultId >= EFI_HII_DEFAULT_CLASS_HARDWARE_BEGIN) {
    return EFI_BROWSER_ACTION_DEFAULT_HARDWARE + DefaultId - EFI_HII_DEFAULT_CLASS_HARDWARE_BEGIN;
  }
  if (DefaultId >= EFI_HII_DEFAULT_CLASS_PLATFORM_BEGIN) {
    return EFI_BROWSER_ACTION_DEFAULT_PLATFORM + DefaultId - EFI_HII_DEFAULT_CLASS_PLATFORM_BEGIN;
  }
  return 0;
}

}  // namespace

FormBrowser::FormBrowser(HiiDatabase &Database, ConfigRouting &Routing, EFI_BOOT_SERVICES *BootServices)
    : mDatabase(Database), mRouting(Routing), mBootServices(BootServices) {}

// ---- Opening and loading ------------------------------------------------------------------------------------------

EFI_STATUS FormBrowser::Open(const EFI_GUID &FormSetGuid, EFI_FORM_ID FormId) {
  auto [Record, Set] = mDatabase.FindFormSet(FormSetGuid);
  if (Record == nullptr) return EFI_NOT_FOUND;
  return Open(Record->Handle, &FormSetGuid, FormId);
}

EFI_STATUS FormBrowser::Open(EFI_HII_HANDLE Handle, const EFI_GUID *FormSetGuid, EFI_FORM_ID FormId) {
  if (mSession) Close();
  const PackageListRecord *Record = mDatabase.Find(Handle);
  if (Record == nullptr) return EFI_NOT_FOUND;
  const IfrFormSet *Set = nullptr;
  for (const IfrFormSet &Candidate : Record->FormSets) {
    if (FormSetGuid == nullptr || Candidate.Guid == *FormSetGuid) {
      Set = &Candidate;
      break;
    }
  }
  if (Set == nullptr || Set->Forms.empty()) return EFI_NOT_FOUND;
  if (FormId != 0 && Set->FindForm(FormId) == nullptr) return EFI_NOT_FOUND;
  Session S;
  S.Record = Record;
  S.Handle = Handle;
  S.FormSetGuid = Set->Guid;
  S.FormSet = *Set;
  S.Generation = Record->Generation;
  S.FormId = FormId != 0 ? FormId : Set->Forms.front().FormId;
  if (mBootServices != nullptr && Record->DriverHandle != nullptr) {
    mBootServices->HandleProtocol(Record->DriverHandle, &gEfiHiiConfigAccessProtocolGuid,
                                  reinterpret_cast<VOID **>(&S.Access));
  }
  mSession = std::move(S);
  mExitRequested = false;
  LoadStorages();
  EFI_STATUS Status = SendFormCallbacks(EFI_BROWSER_ACTION_FORM_OPEN);
  if (EFI_ERROR(Status)) {
    mSession.reset();
    return Status;
  }
  return EFI_SUCCESS;
}

void FormBrowser::LoadStorages() {
  Session &S = *mSession;
  S.Storages.clear();
  for (const IfrVarStore &Store : S.FormSet.VarStores) {
    if (Store.Kind == VarStoreKind::NameValue) continue;
    Storage One;
    One.Store = Store;
    One.Header = ConfigHeader(Store.Guid, Store.Name, S.Record->DevicePath);
    One.Blocks = ConfigRouting::QuestionBlocks(*S.Record, Store.Guid, Store.Name);
    One.Edit.assign(Store.Size, 0);
    if (!One.Blocks.empty()) {
      RoutingResult Result = mRouting.ExtractConfig(One.Header + BlockRequestElements(One.Blocks));
      if (!EFI_ERROR(Result.Status)) {
        // The answer's own body only: the ALTCFG sections after it are the routing's defaults.
        std::u16string_view Body = std::u16string_view(Result.Text).substr(0, ConfigStringLength(Result.Text));
        One.Loaded = !EFI_ERROR(ConfigToBlock(Body, One.Edit).Status);
      }
    }
    for (const auto &[Platform, Bytes] : mPlatformVarStores) {
      if (One.Loaded || !(Platform.Guid == Store.Guid) || Platform.Name != Store.Name) continue;
      std::copy_n(Bytes.begin(), std::min(Bytes.size(), One.Edit.size()), One.Edit.begin());
      One.Loaded = true;
    }
    S.Storages.push_back(std::move(One));
  }
  // A varstore that could not be loaded starts from the standard defaults, as EDK II's browser does.
  for (const IfrForm &Form : S.FormSet.Forms) {
    for (const IfrStatement &Question : Form.Statements) {
      const Storage *Own = Question.HasStorage() ? StorageOf(Question.VarStoreId) : nullptr;
      if (Own != nullptr && !Own->Loaded) DefaultsFor(Question, EFI_HII_DEFAULT_CLASS_STANDARD);
    }
  }
  for (Storage &One : S.Storages) One.Saved = One.Edit;
}

void FormBrowser::RefreshFormSet() {
  if (!mSession) return;
  const PackageListRecord *Record = mDatabase.Find(mSession->Handle);
  if (Record == nullptr || Record->Generation == mSession->Generation) return;
  // The driver updated its forms (HiiUpdateForm): read them again, keep the edit copies.
  for (const IfrFormSet &Set : Record->FormSets) {
    if (Set.Guid == mSession->FormSetGuid) mSession->FormSet = Set;
  }
  mSession->Record = Record;
  mSession->Generation = Record->Generation;
  for (Storage &One : mSession->Storages) {
    One.Blocks = ConfigRouting::QuestionBlocks(*Record, One.Store.Guid, One.Store.Name);
  }
}

FormBrowser::Storage *FormBrowser::StorageOf(EFI_VARSTORE_ID Id) {
  if (!mSession) return nullptr;
  for (Storage &One : mSession->Storages) {
    if (One.Store.VarStoreId == Id) return &One;
  }
  return nullptr;
}

const FormBrowser::Storage *FormBrowser::StorageOf(EFI_VARSTORE_ID Id) const {
  return const_cast<FormBrowser *>(this)->StorageOf(Id);
}

EFI_FORM_ID FormBrowser::CurrentForm() const { return mSession ? mSession->FormId : 0; }
EFI_HII_HANDLE FormBrowser::CurrentHandle() const { return mSession ? mSession->Handle : nullptr; }

std::vector<uint8_t> FormBrowser::EditBuffer(std::u16string_view VarStoreName) const {
  if (!mSession) return {};
  for (const Storage &One : mSession->Storages) {
    if (One.Store.Name == VarStoreName) return One.Edit;
  }
  return {};
}

void FormBrowser::SetPlatformVarStore(const EFI_GUID &Guid, std::u16string_view Name, std::vector<uint8_t> Bytes) {
  IfrVarStore Store;
  Store.Guid = Guid;
  Store.Name = Name;
  std::erase_if(mPlatformVarStores, [&](const auto &Entry) {
    return Entry.first.Guid == Guid && Entry.first.Name == Name;
  });
  mPlatformVarStores.emplace_back(std::move(Store), std::move(Bytes));
}

// ---- Values and conditions ----------------------------------------------------------------------------------------

std::optional<IfrValue> FormBrowser::ValueOf(const IfrStatement &Question) const {
  if (!Question.HasStorage()) return IfrValue{Question.ValueType, 0};
  const Storage *Own = StorageOf(Question.VarStoreId);
  if (Own == nullptr || size_t{Question.VarOffset} + Question.Width > Own->Edit.size()) return std::nullopt;
  IfrValue Value{Question.ValueType, 0};
  std::memcpy(&Value.Bits, Own->Edit.data() + Question.VarOffset, std::min<size_t>(Question.Width, 8));
  return Value;
}

std::optional<IfrValue> FormBrowser::ValueOf(EFI_QUESTION_ID Id) const {
  if (!mSession) return std::nullopt;
  const IfrStatement *Question = mSession->FormSet.FindQuestion(Id);
  return Question == nullptr ? std::nullopt : ValueOf(*Question);
}

void FormBrowser::Store(const IfrStatement &Question, uint64_t Bits) {
  Storage *Own = Question.HasStorage() ? StorageOf(Question.VarStoreId) : nullptr;
  if (Own == nullptr || size_t{Question.VarOffset} + Question.Width > Own->Edit.size()) return;
  std::memcpy(Own->Edit.data() + Question.VarOffset, &Bits, std::min<size_t>(Question.Width, 8));
}

bool FormBrowser::Holds(const IfrStatement &S, ConditionKind Kind) const {
  QuestionValueLookup Lookup = [this](EFI_QUESTION_ID Id) { return ValueOf(Id); };
  for (size_t Index : S.Conditions) {
    const IfrCondition &Condition = mSession->FormSet.Conditions[Index];
    if (Condition.Kind == Kind && ConditionHolds(Condition, Lookup)) return true;
  }
  return false;
}

std::u16string FormBrowser::Text(EFI_STRING_ID Id) const {
  if (!mSession || Id == 0) return {};
  return mDatabase.String(mSession->Handle, Id).value_or(u"");
}

ShownStatement FormBrowser::Show(const IfrStatement &S) const {
  ShownStatement Shown;
  Shown.OpCode = S.OpCode;
  Shown.Prompt = Text(S.Prompt);
  Shown.Help = Text(S.Help);
  Shown.IsQuestion = S.IsQuestion;
  Shown.QuestionId = S.QuestionId;
  Shown.Grayed = Holds(S, ConditionKind::GrayOut);
  Shown.ReadOnly = (S.QuestionFlags & EFI_IFR_FLAG_READ_ONLY) != 0;
  Shown.Callback = (S.QuestionFlags & EFI_IFR_FLAG_CALLBACK) != 0;
  if (S.OpCode == EFI_IFR_TEXT_OP) Shown.ValueText = Text(S.TextTwo);
  if (!S.IsQuestion) return Shown;
  const uint64_t Bits = ValueOf(S).value_or(IfrValue{}).Bits;
  Shown.Value = Bits;
  char Buffer[32];
  switch (S.OpCode) {
    case EFI_IFR_ONE_OF_OP:
      for (const IfrOption &Option : S.Options) {
        Shown.Options.push_back({Text(Option.Text), Option.Value.Bits & WidthMask(S.Width)});
        if ((Option.Value.Bits & WidthMask(S.Width)) == Bits) Shown.ValueText = Text(Option.Text);
      }
      break;
    case EFI_IFR_NUMERIC_OP:
      if ((S.Flags & EFI_IFR_DISPLAY) == EFI_IFR_DISPLAY_UINT_HEX) {
        std::snprintf(Buffer, sizeof(Buffer), "0x%llX", static_cast<unsigned long long>(Bits));
      } else {
        std::snprintf(Buffer, sizeof(Buffer), "%llu", static_cast<unsigned long long>(Bits));
      }
      Shown.ValueText = Widen(Buffer);
      break;
    case EFI_IFR_CHECKBOX_OP:
      Shown.ValueText = Bits != 0 ? u"X" : u" ";
      break;
    case EFI_IFR_TIME_OP:
      Shown.ValueText = Widen(TimeText(Bits, S.Flags));
      break;
    case EFI_IFR_DATE_OP:
      Shown.ValueText = Widen(DateText(Bits, S.Flags));
      break;
    default:
      break;
  }
  return Shown;
}

std::vector<ShownStatement> FormBrowser::VisibleStatements() const {
  std::vector<ShownStatement> Shown;
  if (!mSession) return Shown;
  const IfrForm *Form = mSession->FormSet.FindForm(mSession->FormId);
  if (Form == nullptr) return Shown;
  for (const IfrStatement &S : Form->Statements) {
    if (Holds(S, ConditionKind::Suppress) || Holds(S, ConditionKind::Disable)) continue;
    Shown.push_back(Show(S));
  }
  return Shown;
}

std::vector<ShownStatement> FormBrowser::VisibleQuestions() const {
  std::vector<ShownStatement> Questions = VisibleStatements();
  std::erase_if(Questions, [](const ShownStatement &S) { return !S.IsQuestion; });
  return Questions;
}

const IfrStatement *FormBrowser::VisibleOnForm(EFI_QUESTION_ID Id) const {
  if (!mSession) return nullptr;
  const IfrForm *Form = mSession->FormSet.FindForm(mSession->FormId);
  if (Form == nullptr) return nullptr;
  for (const IfrStatement &S : Form->Statements) {
    if (S.IsQuestion && S.QuestionId == Id && !Holds(S, ConditionKind::Suppress) &&
        !Holds(S, ConditionKind::Disable)) {
      return &S;
    }
  }
  return nullptr;
}

const IfrStatement *FormBrowser::VisibleByPrompt(std::u16string_view Prompt) const {
  if (!mSession) return nullptr;
  const IfrForm *Form = mSession->FormSet.FindForm(mSession->FormId);
  if (Form == nullptr) return nullptr;
  const IfrStatement *Loose = nullptr;
  for (const IfrStatement &S : Form->Statements) {
    if (!S.IsQuestion || Holds(S, ConditionKind::Suppress) || Holds(S, ConditionKind::Disable)) continue;
    const std::u16string Shown = Text(S.Prompt);
    if (Shown == Prompt) return &S;
    if (Loose == nullptr && Trimmed(Shown) == Trimmed(Prompt)) Loose = &S;
  }
  return Loose;
}

std::optional<ShownStatement> FormBrowser::Question(std::u16string_view Prompt) const {
  const IfrStatement *S = VisibleByPrompt(Prompt);
  if (S == nullptr) return std::nullopt;
  return Show(*S);
}

// ---- Callbacks ----------------------------------------------------------------------------------------------------

EFI_STATUS FormBrowser::Call(EFI_BROWSER_ACTION Action, const IfrStatement &Question, EFI_IFR_TYPE_VALUE &Value,
                             EFI_BROWSER_ACTION_REQUEST &Request) {
  Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = mSession->Access;
  EFI_STATUS Status = Access->Callback(Access, Action, Question.QuestionId, Question.ValueType, &Value, &Request);
  mCallbacks.push_back({Action, Question.QuestionId, Status, Request});
  RefreshFormSet();
  return Status;
}

// FORM_OPEN / FORM_CLOSE for every flagged question of the current form that is not disabled.
EFI_STATUS FormBrowser::SendFormCallbacks(EFI_BROWSER_ACTION Action) {
  if (!mSession || mSession->Access == nullptr) return EFI_SUCCESS;
  const IfrForm *Form = mSession->FormSet.FindForm(mSession->FormId);
  if (Form == nullptr) return EFI_SUCCESS;
  std::vector<IfrStatement> Flagged;
  for (const IfrStatement &S : Form->Statements) {
    if (S.IsQuestion && (S.QuestionFlags & EFI_IFR_FLAG_CALLBACK) != 0 && !Holds(S, ConditionKind::Disable)) {
      Flagged.push_back(S);
    }
  }
  for (const IfrStatement &S : Flagged) {
    if (!mSession) break;
    EFI_IFR_TYPE_VALUE Value{};
    uint64_t Bits = ValueOf(S).value_or(IfrValue{}).Bits;
    std::memcpy(&Value, &Bits, sizeof(Bits));
    EFI_BROWSER_ACTION_REQUEST Request;
    EFI_STATUS Status = Call(Action, S, Value, Request);
    if (EFI_ERROR(Status) && Status != EFI_UNSUPPORTED && Action == EFI_BROWSER_ACTION_FORM_OPEN) return Status;
  }
  return EFI_SUCCESS;
}

void FormBrowser::Honour(EFI_BROWSER_ACTION_REQUEST Request) {
  switch (Request) {
    case EFI_BROWSER_ACTION_REQUEST_RESET:
      mResetRequired = true;
      Discard();
      mExitRequested = true;
      break;
    case EFI_BROWSER_ACTION_REQUEST_SUBMIT:
    case EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT:
      Submit();
      mExitRequested = true;
      break;
    case EFI_BROWSER_ACTION_REQUEST_EXIT:
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT:
      Discard();
      mExitRequested = true;
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_APPLY:
      Submit();
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD:
      Discard();
      break;
    default:
      break;
  }
  if (mExitRequested) Close();
}

// ---- Changes ------------------------------------------------------------------------------------------------------

EFI_STATUS FormBrowser::SetValue(EFI_QUESTION_ID QuestionId, uint64_t NewValue) {
  RefreshFormSet();
  const IfrStatement *Found = VisibleOnForm(QuestionId);
  if (Found == nullptr) return EFI_NOT_FOUND;
  const IfrStatement Question = *Found;  // a callback may update the forms under our feet
  if (Holds(Question, ConditionKind::GrayOut) || (Question.QuestionFlags & EFI_IFR_FLAG_READ_ONLY) != 0) {
    return EFI_WRITE_PROTECTED;
  }
  const uint64_t Mask = WidthMask(Question.Width == 0 ? 8 : Question.Width);
  switch (Question.OpCode) {
    case EFI_IFR_ONE_OF_OP:
      if (std::none_of(Question.Options.begin(), Question.Options.end(),
                       [&](const IfrOption &O) { return (O.Value.Bits & Mask) == NewValue; })) {
        return EFI_INVALID_PARAMETER;
      }
      break;
    case EFI_IFR_NUMERIC_OP:
      if (NewValue < Question.Minimum || NewValue > Question.Maximum) return EFI_INVALID_PARAMETER;
      break;
    case EFI_IFR_TIME_OP:
      if ((NewValue & 0xFF) > 23 || (NewValue >> 8 & 0xFF) > 59 || (NewValue >> 16 & 0xFF) > 59) {
        return EFI_INVALID_PARAMETER;
      }
      break;
    case EFI_IFR_CHECKBOX_OP:
      if (NewValue > 1) return EFI_INVALID_PARAMETER;
      break;
    default:
      break;
  }
  const bool Flagged = (Question.QuestionFlags & EFI_IFR_FLAG_CALLBACK) != 0 && mSession->Access != nullptr;
  EFI_IFR_TYPE_VALUE Value{};
  std::memcpy(&Value, &NewValue, sizeof(NewValue));
  if (Flagged) {
    // The edit copy still holds the old value while the driver looks at the change.
    EFI_BROWSER_ACTION_REQUEST Request;
    EFI_STATUS Status = Call(EFI_BROWSER_ACTION_CHANGING, Question, Value, Request);
    if (EFI_ERROR(Status) && Status != EFI_UNSUPPORTED) return Status;
    if (!mSession) return EFI_SUCCESS;
  }
  uint64_t Stored = 0;
  std::memcpy(&Stored, &Value, sizeof(Stored));
  Store(Question, Stored & Mask);
  if (Flagged) {
    EFI_BROWSER_ACTION_REQUEST Request;
    EFI_STATUS Status = Call(EFI_BROWSER_ACTION_CHANGED, Question, Value, Request);
    if (!EFI_ERROR(Status)) Honour(Request);
  }
  return EFI_SUCCESS;
}

EFI_STATUS FormBrowser::Select(std::u16string_view Prompt, std::u16string_view OptionText) {
  const IfrStatement *Question = VisibleByPrompt(Prompt);
  if (Question == nullptr) return EFI_NOT_FOUND;
  for (const IfrOption &Option : Question->Options) {
    const std::u16string Shown = Text(Option.Text);
    if (Shown == OptionText || Trimmed(Shown) == Trimmed(OptionText)) {
      return SetValue(Question->QuestionId, Option.Value.Bits & WidthMask(Question->Width));
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS FormBrowser::Press(std::u16string_view Prompt) {
  const IfrStatement *Found = VisibleByPrompt(Prompt);
  if (Found == nullptr) return EFI_NOT_FOUND;
  const IfrStatement Question = *Found;
  if (Holds(Question, ConditionKind::GrayOut)) return EFI_WRITE_PROTECTED;
  if (Question.OpCode == EFI_IFR_ACTION_OP) return SetValue(Question.QuestionId, 0);
  if (Question.OpCode != EFI_IFR_REF_OP) return EFI_UNSUPPORTED;
  if ((Question.QuestionFlags & EFI_IFR_FLAG_CALLBACK) != 0 && mSession->Access != nullptr) {
    EFI_IFR_TYPE_VALUE Value{};
    EFI_BROWSER_ACTION_REQUEST Request;
    EFI_STATUS Status = Call(EFI_BROWSER_ACTION_CHANGING, Question, Value, Request);
    if (EFI_ERROR(Status) && Status != EFI_UNSUPPORTED) return Status;
  }
  return GoToForm(Question.RefFormId);
}

EFI_STATUS FormBrowser::GoToForm(EFI_FORM_ID FormId) {
  if (!mSession) return EFI_NOT_READY;
  if (mSession->FormSet.FindForm(FormId) == nullptr) return EFI_NOT_FOUND;
  if (FormId == mSession->FormId) return EFI_SUCCESS;
  SendFormCallbacks(EFI_BROWSER_ACTION_FORM_CLOSE);
  mSession->FormId = FormId;
  return SendFormCallbacks(EFI_BROWSER_ACTION_FORM_OPEN);
}

// ---- Defaults, submit, discard, close -----------------------------------------------------------------------------

EFI_STATUS FormBrowser::DefaultsFor(const IfrStatement &Question, UINT16 DefaultId) {
  if (!Question.HasStorage()) return EFI_SUCCESS;
  const IfrValue Current = ValueOf(Question).value_or(IfrValue{});
  const EFI_BROWSER_ACTION Action = DefaultAction(DefaultId);
  if ((Question.QuestionFlags & EFI_IFR_FLAG_CALLBACK) != 0 && mSession->Access != nullptr && Action != 0) {
    EFI_IFR_TYPE_VALUE Value{};
    std::memcpy(&Value, &Current.Bits, sizeof(Current.Bits));
    EFI_BROWSER_ACTION_REQUEST Request;
    if (!EFI_ERROR(Call(Action, Question, Value, Request))) {
      uint64_t Bits = 0;
      std::memcpy(&Bits, &Value, sizeof(Bits));
      Store(Question, Bits);
      return EFI_SUCCESS;
    }
  }
  QuestionDefault Default = DefaultOf(Question, DefaultId, mSession->FormSet.DefaultStores);
  if (Default.Rank == 0) return EFI_NOT_FOUND;
  if (Default.Rank == 1 && Question.OpCode == EFI_IFR_ONE_OF_OP) {
    // Without any default a browser keeps a one-of's value when it is one of the options.
    const uint64_t Mask = WidthMask(Question.Width);
    for (const IfrOption &Option : Question.Options) {
      if ((Option.Value.Bits & Mask) == (Current.Bits & Mask)) return EFI_SUCCESS;
    }
  }
  Store(Question, Default.Value.Bits);
  return EFI_SUCCESS;
}

EFI_STATUS FormBrowser::LoadDefaults(UINT16 DefaultId) {
  if (!mSession) return EFI_NOT_READY;
  RefreshFormSet();
  std::vector<IfrStatement> Questions;
  for (const IfrForm &Form : mSession->FormSet.Forms) {
    for (const IfrStatement &S : Form.Statements) {
      if (S.HasStorage()) Questions.push_back(S);
    }
  }
  for (const IfrStatement &Question : Questions) {
    if (!mSession) break;
    DefaultsFor(Question, DefaultId);
  }
  return EFI_SUCCESS;
}

EFI_STATUS FormBrowser::SubmitStorage(Storage &S) {
  BlockToConfigResult Config = BlockToConfig(S.Header + BlockRequestElements(S.Blocks), S.Edit);
  if (EFI_ERROR(Config.Status)) return Config.Status;
  RoutingResult Routed = mRouting.RouteConfig(Config.Config);
  if (EFI_ERROR(Routed.Status)) return Routed.Status;
  S.Saved = S.Edit;
  return EFI_SUCCESS;
}

EFI_STATUS FormBrowser::Submit() {
  if (!mSession) return EFI_NOT_READY;
  RefreshFormSet();
  EFI_STATUS First = EFI_SUCCESS;
  for (Storage &S : mSession->Storages) {
    if (S.Edit == S.Saved || S.Blocks.empty()) continue;
    EFI_STATUS Status = SubmitStorage(S);
    if (EFI_ERROR(Status) && !EFI_ERROR(First)) First = Status;
  }
  return First;
}

void FormBrowser::Discard() {
  if (!mSession) return;
  for (Storage &S : mSession->Storages) S.Edit = S.Saved;
}

EFI_STATUS FormBrowser::Close() {
  if (!mSession) return EFI_NOT_READY;
  SendFormCallbacks(EFI_BROWSER_ACTION_FORM_CLOSE);
  mSession.reset();
  return EFI_SUCCESS;
}

// ---- Text ---------------------------------------------------------------------------------------------------------

std::string FormBrowser::Render() const {
  if (!mSession) return "(no form open)\n";
  const IfrForm *Form = mSession->FormSet.FindForm(mSession->FormId);
  std::string Page = "== " + Narrow(Text(Form != nullptr ? Form->Title : mSession->FormSet.Title)) + " ==\n";
  for (const ShownStatement &S : VisibleStatements()) {
    std::string Line;
    if (S.OpCode == EFI_IFR_SUBTITLE_OP) {
      Line = Narrow(S.Prompt);
    } else if (S.OpCode == EFI_IFR_REF_OP) {
      Line = "> " + Narrow(S.Prompt);
    } else if (S.IsQuestion && S.OpCode != EFI_IFR_ACTION_OP) {
      Line = Narrow(S.Prompt) + "   [" + Narrow(S.ValueText) + "]";
    } else {
      Line = Narrow(S.Prompt);
      if (!S.ValueText.empty()) Line += "   " + Narrow(S.ValueText);
    }
    if (S.Grayed) Line += "   (grayed)";
    Page += Line + "\n";
  }
  return Page;
}

// ---- The protocol's side ------------------------------------------------------------------------------------------

EFI_STATUS FormBrowser::BrowserCallback(UINTN *ResultsDataSize, CHAR16 *ResultsData, bool RetrieveData,
                                        const EFI_GUID *Guid, const CHAR16 *Name) {
  if (ResultsDataSize == nullptr || ResultsData == nullptr) return EFI_INVALID_PARAMETER;
  if (!mSession) return EFI_NOT_FOUND;
  RefreshFormSet();
  Storage *Target = nullptr;
  for (Storage &S : mSession->Storages) {
    const bool GuidMatch = Guid == nullptr || S.Store.Guid == *Guid;
    const bool NameMatch = Name == nullptr || S.Store.Name == std::u16string_view(Name);
    if (GuidMatch && NameMatch && (Guid != nullptr || S.Store.Kind == VarStoreKind::Buffer)) {
      Target = &S;
      break;
    }
  }
  if (Target == nullptr) return EFI_NOT_FOUND;
  if (RetrieveData) {
    BlockToConfigResult Config = BlockToConfig(Target->Header + BlockRequestElements(Target->Blocks), Target->Edit);
    if (EFI_ERROR(Config.Status)) return Config.Status;
    // The <ConfigBody>: after the header and its '&'.
    std::u16string Body = Config.Config.substr(std::min(Config.Config.size(), Target->Header.size() + 1));
    const UINTN Needed = (Body.size() + 1) * sizeof(CHAR16);
    if (*ResultsDataSize < Needed) {
      *ResultsDataSize = Needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(ResultsData, Body.c_str(), Needed);
    *ResultsDataSize = Needed;
    return EFI_SUCCESS;
  }
  std::u16string Resp = Target->Header + u"&" + std::u16string(ResultsData);
  return ConfigToBlock(Resp, Target->Edit).Status;
}

EFI_STATUS FormBrowser::SendForm(EFI_HII_HANDLE *Handles, UINTN HandleCount, const EFI_GUID *FormSetGuid,
                                 EFI_FORM_ID FormId, EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  if (Handles == nullptr || HandleCount == 0) return EFI_INVALID_PARAMETER;
  if (ActionRequest != nullptr) *ActionRequest = EFI_BROWSER_ACTION_REQUEST_NONE;
  mResetRequired = false;
  EFI_STATUS Status = EFI_NOT_FOUND;
  for (UINTN I = 0; I < HandleCount && Status == EFI_NOT_FOUND; I++) {
    Status = Open(Handles[I], FormSetGuid, FormId);
  }
  if (EFI_ERROR(Status)) return Status;
  if (mScript) mScript(*this);
  if (mSession) Close();
  if (ActionRequest != nullptr && mResetRequired) *ActionRequest = EFI_BROWSER_ACTION_REQUEST_RESET;
  return EFI_SUCCESS;
}

}  // namespace host::hii
