// The names that %r prints for EFI_STATUS values.
#include "PrintCore.h"

namespace {

constexpr const CHAR8 *mErrorNames[] = {
    "Success",              "Load Error",         "Invalid Parameter", "Unsupported",
    "Bad Buffer Size",      "Buffer Too Small",   "Not Ready",         "Device Error",
    "Write Protected",      "Out of Resources",   "Volume Corrupt",    "Volume Full",
    "No Media",             "Media changed",      "Not Found",         "Access Denied",
    "No Response",          "No mapping",         "Time out",          "Not started",
    "Already started",      "Aborted",            "ICMP Error",        "TFTP Error",
    "Protocol Error",       "Incompatible Version", "Security Violation", "CRC Error",
    "End of Media",         "Reserved (29)",      "Reserved (30)",     "End of File",
    "Invalid Language",     "Compromised Data",   "IP Address Conflict", "HTTP Error",
};

constexpr const CHAR8 *mWarningNames[] = {
    "Success",
    "Warning Unknown Glyph",
    "Warning Delete Failure",
    "Warning Write Failure",
    "Warning Buffer Too Small",
    "Warning Stale Data",
    "Warning File System",
    "Warning Reset Required",
};

}  // namespace

const CHAR8 *PrintCore::StatusName(EFI_STATUS Status) {
  if (EFI_ERROR(Status)) {
    const UINTN Code = Status & ~MAX_BIT;
    return Code < ARRAY_SIZE(mErrorNames) && Code != 0 ? mErrorNames[Code] : nullptr;
  }
  return Status < ARRAY_SIZE(mWarningNames) ? mWarningNames[Status] : nullptr;
}
