// Variables set by the guest, seen from outside it in OVMF's VARS file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Board.h"

namespace e2e {
namespace {

// A variable the shim sets in one boot is in the VARS file after shutdown, is read back by the guest in the
// next boot, and is gone from the file after the guest deletes it; a volatile one never reaches the file.
TEST(Variables, VariablesPersist) {
  const std::string Guid = "5A554C00-E2E0-4000-8000-000000000001";
  Board Board;
  BootResult First = Board.Boot("setvar E2eProbe " + Guid + " 7 A1B2C3\nsetvar E2eVolatile " + Guid +
                                " 6 01\nshutdown\n");
  ASSERT_TRUE(First.Finished());
  const StoredVariable Expected{.Attributes = 7, .Data = Bytes("A1B2C3")};
  EXPECT_EQ(Board.Variable("E2eProbe", Guid), Expected) << "after boot 1";
  EXPECT_EQ(Board.Variable("E2eVolatile", Guid), std::nullopt) << "a volatile variable reached the VARS file";

  BootResult Second = Board.Boot("getvar E2eProbe " + Guid + "\ndelvar E2eProbe " + Guid + "\ngetvar E2eProbe " +
                                 Guid + "\nshutdown\n");
  ASSERT_TRUE(Second.Finished());
  const std::vector<std::string> Reads = ReportLines(Second.Report, "getvar");
  ASSERT_EQ(Reads.size(), 2u) << ::testing::PrintToString(Reads);
  EXPECT_THAT(Reads[0], ::testing::HasSubstr("attributes=0x7 size=3 data=A1B2C3 status=0x0"))
      << "boot 2 did not read the variable back";
  EXPECT_THAT(Reads[1], ::testing::EndsWith("status=0x800000000000000E")) << "after delvar";
  EXPECT_EQ(Board.Variable("E2eProbe", Guid), std::nullopt) << "the deleted variable is still in the file";
}

}  // namespace
}  // namespace e2e
