// A simulated board with the HII side, on which WakeAlarmSetup's host image is loaded and started.
#pragma once
#include <host/Platform.h>
#include <host/hii/HiiProvider.h>

#include <uefi/Protocol/DevicePath.h>
#include <uefi/Protocol/HiiConfigAccess.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace wakealarm::test {

inline const EFI_GUID kWakeAlarmGuid = {0x74a53716, 0xbf54, 0x4f03, {0xbf, 0x02, 0x6b, 0xa5, 0xf3, 0x6e, 0xd3, 0x41}};
inline constexpr UINT32 kPageAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

inline constexpr EFI_QUESTION_ID kWakeModeQuestion = 0xD002;
inline constexpr EFI_QUESTION_ID kWakeTimeQuestion = 0xD003;
inline constexpr EFI_QUESTION_ID kWakeDayQuestion = 0xD004;

class WakeAlarmBoard : public ::testing::Test {
 protected:
  host::Platform Board;
  host::HiiProvider &Hii = Board.Emplace<host::HiiProvider>();
  EFI_HANDLE Image = nullptr;

  // Loads and starts the driver as the DXE dispatcher would; returns its entry point's status.
  EFI_STATUS StartDriver() {
    EFI_STATUS Status = EFI_NOT_STARTED;
    host::BootOutcome Outcome =
        Board.RunBoot([&] { Status = Board.LoadAndStart(host::Platform::HostImagePath("WakeAlarmSetup"), &Image); });
    EXPECT_FALSE(Outcome.EndedInReset());
    return Status;
  }

  void StoreSettings(std::vector<uint8_t> Bytes) {
    ASSERT_EQ(Board.Variables().Set(u"WakeAlarmSetup", kWakeAlarmGuid, kPageAttributes, Bytes), EFI_SUCCESS);
  }

  std::optional<std::vector<uint8_t>> StoredSettings() {
    auto Stored = Board.Variables().Get(u"WakeAlarmSetup", kWakeAlarmGuid);
    if (!Stored) {
      return std::nullopt;
    }
    EXPECT_EQ(Stored->Attributes, kPageAttributes);
    return Stored->Data;
  }

  // The handles that carry this page's config access protocol.
  std::vector<EFI_HANDLE> PageHandles() { return Board.Protocols().HandlesWith(gEfiHiiConfigAccessProtocolGuid); }
  // The package lists registered for this page's form set.
  size_t PagePackageLists() {
    size_t Count = 0;
    for (const auto &Record : Hii.Database().Records()) {
      Count += Record->Guid == kWakeAlarmGuid ? 1 : 0;
    }
    return Count;
  }

  EFI_HII_CONFIG_ACCESS_PROTOCOL *ConfigAccessOf(EFI_HANDLE Handle) {
    return static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(
        Board.Protocols().Interface(Handle, gEfiHiiConfigAccessProtocolGuid));
  }
};

}  // namespace wakealarm::test
