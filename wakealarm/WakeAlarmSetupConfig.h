// The "RTC Wake Up" page's settings: the bytes of the varstore and variable "WakeAlarmSetup", and the IDs of its
// form. The component that arms the RTC alarm before S5 reads this variable, so the layout is fixed.
#pragma once
#include <uefi/UefiBaseType.h>

#define WAKE_ALARM_SETUP_GUID \
  {0x74a53716, 0xbf54, 0x4f03, {0xbf, 0x02, 0x6b, 0xa5, 0xf3, 0x6e, 0xd3, 0x41}}

#define WAKE_ALARM_SETUP_VARIABLE_NAME u"WakeAlarmSetup"

#define WAKE_ALARM_FORM_ID 0xD001
#define WAKE_ALARM_VARSTORE_ID 0xD000
#define WAKE_ALARM_QUESTION_MODE 0xD002
#define WAKE_ALARM_QUESTION_TIME 0xD003
#define WAKE_ALARM_QUESTION_DAY 0xD004

// WakeMode values.
#define WAKE_MODE_DISABLED 0
#define WAKE_MODE_EVERY_DAY 1
#define WAKE_MODE_DAY_OF_MONTH 2

#pragma pack(push, 1)
typedef struct {
  UINT8 WakeMode;
  UINT8 WakeHour;  // WakeHour..WakeSecond: one time question, EFI_HII_TIME layout
  UINT8 WakeMinute;
  UINT8 WakeSecond;
  UINT8 WakeDayOfMonth;  // 1..31 whatever the month
} WAKE_ALARM_SETUP_CONFIG;
#pragma pack(pop)
static_assert(sizeof(WAKE_ALARM_SETUP_CONFIG) == 5);
static_assert(OFFSET_OF(WAKE_ALARM_SETUP_CONFIG, WakeHour) == 1);
static_assert(OFFSET_OF(WAKE_ALARM_SETUP_CONFIG, WakeDayOfMonth) == 4);
