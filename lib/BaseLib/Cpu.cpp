// BaseLib processor helpers.
#include <Library/BaseLib.h>

VOID CpuPause(VOID) { __builtin_ia32_pause(); }
