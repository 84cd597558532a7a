// SetVariable through the runtime services table: creation, update, append, deletion and the attribute rules.
#include "VariableServicesFixture.h"

namespace host::test {
namespace {

struct SetCase {
  const char *Label;
  std::u16string Name;
  UINT32 Attributes;
  Bytes Data;
  EFI_STATUS Expected;
  std::optional<Bytes> After;  // the variable's data afterwards, nullopt when it must not exist
};

// Every case starts from a store holding "Existing" (NV+BS, {1,2,3}).
class SetVariableCases : public VariableServicesTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetVariableCases, StatusAndResultingVariable) {
  ASSERT_EQ(SetVariable(u"Existing", kNvBs, {1, 2, 3}), EFI_SUCCESS);
  const SetCase &Case = GetParam();
  EXPECT_EQ(SetVariable(Case.Name, Case.Attributes, Case.Data), Case.Expected);
  std::optional<Variable> After = mStore.Get(Case.Name, kVendorGuid);
  ASSERT_EQ(After.has_value(), Case.After.has_value()) << mStore.Dump();
  if (After) EXPECT_EQ(After->Data, *Case.After);
}

const UINT32 kAppend = EFI_VARIABLE_APPEND_WRITE;

INSTANTIATE_TEST_SUITE_P(
    Rules, SetVariableCases,
    ::testing::Values(
        SetCase{"CreatesNew", u"Fresh", kNvBs, {7}, EFI_SUCCESS, Bytes{7}},
        SetCase{"CreatesVolatile", u"Fresh", kBs, {7, 8}, EFI_SUCCESS, Bytes{7, 8}},
        SetCase{"OverwritesWithSameAttributes", u"Existing", kNvBs, {9}, EFI_SUCCESS, Bytes{9}},
        SetCase{"AppendsToExisting", u"Existing", kNvBs | kAppend, {4, 5}, EFI_SUCCESS, Bytes{1, 2, 3, 4, 5}},
        SetCase{"AppendOfNothingChangesNothing", u"Existing", kNvBs | kAppend, {}, EFI_SUCCESS, Bytes{1, 2, 3}},
        SetCase{"AppendToMissingCreates", u"Fresh", kNvBs | kAppend, {4}, EFI_SUCCESS, Bytes{4}},
        SetCase{"AppendOfNothingToMissingIsNoOp", u"Fresh", kNvBs | kAppend, {}, EFI_SUCCESS, std::nullopt},
        SetCase{"ZeroSizeDeletes", u"Existing", kNvBs, {}, EFI_SUCCESS, std::nullopt},
        SetCase{"ZeroAttributesDeletes", u"Existing", 0, {1}, EFI_SUCCESS, std::nullopt},
        SetCase{"ZeroAttributesAndSizeDeletes", u"Existing", 0, {}, EFI_SUCCESS, std::nullopt},
        SetCase{"DeletingMissingIsNotFound", u"Fresh", kNvBs, {}, EFI_NOT_FOUND, std::nullopt},
        SetCase{"ZeroAttributesOnMissingIsNotFound", u"Fresh", 0, {1}, EFI_NOT_FOUND, std::nullopt},
        // Non-volatile without access is refused, not taken as a deletion (checked on OVMF); APPEND_WRITE alone is.
        SetCase{"NonVolatileWithoutAccessOnMissingRefused", u"Fresh", EFI_VARIABLE_NON_VOLATILE, {1},
                EFI_INVALID_PARAMETER, std::nullopt},
        SetCase{"AppendOnlyOnMissingIsNotFound", u"Fresh", EFI_VARIABLE_APPEND_WRITE, {1}, EFI_NOT_FOUND,
                std::nullopt},
        SetCase{"OtherAttributesRefused", u"Existing", kBs, {9}, EFI_INVALID_PARAMETER, Bytes{1, 2, 3}},
        SetCase{"OtherAttributesRefusedEvenForDeletion", u"Existing", kNvBsRt, {}, EFI_INVALID_PARAMETER,
                Bytes{1, 2, 3}},
        SetCase{"NoAccessAttributeOnExistingRefused", u"Existing", EFI_VARIABLE_NON_VOLATILE, {1},
                EFI_INVALID_PARAMETER, Bytes{1, 2, 3}},
        SetCase{"RuntimeWithoutBootServiceRefused", u"Fresh",
                EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_RUNTIME_ACCESS, {1}, EFI_INVALID_PARAMETER, std::nullopt},
        SetCase{"UndefinedAttributeBitRefused", u"Fresh", kNvBs | 0x80, {1}, EFI_INVALID_PARAMETER, std::nullopt},
        SetCase{"CountBasedAuthenticationUnsupported", u"Fresh", kNvBs | EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS,
                {1}, EFI_UNSUPPORTED, std::nullopt},
        SetCase{"TimeBasedAuthenticationFailsVerification", u"Fresh",
                kNvBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, {1}, EFI_SECURITY_VIOLATION,
                std::nullopt},
        SetCase{"HardwareErrorRecordRefused", u"Fresh", kNvBsRt | EFI_VARIABLE_HARDWARE_ERROR_RECORD, {1},
                EFI_INVALID_PARAMETER, std::nullopt},
        SetCase{"EmptyNameRefused", u"", kNvBs, {1}, EFI_INVALID_PARAMETER, std::nullopt}),
    [](const ::testing::TestParamInfo<SetCase> &Info) { return std::string(Info.param.Label); });

TEST_F(VariableServicesTest, SetVariableRefusesMissingPointers) {
  EFI_GUID Guid = kVendorGuid;
  CHAR16 Name[] = u"Name";
  EXPECT_EQ(mServices.SetVariable(nullptr, &Guid, kNvBs, 1, Name), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mServices.SetVariable(Name, nullptr, kNvBs, 1, Name), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mServices.SetVariable(Name, &Guid, kNvBs, 1, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(mStore.List().empty());
}

TEST_F(VariableServicesTest, SameNameUnderTwoGuidsIsTwoVariables) {
  ASSERT_EQ(SetVariable(u"Shared", kNvBs, {1}, kVendorGuid), EFI_SUCCESS);
  ASSERT_EQ(SetVariable(u"Shared", kBs, {2}, kOtherGuid), EFI_SUCCESS);
  EXPECT_EQ(ReadBack(u"Shared", kVendorGuid), Bytes{1});
  EXPECT_EQ(ReadBack(u"Shared", kOtherGuid), Bytes{2});
  ASSERT_EQ(SetVariable(u"Shared", kBs, {}, kOtherGuid), EFI_SUCCESS);
  EXPECT_TRUE(mStore.Contains(u"Shared", kVendorGuid));
  EXPECT_FALSE(mStore.Contains(u"Shared", kOtherGuid));
}

TEST_F(VariableServicesTest, CountsEveryCallAndOnlyRealChanges) {
  ASSERT_EQ(SetVariable(u"Counted", kNvBs, {1}), EFI_SUCCESS);
  ASSERT_EQ(SetVariable(u"Counted", kNvBs, {1}), EFI_SUCCESS);  // same data: not a change
  ASSERT_EQ(SetVariable(u"Counted", kBs, {2}), EFI_INVALID_PARAMETER);
  ReadBack(u"Counted");
  ReadBack(u"Missing");
  ASSERT_EQ(mStore.Set(u"Setup", kVendorGuid, kNvBs, Bytes{1}), EFI_SUCCESS);  // test API: not counted
  EXPECT_EQ(mStore.Writes(), 3u);
  EXPECT_EQ(mStore.Writes(u"Counted"), 3u);
  EXPECT_EQ(mStore.Writes(u"Setup"), 0u);
  EXPECT_EQ(mStore.Changes(), 1u);
  EXPECT_EQ(mStore.Reads(), 2u);
  EXPECT_EQ(mStore.Reads(u"Counted"), 1u);
  EXPECT_EQ(mStore.Reads(u"Missing"), 1u);
  mStore.ResetCounters();
  EXPECT_EQ(mStore.Writes() + mStore.Reads() + mStore.Changes() + mStore.Writes(u"Counted"), 0u);
}

TEST_F(VariableServicesTest, ThunksReachTheStoreBoundLast) {
  VariableStore Second;
  EFI_RUNTIME_SERVICES SecondServices{};
  Second.Bind(SecondServices);
  ASSERT_EQ(SetVariable(u"WhereAmI", kBs, {2}), EFI_SUCCESS);  // through the first table
  EXPECT_TRUE(Second.Contains(u"WhereAmI", kVendorGuid));
  EXPECT_FALSE(mStore.Contains(u"WhereAmI", kVendorGuid));
  mStore.MakeActive();
  ASSERT_EQ(SetVariable(u"Back", kBs, {1}), EFI_SUCCESS);
  EXPECT_TRUE(mStore.Contains(u"Back", kVendorGuid));
  EXPECT_EQ(VariableStore::Active(), &mStore);
}

TEST(VariableStoreLifetime, ServicesFailCleanlyOnceTheStoreIsGone) {
  EFI_RUNTIME_SERVICES Services{};
  {
    VariableStore Store;
    Store.Bind(Services);
  }
  EXPECT_EQ(VariableStore::Active(), nullptr);
  EFI_GUID Guid = kVendorGuid;
  UINT8 Byte = 0;
  UINTN Size = 1;
  EXPECT_EQ(Services.SetVariable(const_cast<CHAR16 *>(u"X"), &Guid, kBs, 1, &Byte), EFI_DEVICE_ERROR);
  EXPECT_EQ(Services.GetVariable(const_cast<CHAR16 *>(u"X"), &Guid, nullptr, &Size, &Byte), EFI_DEVICE_ERROR);
}

}  // namespace
}  // namespace host::test
