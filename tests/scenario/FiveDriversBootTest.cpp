// All five drivers in one simulated boot: each is its own image with its own handle, each entry point succeeds,
// and the pool shows what each left allocated for the rest of the boot.
#include <host/Platform.h>
#include <host/hii/HiiProvider.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

constexpr std::array<const char *, 5> kDrivers = {"ZulBoot", "RescueSetup", "ZulFlash", "PeripheralSetup",
                                                  "WakeAlarmSetup"};

TEST(FiveDriversBoot, EveryEntryPointSucceedsInOneBoot) {
  host::Platform Board;
  Board.Emplace<host::HiiProvider>();  // a board's firmware has its HII database, routing and form browser
  std::array<EFI_HANDLE, kDrivers.size()> Images{};
  host::BootOutcome Outcome = Board.RunBoot([&] {
    for (size_t Index = 0; Index < kDrivers.size(); Index++) {
      EXPECT_EQ(Board.LoadAndStart(host::Platform::HostImagePath(kDrivers[Index]), &Images[Index]), EFI_SUCCESS)
          << kDrivers[Index];
    }
  });
  EXPECT_FALSE(Outcome.EndedInReset());
  EXPECT_TRUE(Board.Violations().empty()) << Board.Violations().front();

  for (size_t Index = 0; Index < kDrivers.size(); Index++) {
    SCOPED_TRACE(kDrivers[Index]);
    ASSERT_NE(Images[Index], nullptr);
    // A driver that returned success stays resident: its handle still carries its loaded image protocol.
    VOID *Loaded = nullptr;
    EXPECT_EQ(Board.BootServices()->HandleProtocol(Images[Index], &gEfiLoadedImageProtocolGuid, &Loaded),
              EFI_SUCCESS);
    // What each driver still holds from the pool, for the record of this boot.
    RecordProperty(std::string(kDrivers[Index]) + ".PoolBlocks",
                   std::to_string(Board.Pool().OutstandingCount(Images[Index])));
    RecordProperty(std::string(kDrivers[Index]) + ".PoolBytes",
                   std::to_string(Board.Pool().OutstandingBytes(Images[Index])));
  }
  // WakeAlarmSetup installs its page in its entry point; the page's record stays in the pool for the whole boot.
  EXPECT_GT(Board.Pool().OutstandingCount(Images[4]), 0u);
  for (size_t First = 0; First < Images.size(); First++) {
    for (size_t Second = First + 1; Second < Images.size(); Second++) {
      EXPECT_NE(Images[First], Images[Second]);
    }
  }
}

}  // namespace
