// The runtime side as the Platform wires it: reached only through the system table a driver receives.
#include <host/Platform.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace host::test {
namespace {

constexpr EFI_GUID kVendorGuid = {0x6e0f3b52, 0x9d41, 0x47a8, {0xb3, 0x1e, 0x84, 0x2c, 0x5f, 0x07, 0xa9, 0xd6}};
constexpr UINT32 kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

TEST(PlatformWiring, WaitForKeyEndsWhenAScriptedKeyArrives) {
  Platform Board;
  EFI_SYSTEM_TABLE *St = Board.SystemTable();
  Board.Console().PushKeys("{F10}");
  EFI_EVENT Events[] = {St->ConIn->WaitForKey};
  UINTN Index = 99;
  ASSERT_EQ(St->BootServices->WaitForEvent(1, Events, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 0u);
  EFI_INPUT_KEY Key{};
  ASSERT_EQ(St->ConIn->ReadKeyStroke(St->ConIn, &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.ScanCode, SCAN_F10);
  EXPECT_EQ(St->BootServices->CheckEvent(St->ConIn->WaitForKey), EFI_NOT_READY);
}

TEST(PlatformWiring, ConInExIsLocatableAndSharesTheKeyboard) {
  Platform Board;
  auto *InEx = static_cast<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *>(
      Board.LocateProtocol(gEfiSimpleTextInputExProtocolGuid));
  ASSERT_NE(InEx, nullptr);
  Board.Console().PushKeys("{Ctrl+s}");
  ASSERT_EQ(Board.BootServices()->CheckEvent(InEx->WaitForKeyEx), EFI_SUCCESS);
  EFI_KEY_DATA Key{};
  ASSERT_EQ(InEx->ReadKeyStrokeEx(InEx, &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.Key.UnicodeChar, u's');
  EXPECT_EQ(Key.KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED);
}

TEST(PlatformWiring, ConOutDrawsOnTheConsoleGrid) {
  Platform Board;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = Board.SystemTable()->ConOut;
  ASSERT_EQ(Out->SetCursorPosition(Out, 10, 3), EFI_SUCCESS);
  CHAR16 Text[] = u"Setup";
  ASSERT_EQ(Out->OutputString(Out, Text), EFI_SUCCESS);
  EXPECT_EQ(Board.Console().Row(3), "          Setup");
}

TEST(PlatformWiring, BusIsReachedThroughItsProtocol) {
  Platform Board;
  Board.Bus().MapRegister(HostIoSpacePort, 0x1830, 4, 0xCAFE0001);
  auto *Bus = static_cast<HOST_IO_BUS_PROTOCOL *>(Board.LocateProtocol(gHostIoBusProtocolGuid));
  ASSERT_NE(Bus, nullptr);
  EXPECT_EQ(Bus->Read(Bus, HostIoSpacePort, 0x1830, 4), 0xCAFE0001u);
}

// One scenario over two boots: what the first boot writes non-volatile, the second reads back.
TEST(PlatformWiring, NonVolatileVariablesSurviveIntoTheNextBoot) {
  const std::filesystem::path File =
      std::filesystem::temp_directory_path() / ("hostrt-two-boots-" + std::to_string(::getpid()) + ".bin");
  EFI_GUID Guid = kVendorGuid;
  CHAR16 Kept[] = u"Kept", Lost[] = u"Lost";
  UINT8 Value = 0x42;
  {
    Platform FirstBoot;
    EFI_RUNTIME_SERVICES *Rt = FirstBoot.SystemTable()->RuntimeServices;
    ASSERT_EQ(Rt->SetVariable(Kept, &Guid, kNvBs, 1, &Value), EFI_SUCCESS);
    ASSERT_EQ(Rt->SetVariable(Lost, &Guid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 1, &Value), EFI_SUCCESS);
    ASSERT_EQ(FirstBoot.Variables().Save(File), EFI_SUCCESS);
  }
  Platform SecondBoot;
  ASSERT_EQ(SecondBoot.Variables().Load(File), EFI_SUCCESS);
  std::filesystem::remove(File);
  EFI_RUNTIME_SERVICES *Rt = SecondBoot.SystemTable()->RuntimeServices;
  UINT8 Read = 0;
  UINTN Size = 1;
  EXPECT_EQ(Rt->GetVariable(Kept, &Guid, nullptr, &Size, &Read), EFI_SUCCESS);
  EXPECT_EQ(Read, Value);
  EXPECT_EQ(Rt->GetVariable(Lost, &Guid, nullptr, &Size, &Read), EFI_NOT_FOUND);
  EXPECT_EQ(SecondBoot.Variables().Reads(), 2u);
}

}  // namespace
}  // namespace host::test
