// How a simulated boot ends early: ResetSystem records what was asked and throws SystemReset from the runtime
// service, so that the rest of the boot (driver frames included) unwinds back to the Platform call that started
// it, as a real reset never returns to its caller.
#pragma once
#include <uefi/Uefi.h>

#include <stdexcept>
#include <string>

namespace host {

struct ResetRecord {
  EFI_RESET_TYPE Type = EfiResetCold;
  EFI_STATUS Status = EFI_SUCCESS;
  std::string Data;  // ResetData bytes as given (a CHAR16 string and optional GUID on real firmware)
};

const char *ResetTypeName(EFI_RESET_TYPE Type);

class SystemReset : public std::runtime_error {
 public:
  explicit SystemReset(ResetRecord Record);
  const ResetRecord &Record() const { return mRecord; }

 private:
  ResetRecord mRecord;
};

// A wait that nothing in the model can ever satisfy (WaitForEvent or a CheckEvent polling loop with no timer
// armed and no idle hook making progress). Thrown instead of hanging so that the test fails with this message.
class BootHang : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace host
