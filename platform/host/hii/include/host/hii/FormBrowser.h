// The model's form browser: what a setup browser does with a form set, without a screen. It opens a form set,
// loads every varstore through the config routing (EFI varstores from their variables; a varstore that cannot be
// loaded starts from its defaults), evaluates suppress-if / gray-out-if / disable-if, lists the visible statements
// with their prompts, options and current values, sends the Callback actions EDK II's browser sends to questions
// flagged EFI_IFR_FLAG_CALLBACK, applies value changes, loads defaults, submits through RouteConfig, and serves
// BrowserCallback (HiiGetBrowserData / HiiSetBrowserData) while a form set is open. Render() is the page as text.
// docs/host-model-hii.md says where it is simpler than EDK II's browser.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Protocol/HiiConfigAccess.h>

#include <host/hii/ConfigRouting.h>
#include <host/hii/HiiDatabase.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host::hii {

struct ShownOption {
  std::u16string Text;
  uint64_t Value = 0;
};

// One visible statement of the current form.
struct ShownStatement {
  UINT8 OpCode = 0;  // EFI_IFR_ONE_OF_OP, EFI_IFR_NUMERIC_OP, EFI_IFR_SUBTITLE_OP, ...
  std::u16string Prompt;
  std::u16string Help;
  bool IsQuestion = false;
  EFI_QUESTION_ID QuestionId = 0;
  uint64_t Value = 0;        // the question's current value (time: hour | minute << 8 | second << 16)
  std::u16string ValueText;  // as a browser shows it: option text, number, "hh:mm:ss", the text of a text
  std::vector<ShownOption> Options;
  bool Grayed = false;    // inside a gray-out-if that holds: shown, not changeable
  bool ReadOnly = false;  // EFI_IFR_FLAG_READ_ONLY
  bool Callback = false;  // EFI_IFR_FLAG_CALLBACK
};

// One call the browser made to the driver's Callback.
struct CallbackRecord {
  EFI_BROWSER_ACTION Action = 0;
  EFI_QUESTION_ID QuestionId = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  EFI_BROWSER_ACTION_REQUEST Request = EFI_BROWSER_ACTION_REQUEST_NONE;
};

class FormBrowser {
 public:
  FormBrowser(HiiDatabase &Database, ConfigRouting &Routing, EFI_BOOT_SERVICES *BootServices);

  // Opens the form set (its first form unless FormId names another) and sends FORM_OPEN. EFI_NOT_FOUND when no
  // package list holds the form set; a FORM_OPEN callback failing with anything but EFI_UNSUPPORTED ends it.
  EFI_STATUS Open(const EFI_GUID &FormSetGuid, EFI_FORM_ID FormId = 0);
  EFI_STATUS Open(EFI_HII_HANDLE Handle, const EFI_GUID *FormSetGuid, EFI_FORM_ID FormId = 0);
  bool IsOpen() const { return mSession.has_value(); }
  EFI_FORM_ID CurrentForm() const;
  EFI_HII_HANDLE CurrentHandle() const;

  std::vector<ShownStatement> VisibleStatements() const;
  std::vector<ShownStatement> VisibleQuestions() const;
  std::optional<ShownStatement> Question(std::u16string_view Prompt) const;  // visible, by prompt

  // A change as the user makes it: CHANGING, the value stored, CHANGED (callbacks only for flagged questions).
  // EFI_NOT_FOUND for a question not visible on the current form, EFI_WRITE_PROTECTED for a grayed or read-only
  // one, EFI_INVALID_PARAMETER for a value outside its options or range; a CHANGING callback's error is returned
  // and nothing is stored.
  EFI_STATUS SetValue(EFI_QUESTION_ID QuestionId, uint64_t Value);
  EFI_STATUS Select(std::u16string_view Prompt, std::u16string_view OptionText);
  // Selects a reference (goes to its form) or an action question, by prompt.
  EFI_STATUS Press(std::u16string_view Prompt);
  EFI_STATUS GoToForm(EFI_FORM_ID FormId);

  // Defaults of the whole form set for a default store: the Callback first (flagged questions), then the form's
  // own defaults. Only the browser's edit copy changes.
  EFI_STATUS LoadDefaults(UINT16 DefaultId = EFI_HII_DEFAULT_CLASS_STANDARD);
  // Routes every varstore whose edit copy differs from what was loaded or last submitted (F10).
  EFI_STATUS Submit();
  void Discard();
  // Sends FORM_CLOSE and ends the session; unsubmitted changes are dropped.
  EFI_STATUS Close();

  std::string Render() const;

  // BrowserCallback of EFI_FORM_BROWSER2_PROTOCOL: the <ConfigBody> of the open form set's varstore.
  EFI_STATUS BrowserCallback(UINTN *ResultsDataSize, CHAR16 *ResultsData, bool RetrieveData, const EFI_GUID *Guid,
                             const CHAR16 *Name);
  // SendForm of EFI_FORM_BROWSER2_PROTOCOL: opens, runs the user script (if any), closes.
  using UserScript = std::function<void(FormBrowser &)>;
  void SetUserScript(UserScript Script) { mScript = std::move(Script); }
  EFI_STATUS SendForm(EFI_HII_HANDLE *Handles, UINTN HandleCount, const EFI_GUID *FormSetGuid, EFI_FORM_ID FormId,
                      EFI_BROWSER_ACTION_REQUEST *ActionRequest);

  // Contents for a buffer varstore that belongs to the platform rather than the page's driver (for example a
  // board setup varstore a page's conditions read): used when loading it through the routing fails, before the
  // defaults would be taken. Real boards serve such a varstore from their own setup driver.
  void SetPlatformVarStore(const EFI_GUID &Guid, std::u16string_view Name, std::vector<uint8_t> Bytes);

  // What the browser did, for tests.
  const std::vector<CallbackRecord> &Callbacks() const { return mCallbacks; }
  void ClearCallbacks() { mCallbacks.clear(); }
  bool ResetRequired() const { return mResetRequired; }
  // The edit copy of a varstore of the open form set (empty when there is none).
  std::vector<uint8_t> EditBuffer(std::u16string_view VarStoreName) const;

 private:
  struct Storage {
    IfrVarStore Store;
    std::u16string Header;
    std::vector<BlockName> Blocks;
    std::vector<uint8_t> Saved;  // as loaded or last submitted
    std::vector<uint8_t> Edit;   // the browser's edit copy
    bool Loaded = false;
  };
  struct Session {
    const PackageListRecord *Record = nullptr;
    EFI_HII_HANDLE Handle = nullptr;
    EFI_GUID FormSetGuid{};
    IfrFormSet FormSet;
    uint64_t Generation = 0;
    EFI_FORM_ID FormId = 0;
    EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = nullptr;
    std::vector<Storage> Storages;
  };

  void RefreshFormSet();
  void LoadStorages();
  Storage *StorageOf(EFI_VARSTORE_ID Id);
  const Storage *StorageOf(EFI_VARSTORE_ID Id) const;
  std::optional<IfrValue> ValueOf(const IfrStatement &Question) const;
  std::optional<IfrValue> ValueOf(EFI_QUESTION_ID Id) const;
  void Store(const IfrStatement &Question, uint64_t Bits);
  bool Holds(const IfrStatement &S, ConditionKind Kind) const;
  ShownStatement Show(const IfrStatement &S) const;
  std::u16string Text(EFI_STRING_ID Id) const;
  EFI_STATUS Call(EFI_BROWSER_ACTION Action, const IfrStatement &Question, EFI_IFR_TYPE_VALUE &Value,
                  EFI_BROWSER_ACTION_REQUEST &Request);
  EFI_STATUS SendFormCallbacks(EFI_BROWSER_ACTION Action);
  void Honour(EFI_BROWSER_ACTION_REQUEST Request);
  EFI_STATUS DefaultsFor(const IfrStatement &Question, UINT16 DefaultId);
  EFI_STATUS SubmitStorage(Storage &S);
  const IfrStatement *VisibleOnForm(EFI_QUESTION_ID Id) const;
  const IfrStatement *VisibleByPrompt(std::u16string_view Prompt) const;

  HiiDatabase &mDatabase;
  ConfigRouting &mRouting;
  EFI_BOOT_SERVICES *mBootServices;
  std::optional<Session> mSession;
  std::vector<CallbackRecord> mCallbacks;
  UserScript mScript;
  std::vector<std::pair<IfrVarStore, std::vector<uint8_t>>> mPlatformVarStores;
  bool mResetRequired = false;
  bool mExitRequested = false;
};

}  // namespace host::hii
