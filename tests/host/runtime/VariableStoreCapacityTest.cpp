// QueryVariableInfo and the fixed store sizes SetVariable respects.
#include "VariableServicesFixture.h"

namespace host::test {
namespace {

// A one-letter name takes 60 (header) + 4 (name) bytes, so data of N bytes occupies N + 64, N padded to a
// multiple of 4 as in an EDK II store.
// Volatile variables have a limit of their own (250 here; OVMF's is larger than its non-volatile one).
constexpr VariableStoreLimits kSmallStore{
    .NonVolatileSize = 400, .VolatileSize = 300, .MaxVariableSize = 200, .MaxVolatileVariableSize = 250};

class CapacityTest : public VariableServicesTest {
 protected:
  CapacityTest() : VariableServicesTest(kSmallStore) {}

  struct Info {
    UINT64 Maximum = 0, Remaining = 0, MaximumVariable = 0;
    bool operator==(const Info &) const = default;
  };
  Info Query(UINT32 Attributes) {
    Info Out;
    EXPECT_EQ(mServices.QueryVariableInfo(Attributes, &Out.Maximum, &Out.Remaining, &Out.MaximumVariable),
              EFI_SUCCESS);
    return Out;
  }
};

TEST_F(CapacityTest, ReportsEachStoreAndWhatIsLeft) {
  EXPECT_EQ(Query(kNvBs), (Info{400, 400, 140}));
  EXPECT_EQ(Query(kBs), (Info{300, 300, 190}));
  ASSERT_EQ(SetVariable(u"A", kNvBs, Bytes(36)), EFI_SUCCESS);
  ASSERT_EQ(SetVariable(u"V", kBs, Bytes(6)), EFI_SUCCESS);
  EXPECT_EQ(Query(kNvBsRt), (Info{400, 300, 140}));
  EXPECT_EQ(Query(kBs), (Info{300, 228, 190}));  // 60 + 4 + 6 data bytes padded to 8
}

TEST_F(CapacityTest, FullStoreRefusesWithoutChangingAnything) {
  ASSERT_EQ(SetVariable(u"A", kNvBs, Bytes(36)), EFI_SUCCESS);   // 100
  ASSERT_EQ(SetVariable(u"B", kNvBs, Bytes(136)), EFI_SUCCESS);  // 200
  EXPECT_EQ(SetVariable(u"C", kNvBs, Bytes(37)), EFI_OUT_OF_RESOURCES);
  EXPECT_FALSE(mStore.Contains(u"C", kVendorGuid));
  EXPECT_EQ(SetVariable(u"C", kNvBs, Bytes(36)), EFI_SUCCESS);  // exactly full
  EXPECT_EQ(Query(kNvBs).Remaining, 0u);

  // Growing an existing variable needs room for the difference only; shrinking always fits.
  EXPECT_EQ(SetVariable(u"A", kNvBs, Bytes(37, 1)), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(SetVariable(u"A", kNvBs | EFI_VARIABLE_APPEND_WRITE, Bytes(1, 1)), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(ReadBack(u"A"), Bytes(36));
  EXPECT_EQ(SetVariable(u"A", kNvBs, Bytes(10, 2)), EFI_SUCCESS);
  EXPECT_EQ(Query(kNvBs).Remaining, 24u);  // 60 + 4 + 10 data bytes padded to 12

  // The volatile store is separate.
  EXPECT_EQ(SetVariable(u"V", kBs, Bytes(36)), EFI_SUCCESS);
  // Deleting frees room.
  ASSERT_EQ(SetVariable(u"B", kNvBs, {}), EFI_SUCCESS);
  EXPECT_EQ(SetVariable(u"D", kNvBs, Bytes(136)), EFI_SUCCESS);
}

TEST_F(CapacityTest, ShrinkingTheStoreKeepsVariablesButRefusesGrowth) {
  ASSERT_EQ(SetVariable(u"A", kNvBs, Bytes(36)), EFI_SUCCESS);  // 100
  mStore.SetLimits({.NonVolatileSize = 80, .VolatileSize = 300, .MaxVariableSize = 200});
  EXPECT_EQ(Query(kNvBs), (Info{80, 0, 140}));
  EXPECT_EQ(SetVariable(u"A", kNvBs | EFI_VARIABLE_APPEND_WRITE, Bytes(1)), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(SetVariable(u"A", kNvBs, Bytes(16)), EFI_SUCCESS);  // 80: fits again
  EXPECT_EQ(ReadBack(u"A"), Bytes(16));
}

TEST_F(CapacityTest, VariableLargerThanTheMaximumIsRefused) {
  EXPECT_EQ(SetVariable(u"A", kNvBs, Bytes(137)), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetVariable(u"A", kNvBs, Bytes(136)), EFI_SUCCESS);
  EXPECT_EQ(SetVariable(u"A", kNvBs | EFI_VARIABLE_APPEND_WRITE, Bytes(1)), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadBack(u"A").size(), 136u);
  // The limit counts name and data without the padding the store adds: 60 + 6 + 134 = 200 fits (it takes 204).
  ASSERT_EQ(SetVariable(u"A", kNvBs, {}), EFI_SUCCESS);
  EXPECT_EQ(SetVariable(u"AB", kNvBs, Bytes(134)), EFI_SUCCESS);
  // A volatile variable of the same size is within its own limit.
  EXPECT_EQ(SetVariable(u"V", kBs, Bytes(137)), EFI_SUCCESS);
  EXPECT_EQ(SetVariable(u"W", kBs, Bytes(187)), EFI_INVALID_PARAMETER);
}

struct QueryCase {
  const char *Label;
  UINT32 Attributes;
  EFI_STATUS Expected;
};

class QueryVariableInfoCases : public VariableServicesTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryVariableInfoCases, AttributeChecks) {
  UINT64 Maximum = 0, Remaining = 0, MaximumVariable = 0;
  EXPECT_EQ(mServices.QueryVariableInfo(GetParam().Attributes, &Maximum, &Remaining, &MaximumVariable),
            GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, QueryVariableInfoCases,
    ::testing::Values(QueryCase{"NonVolatile", kNvBsRt, EFI_SUCCESS}, QueryCase{"Volatile", kBs, EFI_SUCCESS},
                      QueryCase{"NoAttributes", 0, EFI_INVALID_PARAMETER},
                      QueryCase{"NoAccess", EFI_VARIABLE_NON_VOLATILE, EFI_INVALID_PARAMETER},
                      QueryCase{"RuntimeWithoutBootService", EFI_VARIABLE_RUNTIME_ACCESS, EFI_INVALID_PARAMETER},
                      QueryCase{"UndefinedBit", kNvBs | 0x100, EFI_INVALID_PARAMETER},
                      QueryCase{"HardwareErrorRecord", kNvBsRt | EFI_VARIABLE_HARDWARE_ERROR_RECORD, EFI_UNSUPPORTED},
                      QueryCase{"CountBasedAuthentication", kNvBs | EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS,
                                EFI_UNSUPPORTED}),
    [](const ::testing::TestParamInfo<QueryCase> &Info) { return std::string(Info.param.Label); });

TEST_F(VariableServicesTest, QueryVariableInfoNeedsItsOutputs) {
  UINT64 Value = 0;
  EXPECT_EQ(mServices.QueryVariableInfo(kNvBs, nullptr, &Value, &Value), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mServices.QueryVariableInfo(kNvBs, &Value, nullptr, &Value), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mServices.QueryVariableInfo(kNvBs, &Value, &Value, nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace host::test
