// HobLib: the constructor finds the HOB list in the configuration table; the walkers find hand-off and GUID
// HOBs and stop on a damaged list.
#include <Library/BaseMemoryLib.h>
#include <Library/HobLib.h>

#include <cstring>
#include <vector>

#include "FakeBootServices.h"

namespace {

const EFI_GUID kDataGuid = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
const EFI_GUID kOtherGuid = {0x99999999, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

// A HOB list built byte by byte: hand-off table, then whatever a test appends, then the end HOB.
class HobListBuilder {
 public:
  explicit HobListBuilder(EFI_BOOT_MODE BootMode) {
    EFI_HOB_HANDOFF_INFO_TABLE HandOff{};
    HandOff.Header = {EFI_HOB_TYPE_HANDOFF, sizeof(HandOff), 0};
    HandOff.Version = EFI_HOB_HANDOFF_TABLE_VERSION;
    HandOff.BootMode = BootMode;
    Append(&HandOff, sizeof(HandOff));
  }

  void AddGuidHob(const EFI_GUID &Name, UINT64 Payload) {
    EFI_HOB_GUID_TYPE Hob{};
    Hob.Header = {EFI_HOB_TYPE_GUID_EXTENSION, sizeof(Hob) + sizeof(Payload), 0};
    Hob.Name = Name;
    Append(&Hob, sizeof(Hob));
    Append(&Payload, sizeof(Payload));
  }

  void AddRaw(UINT16 Type, UINT16 Length) {
    EFI_HOB_GENERIC_HEADER Header = {Type, Length, 0};
    Append(&Header, sizeof(Header));
    mBytes.resize(mBytes.size() + (Length > sizeof(Header) ? Length - sizeof(Header) : 0));
  }

  VOID *Finish() {
    AddRaw(EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(EFI_HOB_GENERIC_HEADER));
    return mBytes.data();
  }

 private:
  void Append(const void *Data, size_t Size) {
    const auto *Bytes = static_cast<const UINT8 *>(Data);
    mBytes.insert(mBytes.end(), Bytes, Bytes + Size);
  }
  std::vector<UINT8> mBytes;
};

class HobLib : public BootServicesTest {
 protected:
  void Publish(VOID *HobList) {
    Fake.ConfigurationTables.push_back({kOtherGuid, reinterpret_cast<VOID *>(0x1)});
    Fake.ConfigurationTables.push_back({gEfiHobListGuid, HobList});
    Fake.PublishConfigurationTables();
    ASSERT_EQ(HobLibConstructor(nullptr, Fake.SystemTable()), EFI_SUCCESS);
  }
};

TEST_F(HobLib, ConstructorFindsTheListAndBootModeIsReadFromTheHandOffTable) {
  HobListBuilder Builder(BOOT_WITH_DEFAULT_SETTINGS);
  VOID *List = Builder.Finish();
  Publish(List);
  EXPECT_EQ(GetHobList(), List);
  EXPECT_EQ(GetBootModeHob(), (EFI_BOOT_MODE)BOOT_WITH_DEFAULT_SETTINGS);
  EXPECT_EQ(GetFirstHob(EFI_HOB_TYPE_HANDOFF), List);
}

TEST_F(HobLib, WithoutTheTableTheListIsNullAndBootModeIsFullConfiguration) {
  Fake.PublishConfigurationTables();
  EXPECT_EQ(HobLibConstructor(nullptr, Fake.SystemTable()), EFI_SUCCESS);
  EXPECT_EQ(GetHobList(), nullptr);
  EXPECT_EQ(GetBootModeHob(), (EFI_BOOT_MODE)BOOT_WITH_FULL_CONFIGURATION);
  EXPECT_EQ(GetFirstHob(EFI_HOB_TYPE_HANDOFF), nullptr);
  EXPECT_EQ(GetFirstGuidHob(&kDataGuid), nullptr);
}

TEST_F(HobLib, FindsGuidHobsInOrder) {
  HobListBuilder Builder(BOOT_WITH_FULL_CONFIGURATION);
  Builder.AddRaw(EFI_HOB_TYPE_MEMORY_ALLOCATION, 48);
  Builder.AddGuidHob(kOtherGuid, 1);
  Builder.AddGuidHob(kDataGuid, 2);
  Builder.AddGuidHob(kDataGuid, 3);
  Publish(Builder.Finish());

  auto *First = static_cast<EFI_HOB_GUID_TYPE *>(GetFirstGuidHob(&kDataGuid));
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(GET_GUID_HOB_DATA_SIZE(First), sizeof(UINT64));
  UINT64 Payload;
  std::memcpy(&Payload, GET_GUID_HOB_DATA(First), sizeof(Payload));
  EXPECT_EQ(Payload, 2u);

  auto *Second = static_cast<EFI_HOB_GUID_TYPE *>(GetNextGuidHob(&kDataGuid, GET_NEXT_HOB(First)));
  ASSERT_NE(Second, nullptr);
  std::memcpy(&Payload, GET_GUID_HOB_DATA(Second), sizeof(Payload));
  EXPECT_EQ(Payload, 3u);
  EXPECT_EQ(GetNextGuidHob(&kDataGuid, GET_NEXT_HOB(Second)), nullptr);
  EXPECT_NE(GetFirstHob(EFI_HOB_TYPE_MEMORY_ALLOCATION), nullptr);
  EXPECT_EQ(GetFirstHob(EFI_HOB_TYPE_CPU), nullptr);
}

TEST_F(HobLib, AZeroLengthHobEndsTheWalk) {
  HobListBuilder Builder(BOOT_WITH_FULL_CONFIGURATION);
  Builder.AddRaw(EFI_HOB_TYPE_MEMORY_POOL, 0);  // would never advance
  Builder.AddGuidHob(kDataGuid, 1);
  Publish(Builder.Finish());
  EXPECT_EQ(GetFirstGuidHob(&kDataGuid), nullptr);
  EXPECT_EQ(GetFirstHob(EFI_HOB_TYPE_MEMORY_POOL), nullptr);
}

TEST_F(HobLib, AListThatDoesNotStartWithTheHandOffTableHasNoBootMode) {
  std::vector<UINT8> Bytes(16);
  const EFI_HOB_GENERIC_HEADER Headers[2] = {{EFI_HOB_TYPE_CPU, 8, 0}, {EFI_HOB_TYPE_END_OF_HOB_LIST, 8, 0}};
  std::memcpy(Bytes.data(), Headers, sizeof(Headers));
  Publish(Bytes.data());
  EXPECT_EQ(GetBootModeHob(), (EFI_BOOT_MODE)BOOT_WITH_FULL_CONFIGURATION);
}

}  // namespace
