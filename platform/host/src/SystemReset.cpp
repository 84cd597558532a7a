#include <host/SystemReset.h>

#include <cstdio>

namespace host {

const char *ResetTypeName(EFI_RESET_TYPE Type) {
  switch (Type) {
    case EfiResetCold:
      return "cold";
    case EfiResetWarm:
      return "warm";
    case EfiResetShutdown:
      return "shutdown";
    case EfiResetPlatformSpecific:
      return "platform-specific";
    default:
      return "unknown";
  }
}

namespace {

std::string Describe(const ResetRecord &Record) {
  char Text[96];
  std::snprintf(Text, sizeof(Text), "system reset (%s, status 0x%llx)", ResetTypeName(Record.Type),
                static_cast<unsigned long long>(Record.Status));
  return Text;
}

}  // namespace

SystemReset::SystemReset(ResetRecord Record) : std::runtime_error(Describe(Record)), mRecord(std::move(Record)) {}

}  // namespace host
