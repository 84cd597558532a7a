// The variable file: what one boot saves, the next boot loads; a damaged file is refused whole.
#include "VariableServicesFixture.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace host::test {
namespace {

class VariableFileTest : public VariableServicesTest {
 protected:
  VariableFileTest() {
    mPath = std::filesystem::temp_directory_path() /
            ("hostrt-vars-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin");
  }
  ~VariableFileTest() override { std::filesystem::remove(mPath); }

  void Populate() {
    ASSERT_EQ(SetVariable(u"BootSetting", kNvBsRt, {1, 2, 3}), EFI_SUCCESS);
    ASSERT_EQ(SetVariable(u"Scratch", kBs, {9}), EFI_SUCCESS);  // volatile: gone after the boot
    ASSERT_EQ(SetVariable(u"Ünïcode✓", kNvBs, Bytes(300, 0x5A), kOtherGuid), EFI_SUCCESS);
  }

  std::filesystem::path mPath;
};

TEST_F(VariableFileTest, NextBootSeesTheNonVolatileVariablesInOrder) {
  Populate();
  ASSERT_EQ(mStore.Save(mPath), EFI_SUCCESS);

  VariableStore NextBoot;
  EFI_RUNTIME_SERVICES NextServices{};
  NextBoot.Bind(NextServices);
  ASSERT_EQ(NextBoot.Load(mPath), EFI_SUCCESS);
  ASSERT_EQ(NextBoot.List().size(), 2u) << NextBoot.Dump();
  EXPECT_EQ(NextBoot.List()[0].Name, u"BootSetting");
  EXPECT_EQ(NextBoot.List()[1].Name, u"Ünïcode✓");
  EXPECT_FALSE(NextBoot.Contains(u"Scratch", kVendorGuid));

  CHAR16 Name[] = u"BootSetting";
  EFI_GUID Guid = kVendorGuid;
  UINT32 Attributes = 0;
  UINT8 Data[8] = {};
  UINTN Size = sizeof(Data);
  ASSERT_EQ(NextServices.GetVariable(Name, &Guid, &Attributes, &Size, Data), EFI_SUCCESS);
  EXPECT_EQ(Attributes, kNvBsRt);
  EXPECT_EQ(Bytes(Data, Data + Size), (Bytes{1, 2, 3}));
  auto Big = NextBoot.Get(u"Ünïcode✓", kOtherGuid);
  ASSERT_TRUE(Big.has_value());
  EXPECT_EQ(Big->Attributes, kNvBs);
  EXPECT_EQ(Big->Data, Bytes(300, 0x5A));
}

TEST_F(VariableFileTest, LoadReplacesEverythingIncludingVolatileVariables) {
  Populate();
  ASSERT_EQ(mStore.Save(mPath), EFI_SUCCESS);
  ASSERT_EQ(SetVariable(u"Later", kNvBs, {4}), EFI_SUCCESS);
  ASSERT_EQ(mStore.Load(mPath), EFI_SUCCESS);
  EXPECT_FALSE(mStore.Contains(u"Later", kVendorGuid));
  EXPECT_FALSE(mStore.Contains(u"Scratch", kVendorGuid));
  EXPECT_TRUE(mStore.Contains(u"BootSetting", kVendorGuid));
}

TEST_F(VariableFileTest, MissingFileIsNotFoundAndChangesNothing) {
  Populate();
  EXPECT_EQ(mStore.Load(mPath), EFI_NOT_FOUND);
  EXPECT_EQ(mStore.List().size(), 3u);
}

// Every proper prefix of a good file is a damaged file; so is any file with bytes after the last variable.
TEST_F(VariableFileTest, EveryTruncationAndTrailingGarbageIsRefused) {
  Populate();
  const Bytes Good = mStore.Serialize();
  VariableStore Other;
  ASSERT_EQ(Other.Set(u"Keep", kVendorGuid, kNvBs, Bytes{7}), EFI_SUCCESS);
  for (size_t Length = 0; Length < Good.size(); Length++) {
    ASSERT_EQ(Other.Deserialize(std::span(Good).first(Length)), EFI_VOLUME_CORRUPTED) << "length " << Length;
  }
  Bytes Longer = Good;
  Longer.push_back(0);
  EXPECT_EQ(Other.Deserialize(Longer), EFI_VOLUME_CORRUPTED);
  ASSERT_EQ(Other.List().size(), 1u);
  EXPECT_EQ(Other.List()[0].Name, u"Keep");
  EXPECT_EQ(Other.Deserialize(Good), EFI_SUCCESS);
  EXPECT_EQ(Other.List().size(), 2u);
}

// Files whose lengths are right but whose contents SetVariable could never have produced.
TEST_F(VariableFileTest, ImpossibleContentsAreRefused) {
  ASSERT_EQ(SetVariable(u"A", kNvBs, {1}), EFI_SUCCESS);
  const Bytes Good = mStore.Serialize();
  constexpr size_t kAttributes = 16 + 16, kNameLength = kAttributes + 4, kName = kNameLength + 8;
  auto Damaged = [&](size_t Offset, uint8_t Value) {
    Bytes Copy = Good;
    Copy.at(Offset) = Value;
    return Copy;
  };
  VariableStore Other;
  EXPECT_EQ(Other.Deserialize(Damaged(0, 'X')), EFI_VOLUME_CORRUPTED);                         // magic
  EXPECT_EQ(Other.Deserialize(Damaged(8, 2)), EFI_VOLUME_CORRUPTED);                           // version
  EXPECT_EQ(Other.Deserialize(Damaged(kAttributes, kBs)), EFI_VOLUME_CORRUPTED);               // volatile
  EXPECT_EQ(Other.Deserialize(Damaged(kAttributes, 0x41)), EFI_VOLUME_CORRUPTED);              // append bit
  EXPECT_EQ(Other.Deserialize(Damaged(kName, 0)), EFI_VOLUME_CORRUPTED);                       // NUL in name
  Bytes Twice = Good;
  Twice[12] = 2;  // count
  Twice.insert(Twice.end(), Good.begin() + 16, Good.end());
  EXPECT_EQ(Other.Deserialize(Twice), EFI_VOLUME_CORRUPTED);  // the same variable twice
  Bytes Huge = Good;
  Huge[12] = 0xFF, Huge[13] = 0xFF, Huge[14] = 0xFF, Huge[15] = 0xFF;
  EXPECT_EQ(Other.Deserialize(Huge), EFI_VOLUME_CORRUPTED);  // count beyond the bytes present
  EXPECT_TRUE(Other.List().empty());
}

}  // namespace
}  // namespace host::test
