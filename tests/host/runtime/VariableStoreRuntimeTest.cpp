// The variable services after ExitBootServices.
#include "VariableServicesFixture.h"

namespace host::test {
namespace {

constexpr UINT32 kBsRt = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

class RuntimePhaseTest : public VariableServicesTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(SetVariable(u"BootOnly", kNvBs, {1}), EFI_SUCCESS);
    ASSERT_EQ(SetVariable(u"VolatileRt", kBsRt, {2}), EFI_SUCCESS);
    ASSERT_EQ(SetVariable(u"Shared", kNvBsRt, {3}), EFI_SUCCESS);
    mStore.EnterRuntime();
  }
};

TEST_F(RuntimePhaseTest, OnlyRuntimeVariablesAreVisible) {
  EXPECT_EQ(ReadBack(u"BootOnly"), Bytes{});
  EXPECT_EQ(ReadBack(u"VolatileRt"), Bytes{2});
  EXPECT_EQ(ReadBack(u"Shared"), Bytes{3});

  CHAR16 Name[32] = u"";
  EFI_GUID Guid{};
  UINTN Size = sizeof(Name);
  ASSERT_EQ(mServices.GetNextVariableName(&Size, Name, &Guid), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Name), u"VolatileRt");
  Size = sizeof(Name);
  ASSERT_EQ(mServices.GetNextVariableName(&Size, Name, &Guid), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Name), u"Shared");
  Size = sizeof(Name);
  EXPECT_EQ(mServices.GetNextVariableName(&Size, Name, &Guid), EFI_NOT_FOUND);

  CHAR16 Hidden[32] = u"BootOnly";
  Guid = kVendorGuid;
  Size = sizeof(Hidden);
  EXPECT_EQ(mServices.GetNextVariableName(&Size, Hidden, &Guid), EFI_INVALID_PARAMETER);
}

TEST_F(RuntimePhaseTest, OnlyNonVolatileRuntimeVariablesChange) {
  EXPECT_EQ(SetVariable(u"Shared", kNvBsRt, {4}), EFI_SUCCESS);
  EXPECT_EQ(SetVariable(u"BootOnly", kNvBs, {4}), EFI_WRITE_PROTECTED);
  EXPECT_EQ(SetVariable(u"BootOnly", 0, {}), EFI_WRITE_PROTECTED);
  EXPECT_EQ(SetVariable(u"VolatileRt", kBsRt, {4}), EFI_WRITE_PROTECTED);
  EXPECT_EQ(SetVariable(u"NewRt", kNvBsRt, {5}), EFI_SUCCESS);
  EXPECT_EQ(SetVariable(u"NewVolatile", kBsRt, {5}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetVariable(u"NewBootOnly", kNvBs, {5}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mStore.Get(u"BootOnly", kVendorGuid)->Data, Bytes{1});
  EXPECT_EQ(mStore.Get(u"VolatileRt", kVendorGuid)->Data, Bytes{2});
  EXPECT_EQ(mStore.Get(u"Shared", kVendorGuid)->Data, Bytes{4});
  EXPECT_EQ(mStore.List().size(), 4u);
}

TEST_F(RuntimePhaseTest, QueryNeedsRuntimeAccess) {
  UINT64 Maximum = 0, Remaining = 0, MaximumVariable = 0;
  EXPECT_EQ(mServices.QueryVariableInfo(kNvBs, &Maximum, &Remaining, &MaximumVariable), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mServices.QueryVariableInfo(kNvBsRt, &Maximum, &Remaining, &MaximumVariable), EFI_SUCCESS);
}

}  // namespace
}  // namespace host::test
