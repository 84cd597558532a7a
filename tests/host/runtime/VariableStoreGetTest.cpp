// GetVariable through the runtime services table: the size handshake and parameter checks.
#include "VariableServicesFixture.h"

namespace host::test {
namespace {

struct GetCase {
  const char *Label;
  std::u16string Name;
  UINTN BufferSize;
  bool NullData;
  EFI_STATUS Expected;
  UINTN SizeAfter;
  bool AttributesReported;
  bool DataCopied;
};

// Every case reads from a store holding "Stored" (NV+BS+RT, {0xA1, 0xB2, 0xC3}).
class GetVariableCases : public VariableServicesTest, public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetVariableCases, SizeHandshake) {
  ASSERT_EQ(SetVariable(u"Stored", kNvBsRt, {0xA1, 0xB2, 0xC3}), EFI_SUCCESS);
  const GetCase &Case = GetParam();
  std::u16string Name = Case.Name;
  EFI_GUID Guid = kVendorGuid;
  Bytes Buffer(8, 0xEE);
  UINTN Size = Case.BufferSize;
  UINT32 Attributes = 0xDEAD;
  EFI_STATUS Status =
      mServices.GetVariable(Name.data(), &Guid, &Attributes, &Size, Case.NullData ? nullptr : Buffer.data());
  EXPECT_EQ(Status, Case.Expected);
  EXPECT_EQ(Size, Case.SizeAfter);
  EXPECT_EQ(Attributes, Case.AttributesReported ? kNvBsRt : 0xDEADu);
  Bytes Expected = Case.DataCopied ? Bytes{0xA1, 0xB2, 0xC3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE} : Bytes(8, 0xEE);
  EXPECT_EQ(Buffer, Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, GetVariableCases,
    ::testing::Values(GetCase{"ExactBuffer", u"Stored", 3, false, EFI_SUCCESS, 3, true, true},
                      GetCase{"LargerBufferReportsRealSize", u"Stored", 8, false, EFI_SUCCESS, 3, true, true},
                      GetCase{"ZeroSizeAsksForSize", u"Stored", 0, true, EFI_BUFFER_TOO_SMALL, 3, true, false},
                      GetCase{"ShortBufferUntouched", u"Stored", 2, false, EFI_BUFFER_TOO_SMALL, 3, true, false},
                      GetCase{"NullDataWithRoomRefused", u"Stored", 3, true, EFI_INVALID_PARAMETER, 3, false, false},
                      GetCase{"MissingNotFound", u"Missing", 8, false, EFI_NOT_FOUND, 8, false, false},
                      GetCase{"EmptyNameNotFound", u"", 8, false, EFI_NOT_FOUND, 8, false, false},
                      GetCase{"NameIsCaseSensitive", u"stored", 8, false, EFI_NOT_FOUND, 8, false, false}),
    [](const ::testing::TestParamInfo<GetCase> &Info) { return std::string(Info.param.Label); });

TEST_F(VariableServicesTest, GetVariableRefusesMissingPointersAndWrongGuid) {
  ASSERT_EQ(SetVariable(u"Stored", kBs, {1}), EFI_SUCCESS);
  CHAR16 Name[] = u"Stored";
  EFI_GUID Guid = kVendorGuid, Other = kOtherGuid;
  UINT8 Data = 0;
  UINTN Size = 1;
  EXPECT_EQ(mServices.GetVariable(nullptr, &Guid, nullptr, &Size, &Data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mServices.GetVariable(Name, nullptr, nullptr, &Size, &Data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mServices.GetVariable(Name, &Guid, nullptr, nullptr, &Data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mServices.GetVariable(Name, &Other, nullptr, &Size, &Data), EFI_NOT_FOUND);
  EXPECT_EQ(mServices.GetVariable(Name, &Guid, nullptr, &Size, &Data), EFI_SUCCESS);  // attributes optional
  EXPECT_EQ(Data, 1);
}

}  // namespace
}  // namespace host::test
