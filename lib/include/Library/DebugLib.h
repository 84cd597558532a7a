// DebugLib: assertions for conditions that only a programming error can break (never for outside data, which
// is checked and answered with a status). In the firmware image they compile away, as in a release build; in
// host images and tests a failed assertion stops the program where it happened.
#pragma once
#include <uefi/UefiBaseType.h>

#if defined(_WIN32)
#define ASSERT(Expression) ((void)0)
#else
#define ASSERT(Expression)   \
  do {                       \
    if (!(Expression)) {     \
      __builtin_trap();      \
    }                        \
  } while (0)
#endif

#define ASSERT_EFI_ERROR(StatusParameter) ASSERT(!EFI_ERROR(StatusParameter))

// The drivers write no debug log; DEBUG((Level, Format, ...)) is accepted and discarded.
#define DEBUG(Expression) ((void)0)
#define DEBUG_INFO 0x00000040
#define DEBUG_WARN 0x00000002
#define DEBUG_ERROR 0x80000000
