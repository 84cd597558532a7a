// The tables a driver receives: headers and CRCs, the HOB list with its boot mode, the configuration table,
// the console and IO bus wiring, the runtime services the Platform supplies, and CalculateCrc32.
#include "BoardFixture.h"

#include <host/Crc32.h>
#include <uefi/Protocol/SimpleTextInEx.h>
#include <platform/host/include/HostIoBusProtocol.h>

#include <cstring>
#include <string>
#include <vector>

namespace host::test {
namespace {

using BootTablesTest = BoardTest;

template <typename Table>
bool HeaderCrcHolds(const Table &Original) {
  Table Copy = Original;
  Copy.Hdr.CRC32 = 0;
  return Crc32(&Copy, sizeof(Copy)) == Original.Hdr.CRC32;
}

TEST_F(BootTablesTest, TableHeadersCarrySignaturesAndValidCrcs) {
  EXPECT_EQ(St->Hdr.Signature, EFI_SYSTEM_TABLE_SIGNATURE);
  EXPECT_EQ(Bs->Hdr.Signature, EFI_BOOT_SERVICES_SIGNATURE);
  EXPECT_EQ(Rt->Hdr.Signature, EFI_RUNTIME_SERVICES_SIGNATURE);
  EXPECT_EQ(St->BootServices, Bs);
  EXPECT_EQ(St->RuntimeServices, Rt);
  EXPECT_TRUE(HeaderCrcHolds(*St));
  EXPECT_TRUE(HeaderCrcHolds(*Bs));
  EXPECT_TRUE(HeaderCrcHolds(*Rt));
  UINT32 Table = 0;
  ASSERT_EQ(Bs->InstallConfigurationTable(&gEfiDevicePathProtocolGuid, &Table), EFI_SUCCESS);
  EXPECT_TRUE(HeaderCrcHolds(*St)) << "the system table CRC was not updated with the configuration table";
}

TEST_F(BootTablesTest, CalculateCrc32IsTheIeeeCrc) {
  struct Case {
    std::string Bytes;
    UINT32 Crc;
  } Cases[] = {{"123456789", 0xCBF43926u}, {"a", 0xE8B7BE43u}, {std::string(32, '\0'), 0x190A55ADu}};
  for (const Case &Each : Cases) {
    UINT32 Crc = 0;
    ASSERT_EQ(Bs->CalculateCrc32(const_cast<char *>(Each.Bytes.data()), Each.Bytes.size(), &Crc), EFI_SUCCESS);
    EXPECT_EQ(Crc, Each.Crc) << Each.Bytes;
  }
  UINT32 Crc = 0;
  char Byte = 0;
  EXPECT_EQ(Bs->CalculateCrc32(&Byte, 0, &Crc), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->CalculateCrc32(nullptr, 1, &Crc), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->CalculateCrc32(&Byte, 1, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(BootTablesTest, HobListStartsWithTheHandoffTableAndItsBootMode) {
  Board.SetBootMode(BOOT_WITH_DEFAULT_SETTINGS);
  const UINT8 Payload[] = {1, 2, 3};
  ASSERT_TRUE(Board.Hobs().AddGuidHob(TestGuid(60), Payload));
  VOID *HobList = nullptr;
  for (UINTN Index = 0; Index < St->NumberOfTableEntries; Index++) {
    if (St->ConfigurationTable[Index].VendorGuid == gEfiHobListGuid) HobList = St->ConfigurationTable[Index].VendorTable;
  }
  ASSERT_NE(HobList, nullptr);
  const auto *Handoff = static_cast<const EFI_HOB_HANDOFF_INFO_TABLE *>(HobList);
  EXPECT_EQ(Handoff->Header.HobType, EFI_HOB_TYPE_HANDOFF);
  EXPECT_EQ(Handoff->BootMode, UINT32(BOOT_WITH_DEFAULT_SETTINGS));
  // Walk to the end: the GUID HOB, then the end HOB that the hand-off table points at.
  const auto *Next = reinterpret_cast<const EFI_HOB_GENERIC_HEADER *>(reinterpret_cast<const UINT8 *>(HobList) +
                                                                      Handoff->Header.HobLength);
  ASSERT_EQ(Next->HobType, EFI_HOB_TYPE_GUID_EXTENSION);
  EXPECT_TRUE(reinterpret_cast<const EFI_HOB_GUID_TYPE *>(Next)->Name == TestGuid(60));
  const auto *End = reinterpret_cast<const EFI_HOB_GENERIC_HEADER *>(reinterpret_cast<const UINT8 *>(Next) +
                                                                     Next->HobLength);
  EXPECT_EQ(End->HobType, EFI_HOB_TYPE_END_OF_HOB_LIST);
  EXPECT_EQ(Handoff->EfiEndOfHobList, reinterpret_cast<uintptr_t>(End));
}

TEST_F(BootTablesTest, ConfigurationTableAddsReplacesAndRemoves) {
  EFI_GUID Guid = TestGuid(61);
  UINT32 First = 0, Second = 0;
  UINTN Before = St->NumberOfTableEntries;
  EXPECT_EQ(Bs->InstallConfigurationTable(&Guid, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->InstallConfigurationTable(&Guid, &First), EFI_SUCCESS);
  EXPECT_EQ(Bs->InstallConfigurationTable(&Guid, &Second), EFI_SUCCESS);
  EXPECT_EQ(St->NumberOfTableEntries, Before + 1);
  EXPECT_EQ(Board.ConfigurationTable(Guid), &Second);
  EXPECT_EQ(Bs->InstallConfigurationTable(&Guid, nullptr), EFI_SUCCESS);
  EXPECT_EQ(St->NumberOfTableEntries, Before);
  EXPECT_EQ(Bs->InstallConfigurationTable(nullptr, &First), EFI_INVALID_PARAMETER);
}

TEST_F(BootTablesTest, ConsoleAndBusAreWiredIntoTheTables) {
  ASSERT_EQ(St->ConOut, Board.Console().ConOut());
  ASSERT_EQ(St->ConIn, Board.Console().ConIn());
  St->ConOut->OutputString(St->ConOut, const_cast<CHAR16 *>(u"Hello"));
  EXPECT_EQ(Board.Console().Row(0).substr(0, 5), "Hello");

  VOID *Found = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(St->ConsoleInHandle, &gEfiSimpleTextInputExProtocolGuid, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, Board.Console().ConInEx());
  EXPECT_EQ(Bs->HandleProtocol(St->ConsoleOutHandle, &gEfiSimpleTextOutProtocolGuid, &Found), EFI_SUCCESS);
  EXPECT_EQ(Bs->LocateProtocol(&gHostIoBusProtocolGuid, nullptr, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, Board.Bus().Protocol());
}

TEST_F(BootTablesTest, RuntimeServicesReachTheBoard) {
  const char16_t Name[] = u"HostCoreCheck";
  EFI_GUID Guid = TestGuid(62);
  UINT8 Value = 0x5A;
  ASSERT_EQ(Rt->SetVariable(const_cast<CHAR16 *>(Name), &Guid, 7, 1, &Value), EFI_SUCCESS);
  EXPECT_TRUE(Board.Variables().Contains(Name, Guid));

  EFI_TIME Set{2030, 6, 15, 23, 59, 58, 0, 0, 0x07FF, 0, 0};
  ASSERT_EQ(Rt->SetTime(&Set), EFI_SUCCESS);
  Bs->Stall(3 * 1000 * 1000);  // the clock runs on virtual time: past midnight into the next day
  EFI_TIME Now{};
  ASSERT_EQ(Rt->GetTime(&Now, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Now.Day, 16);
  EXPECT_EQ(Now.Hour, 0);
  EXPECT_EQ(Now.Second, 1);
  EFI_TIME Bad = Set;
  Bad.Month = 13;
  EXPECT_EQ(Rt->SetTime(&Bad), EFI_INVALID_PARAMETER);
}

TEST_F(BootTablesTest, AfterExitBootServicesOnlyRuntimeVariablesAreSeen) {
  EFI_GUID Guid = TestGuid(63);
  UINT8 Value = 1;
  ASSERT_EQ(Rt->SetVariable(const_cast<CHAR16 *>(u"BootOnly"), &Guid, 3, 1, &Value), EFI_SUCCESS);
  ASSERT_EQ(Rt->SetVariable(const_cast<CHAR16 *>(u"Runtime"), &Guid, 7, 1, &Value), EFI_SUCCESS);
  EFI_HANDLE Image = nullptr;
  ASSERT_EQ(Board.LoadImage(ProbeImagePath(), &Image), EFI_SUCCESS);
  UINTN MapSize = 0, MapKey = 0, DescriptorSize = 0;
  UINT32 DescriptorVersion = 0;
  Bs->GetMemoryMap(&MapSize, nullptr, &MapKey, &DescriptorSize, &DescriptorVersion);
  std::vector<UINT8> Map(MapSize + 4 * sizeof(EFI_MEMORY_DESCRIPTOR));
  MapSize = Map.size();
  ASSERT_EQ(Bs->GetMemoryMap(&MapSize, reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(Map.data()), &MapKey,
                             &DescriptorSize, &DescriptorVersion),
            EFI_SUCCESS);
  ASSERT_EQ(Bs->ExitBootServices(Image, MapKey), EFI_SUCCESS);

  UINT8 Read = 0;
  UINTN Size = sizeof(Read);
  EXPECT_EQ(Rt->GetVariable(const_cast<CHAR16 *>(u"BootOnly"), &Guid, nullptr, &Size, &Read), EFI_NOT_FOUND);
  Size = sizeof(Read);
  EXPECT_EQ(Rt->GetVariable(const_cast<CHAR16 *>(u"Runtime"), &Guid, nullptr, &Size, &Read), EFI_SUCCESS);
}

TEST_F(BootTablesTest, ResetSystemCalledThroughTheTableEndsABoot) {
  BootOutcome Outcome = Board.RunBoot([&] {
    const char16_t Reason[] = u"x";
    Rt->ResetSystem(EfiResetPlatformSpecific, EFI_ABORTED, sizeof(Reason), const_cast<char16_t *>(Reason));
  });
  ASSERT_TRUE(Outcome.EndedInReset());
  EXPECT_EQ(Outcome.Reset->Type, EfiResetPlatformSpecific);
  EXPECT_EQ(Outcome.Reset->Status, EFI_ABORTED);
  EXPECT_EQ(Outcome.Reset->Data.size(), 4u);
  EXPECT_THROW(Board.RunBoot([] {}), std::logic_error) << "the ended boot went on";
}

TEST(PlatformActivation, TheNewestPlatformIsActiveUntilAnotherIsNamed) {
  Platform First;
  EXPECT_EQ(Platform::Active(), &First);
  {
    Platform Second;
    EXPECT_EQ(Platform::Active(), &Second);
    First.MakeActive();
    EXPECT_EQ(Platform::Active(), &First);
    VOID *Buffer = nullptr;
    size_t Before = First.Pool().OutstandingCount();
    ASSERT_EQ(Second.BootServices()->AllocatePool(EfiBootServicesData, 8, &Buffer), EFI_SUCCESS);
    EXPECT_EQ(First.Pool().OutstandingCount(), Before + 1) << "the thunks reach the active board";
    First.BootServices()->FreePool(Buffer);
  }
}

}  // namespace
}  // namespace host::test
