// The "RTC Wake Up" page's Callback: it answers the browser's default requests for its three questions with the
// form's own defaults and declines everything else, so the browser always applies the form's defaults itself.
#include "wakealarm/WakeAlarmSetupConfig.h"

#include "common/SetupPage.h"

namespace {

constexpr UINT8 DEFAULT_WAKE_MODE = WAKE_MODE_DISABLED;
constexpr UINT8 DEFAULT_WAKE_DAY_OF_MONTH = 1;

bool IsDefaultAction(EFI_BROWSER_ACTION Action) {
  return Action == EFI_BROWSER_ACTION_DEFAULT_STANDARD || Action == EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING;
}

VOID WriteDefault(EFI_QUESTION_ID QuestionId, EFI_IFR_TYPE_VALUE *Value) {
  switch (QuestionId) {
    case WAKE_ALARM_QUESTION_MODE:
      Value->u8 = DEFAULT_WAKE_MODE;
      break;
    case WAKE_ALARM_QUESTION_TIME:
      Value->time.Hour = 0;
      Value->time.Minute = 0;
      Value->time.Second = 0;
      break;
    case WAKE_ALARM_QUESTION_DAY:
      Value->u8 = DEFAULT_WAKE_DAY_OF_MONTH;
      break;
    default:
      break;
  }
}

}  // namespace

EFI_STATUS EFIAPI PageCallback(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, IN EFI_BROWSER_ACTION Action,
                               IN EFI_QUESTION_ID QuestionId, IN UINT8 Type, IN OUT EFI_IFR_TYPE_VALUE *Value,
                               OUT EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  (VOID) This;
  (VOID) Type;
  if (!PageCallbackArgumentsValid(Action, Value, ActionRequest)) {
    return EFI_INVALID_PARAMETER;
  }
  if (IsDefaultAction(Action)) {
    WriteDefault(QuestionId, Value);
  }
  return EFI_UNSUPPORTED;
}
