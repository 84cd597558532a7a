// Injected write failures: the failing write reports EFI_DEVICE_ERROR and the store keeps what it had.
#include "VariableServicesFixture.h"

namespace host::test {
namespace {

TEST_F(VariableServicesTest, NthWriteFailsAndLeavesTheOldValue) {
  ASSERT_EQ(SetVariable(u"Setting", kNvBs, {1}), EFI_SUCCESS);
  mStore.FailWrite(2);
  EXPECT_EQ(SetVariable(u"Setting", kNvBs, {2}), EFI_SUCCESS);
  EXPECT_EQ(SetVariable(u"Setting", kNvBs, {3, 3}), EFI_DEVICE_ERROR);
  EXPECT_EQ(ReadBack(u"Setting"), Bytes{2});
  EXPECT_EQ(SetVariable(u"Setting", kNvBs, {4}), EFI_SUCCESS);  // only the one write fails
  EXPECT_EQ(ReadBack(u"Setting"), Bytes{4});
}

// Each kind of change fails whole: no half-created, half-appended or half-deleted variable.
TEST_F(VariableServicesTest, FailedCreateAppendAndDeleteChangeNothing) {
  ASSERT_EQ(SetVariable(u"Setting", kNvBs, {1}), EFI_SUCCESS);
  const uint64_t ChangesBefore = mStore.Changes();
  mStore.FailWrite(1);
  EXPECT_EQ(SetVariable(u"Fresh", kNvBs, {1}), EFI_DEVICE_ERROR);
  mStore.FailWrite(1);
  EXPECT_EQ(SetVariable(u"Setting", kNvBs | EFI_VARIABLE_APPEND_WRITE, {2}), EFI_DEVICE_ERROR);
  mStore.FailWrite(1);
  EXPECT_EQ(SetVariable(u"Setting", kNvBs, {}), EFI_DEVICE_ERROR);
  EXPECT_FALSE(mStore.Contains(u"Fresh", kVendorGuid));
  EXPECT_EQ(ReadBack(u"Setting"), Bytes{1});
  EXPECT_EQ(mStore.Changes(), ChangesBefore);
}

// Calls refused for their parameters, and writes of unchanged data, never reach the store and so do not use
// up the countdown.
TEST_F(VariableServicesTest, CountdownCountsOnlyWritesThatReachTheStore) {
  ASSERT_EQ(SetVariable(u"Setting", kNvBs, {1}), EFI_SUCCESS);
  mStore.FailWrite(1);
  EXPECT_EQ(SetVariable(u"", kNvBs, {1}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetVariable(u"Setting", kBs, {2}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetVariable(u"Setting", kNvBs, {1}), EFI_SUCCESS);
  EXPECT_EQ(SetVariable(u"Setting", kNvBs, {2}), EFI_DEVICE_ERROR);
}

TEST_F(VariableServicesTest, WritesOfOneNameFailUntilCleared) {
  mStore.FailWritesOf(u"Fragile");
  EXPECT_EQ(SetVariable(u"Fragile", kNvBs, {1}), EFI_DEVICE_ERROR);
  EXPECT_EQ(SetVariable(u"Fragile", kNvBs, {1}, kOtherGuid), EFI_DEVICE_ERROR);
  EXPECT_EQ(SetVariable(u"Sturdy", kNvBs, {1}), EFI_SUCCESS);
  EXPECT_EQ(mStore.Set(u"Fragile", kVendorGuid, kNvBs, Bytes{9}), EFI_SUCCESS);  // test set-up is never failed
  EXPECT_EQ(SetVariable(u"Fragile", kNvBs, {2}), EFI_DEVICE_ERROR);
  EXPECT_EQ(ReadBack(u"Fragile"), Bytes{9});
  mStore.ClearFaults();
  EXPECT_EQ(SetVariable(u"Fragile", kNvBs, {2}), EFI_SUCCESS);
}

}  // namespace
}  // namespace host::test
