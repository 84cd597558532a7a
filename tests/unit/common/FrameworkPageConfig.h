// A page built on the setup page framework for its tests: one buffer varstore of 4 bytes with a one-of, a byte
// and a 16-bit numeric question, each with a standard default.
#pragma once
#include <uefi/UefiBaseType.h>

#define FRAMEWORK_PAGE_GUID \
  {0x5d0c3e7a, 0x92b4, 0x4a1f, {0x86, 0x2d, 0x4b, 0x17, 0xe0, 0x9c, 0x53, 0xa8}}

#define FRAMEWORK_PAGE_FORM_ID 0x3001
#define FRAMEWORK_PAGE_VARSTORE_ID 0x3000
#define FRAMEWORK_QUESTION_MODE 0x3002
#define FRAMEWORK_QUESTION_LEVEL 0x3003
#define FRAMEWORK_QUESTION_COUNT 0x3004

#pragma pack(push, 1)
typedef struct {
  UINT8 Mode;    // 0, 1 or 2; default 1
  UINT8 Level;   // 1..9; default 5
  UINT16 Count;  // 100..900; default 300 (0x012C)
} FRAMEWORK_PAGE_CONFIG;
#pragma pack(pop)
