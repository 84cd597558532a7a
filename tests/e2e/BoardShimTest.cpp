// The shim on real firmware: the five driver images start, a damaged scenario never stops it, and the platform
// services it stands in for answer as the drivers will call them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Board.h"

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

constexpr const char *kDrivers[] = {"ZulBoot.efi", "RescueSetup.efi", "ZulFlash.efi", "PeripheralSetup.efi",
                                    "WakeAlarmSetup.efi"};

// All five driver images load and start with status 0 on OVMF, and the shim runs its boot moments.
TEST(BoardShim, AllDriversStart) {
  Board Board;
  std::string Scenario = "checkpointdb\n";
  std::vector<std::string> ExpectedLoads;
  for (const char *Driver : kDrivers) {
    Scenario += std::string("load ") + Driver + "\n";
    ExpectedLoads.push_back(std::string("load ") + Driver + " status=0x0");
  }
  Scenario += "moments\nshutdown\n";

  BootResult Run = Board.Boot(Scenario);
  ASSERT_TRUE(Run.Finished());
  EXPECT_EQ(ReportLines(Run.Report, "load"), ExpectedLoads);
  for (const char *Moment : {"varwrite", "pagetrigger", "checkpoint", "updatetrigger"}) {
    std::vector<std::string> Lines = ReportLines(Run.Report, Moment);
    EXPECT_THAT(Lines, ElementsAre(EndsWith("status=0x0"))) << Moment;
  }
  EXPECT_THAT(Run.Report, HasSubstr("end reset=shutdown")) << "the shim did not shut the board down";
}

// A damaged scenario file never stops the shim: overlong lines, control bytes, unterminated quotes, unknown
// commands and bad arguments are reported line by line, the good lines around them still run, and the board
// still shuts down.
TEST(BoardShim, BadScenario) {
  constexpr const char *kGuid = "5A554C00-E2E0-4000-8000-000000000002";
  std::string Noise;
  std::mt19937 Random(7);
  for (int Count = 0; Count < 600; ++Count) Noise.push_back(static_cast<char>(Random() & 0xFF));
  std::erase(Noise, '\n');

  const std::string Scenario = "echo first\n" + std::string(600, 'x') + "\n" +
                               "echo \"unterminated\n"
                               "nosuchcommand a b\n"
                               "load\n"      // missing argument
                               "load a b\n"  // too many
                               "setvar Name not-a-guid 7 00\n"
                               "setvar Name " + std::string(kGuid) + " 7 0G\n"
                               "setvar Name " + std::string(kGuid) + " 0x1FFFFFFFF 00\n"  // attributes beyond 32 bits
                               "bootmode 99999999999\n"
                               "stall 99999999\n"
                               "sendform 5A554C00-0000-4000-8000-00000000DEAD 0x10000\n"
                               "load \\no\\such\\file.efi\n"
                               "w w w w w w w w w w w\n" +
                               Noise + "\necho last\nshutdown\n";
  Board Board;
  BootResult Run = Board.Boot(Scenario);
  ASSERT_TRUE(Run.Finished());
  const std::string &Report = Run.Report;

  const std::vector<std::string> Errors = ReportLines(Report, "error");
  auto ErrorSays = [&](const char *Problem) {
    return std::any_of(Errors.begin(), Errors.end(), [&](const std::string &Line) {
      return Line.find(std::string("problem=\"") + Problem + "\"") != std::string::npos;
    });
  };
  for (const char *Problem : {"line too long", "unterminated quote", "too many words"}) {
    EXPECT_TRUE(ErrorSays(Problem)) << Problem << " not reported: " << ::testing::PrintToString(Errors);
  }
  EXPECT_THAT(Report, HasSubstr("nosuchcommand a b problem=\"unknown command\" status=0x8000000000000003"));

  std::vector<std::string> Usage, Invalid;
  for (const std::string &Line : Lines(Report)) {
    if (Line.starts_with("load") && Line.find("problem=\"usage") != std::string::npos) Usage.push_back(Line);
    if (Line.ends_with("status=0x8000000000000002")) Invalid.push_back(Line);
  }
  EXPECT_EQ(Usage.size(), 2u) << "load without/with too many arguments: " << ::testing::PrintToString(Usage);
  EXPECT_GE(Invalid.size(), 6u) << "bad arguments must be EFI_INVALID_PARAMETER: "
                                << ::testing::PrintToString(Invalid);
  EXPECT_THAT(Report, HasSubstr("load \\no\\such\\file.efi step=read status=0x800000000000000E"));

  const std::vector<std::string> Echoes = ReportLines(Report, "echo");
  ASSERT_FALSE(Echoes.empty());
  EXPECT_EQ(Echoes.front(), "echo first status=0x0");
  EXPECT_EQ(Echoes.back(), "echo last status=0x0");
  EXPECT_THAT(Report, HasSubstr("end reset=shutdown")) << "the shim did not reach the end of the scenario";
}

// The status a report line ends with, for the last line whose text before " status=" is Command.
std::string StatusOf(const std::string &Report, std::string_view Command) {
  std::string Status;
  for (const std::string &Line : Lines(Report)) {
    size_t At = Line.find(" status=");
    if (std::string_view(Line).substr(0, At) == Command) Status = Line.substr(Line.rfind("status=") + 7);
  }
  return Status;
}

constexpr const char *kPlatformServicesScenario = R"(probe legacybios
probe flash
bootmode 4
bootmode 0
checkpoint
checkpointdb
checkpointdb
checkpoint
pcdname "Windows Boot Manager"
pcdname ubuntu
probe pcd
bbsentry 0 2
bbsentry 2 3 7
legacybios
probe legacybios
bbsreport
flashservice 1
probe flash
shutdown
)";

// The platform services the shim provides on request (preferred loader-name PCDs, a legacy BIOS protocol with
// a BBS table, the firmware's flash service) are found by LocateProtocol and answer as a driver will call them;
// the boot mode of the hand-off table can be set before drivers start; the checkpoint dispatcher runs with an
// empty database.
TEST(BoardShim, PlatformServices) {
  Board Board;
  BootResult Run = Board.Boot(kPlatformServicesScenario);
  ASSERT_TRUE(Run.Finished());
  const std::string &Report = Run.Report;

  EXPECT_EQ(StatusOf(Report, "probe legacybios"), "0x800000000000000E")
      << "a legacy BIOS protocol exists before the scenario's";
  EXPECT_EQ(ReportLines(Report, "bootmode"),
            (std::vector<std::string>{"bootmode 4 previous=0x0 status=0x0", "bootmode 0 previous=0x4 status=0x0"}))
      << "boot mode not set and read back";
  const std::vector<std::string> Checkpoints = ReportLines(Report, "checkpoint");
  ASSERT_EQ(Checkpoints.size(), 2u);
  EXPECT_THAT(Checkpoints[0], EndsWith("status=0x800000000000000E")) << "dispatching without a database must fail";
  EXPECT_EQ(Checkpoints[1], "checkpoint handlers=0 status=0x0") << "empty database";
  EXPECT_EQ(ReportLines(Report, "checkpointdb"),
            (std::vector<std::string>{"checkpointdb head=new status=0x0", "checkpointdb head=existing status=0x0"}))
      << "database published twice";
  EXPECT_THAT(Report, HasSubstr("probe pcd \"Windows Boot Manager\" \"ubuntu\" status=0x0"))
      << "PCD names not seen by LocateProtocol";
  EXPECT_THAT(Report, HasSubstr("probe legacybios entries=3 types=0x2,0x0,0x3 status=0x0")) << "BBS table not seen";
  EXPECT_THAT(Report, HasSubstr("bbsreport priorities=0x0,0x0,0x7 status=0x0")) << "BBS priorities";
  EXPECT_THAT(Report, HasSubstr("flashimage size=16 first=50524F4245000000 returns=0x1"))
      << "flash service not called";
  const std::vector<std::string> Probes = ReportLines(Report, "probe");
  ASSERT_FALSE(Probes.empty());
  EXPECT_EQ(Probes.back(), "probe flash status=0x1") << "flash service status not passed back";
}

}  // namespace
}  // namespace e2e
