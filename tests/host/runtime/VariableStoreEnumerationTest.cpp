// GetNextVariableName through the runtime services table: order, the size handshake, the end and bad input.
#include "VariableServicesFixture.h"

#include <utility>

namespace host::test {
namespace {

using NameAndGuid = std::pair<std::u16string, EFI_GUID>;

class EnumerationTest : public VariableServicesTest {
 protected:
  // Walks the whole store the way a driver does, growing the name buffer on EFI_BUFFER_TOO_SMALL.
  std::vector<NameAndGuid> Enumerate() {
    std::vector<NameAndGuid> Found;
    std::vector<CHAR16> Name(1, 0);
    EFI_GUID Guid{};
    for (;;) {
      UINTN Size = Name.size() * sizeof(CHAR16);
      EFI_STATUS Status = mServices.GetNextVariableName(&Size, Name.data(), &Guid);
      if (Status == EFI_BUFFER_TOO_SMALL) {
        Name.resize(Size / sizeof(CHAR16), 0);
        continue;
      }
      if (Status == EFI_NOT_FOUND) return Found;
      EXPECT_EQ(Status, EFI_SUCCESS);
      if (Status != EFI_SUCCESS || Found.size() > 100) return Found;
      Found.emplace_back(std::u16string(Name.data()), Guid);
    }
  }
};

TEST_F(EnumerationTest, EmptyStoreEndsAtOnce) { EXPECT_TRUE(Enumerate().empty()); }

// OVMF's order (checked with the shim's varprobe): the volatile store first, then the non-volatile one, each in
// the order its variables were last written; a write that changes data moves a variable to the end, an identical
// rewrite does not.
TEST_F(EnumerationTest, VolatileFirstThenNonVolatileEachInWriteOrder) {
  ASSERT_EQ(SetVariable(u"First", kNvBs, {1}), EFI_SUCCESS);
  ASSERT_EQ(SetVariable(u"Second", kBs, {2}), EFI_SUCCESS);
  ASSERT_EQ(SetVariable(u"Third", kNvBs, {3}, kOtherGuid), EFI_SUCCESS);
  ASSERT_EQ(SetVariable(u"Fourth", kBs, {4}), EFI_SUCCESS);
  EXPECT_EQ(Enumerate(), (std::vector<NameAndGuid>{{u"Second", kVendorGuid},
                                                   {u"Fourth", kVendorGuid},
                                                   {u"First", kVendorGuid},
                                                   {u"Third", kOtherGuid}}));
  ASSERT_EQ(SetVariable(u"Second", kBs, {2, 2}), EFI_SUCCESS);  // changed: last of the volatile ones
  ASSERT_EQ(SetVariable(u"First", kNvBs | EFI_VARIABLE_APPEND_WRITE, {1}), EFI_SUCCESS);  // appended: moves too
  ASSERT_EQ(SetVariable(u"Third", kNvBs, {3}, kOtherGuid), EFI_SUCCESS);  // identical: stays
  EXPECT_EQ(Enumerate(), (std::vector<NameAndGuid>{{u"Fourth", kVendorGuid},
                                                   {u"Second", kVendorGuid},
                                                   {u"Third", kOtherGuid},
                                                   {u"First", kVendorGuid}}));
  ASSERT_EQ(SetVariable(u"Third", kNvBs, {}, kOtherGuid), EFI_SUCCESS);
  ASSERT_EQ(SetVariable(u"Third", kNvBs, {3}, kOtherGuid), EFI_SUCCESS);  // recreated: now the newest
  EXPECT_EQ(Enumerate(), (std::vector<NameAndGuid>{{u"Fourth", kVendorGuid},
                                                   {u"Second", kVendorGuid},
                                                   {u"First", kVendorGuid},
                                                   {u"Third", kOtherGuid}}));
}

TEST_F(EnumerationTest, ShortBufferReportsNeededSizeAndKeepsThePlace) {
  ASSERT_EQ(SetVariable(u"LongerName", kBs, {1}), EFI_SUCCESS);
  CHAR16 Name[4] = {0, u'x', u'y', u'z'};
  EFI_GUID Guid{};
  UINTN Size = sizeof(Name);
  EXPECT_EQ(mServices.GetNextVariableName(&Size, Name, &Guid), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, sizeof(u"LongerName"));
  EXPECT_EQ(Name[0], 0);  // still the starting (empty) name, so the caller can retry
  EXPECT_EQ(Name[1], u'x');
}

TEST_F(EnumerationTest, BadInputRefused) {
  ASSERT_EQ(SetVariable(u"Known", kBs, {1}), EFI_SUCCESS);
  EFI_GUID Guid = kVendorGuid, Other = kOtherGuid;
  CHAR16 Name[16] = u"Known";
  UINTN Size = sizeof(Name);
  EXPECT_EQ(mServices.GetNextVariableName(nullptr, Name, &Guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mServices.GetNextVariableName(&Size, nullptr, &Guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mServices.GetNextVariableName(&Size, Name, nullptr), EFI_INVALID_PARAMETER);
  // A name and GUID that are not a variable.
  EXPECT_EQ(mServices.GetNextVariableName(&Size, Name, &Other), EFI_INVALID_PARAMETER);
  CHAR16 Unknown[16] = u"Unknown";
  EXPECT_EQ(mServices.GetNextVariableName(&Size, Unknown, &Guid), EFI_INVALID_PARAMETER);
  // A name with no terminator within the size the caller gives.
  Size = 5 * sizeof(CHAR16);
  EXPECT_EQ(mServices.GetNextVariableName(&Size, Name, &Guid), EFI_INVALID_PARAMETER);
  Size = 0;
  EXPECT_EQ(mServices.GetNextVariableName(&Size, Name, &Guid), EFI_INVALID_PARAMETER);
  // The last variable leads to the end.
  Size = sizeof(Name);
  EXPECT_EQ(mServices.GetNextVariableName(&Size, Name, &Guid), EFI_NOT_FOUND);
}

}  // namespace
}  // namespace host::test
