// The settings of the HII model's test page: one buffer varstore served by a test driver and one EFI varstore
// that lives in a UEFI variable.
#pragma once
#include <uefi/UefiBaseType.h>

#define TEST_PAGE_GUID \
  {0x3b1f8a52, 0x6d0e, 0x4c71, {0x9a, 0x43, 0x5e, 0x21, 0xc7, 0x88, 0x0d, 0x19}}
#define TEST_FLAGS_GUID \
  {0x8e4d2c10, 0x71ab, 0x4f36, {0xb5, 0x02, 0x1c, 0x9e, 0x6a, 0x30, 0x47, 0xd2}}

#define TEST_PAGE_VARSTORE_ID 0x0100
#define TEST_FLAGS_VARSTORE_ID 0x0200
#define TEST_MAIN_FORM_ID 0x1000
#define TEST_MORE_FORM_ID 0x1100
#define TEST_QUESTION_MODE 0x1001
#define TEST_QUESTION_LEVEL 0x1002
#define TEST_QUESTION_CLOCK 0x1003
#define TEST_QUESTION_EXTRA 0x1004
#define TEST_QUESTION_REFRESH 0x1005
#define TEST_QUESTION_PRESENT 0x1006
#define TEST_QUESTION_LOCKED 0x1007
#define TEST_QUESTION_SLOT 0x1101
#define TEST_LABEL_START 0x2000
#define TEST_LABEL_END 0x2001

#pragma pack(push, 1)
typedef struct {
  UINT8 Mode;
  UINT8 Level;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
  UINT8 Extra;
  UINT16 Slot;
} TEST_PAGE_CONFIG;

typedef struct {
  UINT8 Present;
  UINT8 Locked;
} TEST_FLAGS;
#pragma pack(pop)
