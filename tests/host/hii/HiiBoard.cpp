// The test driver and board of HiiBoard.h.
#include "HiiBoard.h"

#include <cstring>

namespace host::test {
namespace {

TestDriver &DriverOf(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This) {
  return *reinterpret_cast<TestDriver *>(const_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(This));
}

size_t Length(const CHAR16 *Text) {
  size_t N = 0;
  while (Text[N] != 0) N++;
  return N;
}

EFI_STATUS EFIAPI DriverExtractConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const EFI_STRING Request,
                                      EFI_STRING *Progress, EFI_STRING *Results) {
  TestDriver &Driver = DriverOf(This);
  std::u16string Text(Request, Length(Request));
  Driver.Requests.push_back(Text);
  if (Text.find(u"OFFSET") == std::u16string::npos) return EFI_INVALID_PARAMETER;
  return Driver.Routing->BlockToConfig(Driver.Routing, Request, Driver.Settings.data(), Driver.Settings.size(),
                                       Results, Progress);
}

EFI_STATUS EFIAPI DriverRouteConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const EFI_STRING Configuration,
                                    EFI_STRING *Progress) {
  TestDriver &Driver = DriverOf(This);
  Driver.Routed.emplace_back(Configuration, Length(Configuration));
  UINTN Size = Driver.Settings.size();
  return Driver.Routing->ConfigToBlock(Driver.Routing, Configuration, Driver.Settings.data(), &Size, Progress);
}

EFI_STATUS EFIAPI DriverCallback(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, EFI_BROWSER_ACTION Action,
                                 EFI_QUESTION_ID QuestionId, UINT8, EFI_IFR_TYPE_VALUE *Value,
                                 EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  TestDriver &Driver = DriverOf(This);
  uint64_t Bits = 0;
  if (Value != nullptr) std::memcpy(&Bits, Value, sizeof(Bits));
  Driver.Calls.push_back({Action, QuestionId, Bits});
  if (Driver.OnCallback) return Driver.OnCallback(Action, QuestionId, Value, ActionRequest);
  return EFI_UNSUPPORTED;
}

}  // namespace

std::vector<uint8_t> PackageList(const EFI_GUID &Guid, std::initializer_list<const UINT8 *> Packages) {
  std::vector<uint8_t> List(sizeof(EFI_HII_PACKAGE_LIST_HEADER));
  for (const UINT8 *Package : Packages) {
    UINT32 Size;
    std::memcpy(&Size, Package, sizeof(Size));
    List.insert(List.end(), Package + 4, Package + Size);
  }
  const UINT32 End = sizeof(EFI_HII_PACKAGE_HEADER) | UINT32{EFI_HII_PACKAGE_END} << 24;
  List.resize(List.size() + 4);
  std::memcpy(List.data() + List.size() - 4, &End, 4);
  EFI_HII_PACKAGE_LIST_HEADER Header{Guid, static_cast<UINT32>(List.size())};
  std::memcpy(List.data(), &Header, sizeof(Header));
  return List;
}

std::string Narrow(std::u16string_view Text) { return std::string(Text.begin(), Text.end()); }

void TestDriver::Install(Platform &Board) {
  Bs = Board.BootServices();
  Routing = static_cast<EFI_HII_CONFIG_ROUTING_PROTOCOL *>(Board.LocateProtocol(gEfiHiiConfigRoutingProtocolGuid));
  Access = {DriverExtractConfig, DriverRouteConfig, DriverCallback};
  // A media vendor node carrying the page's GUID, then the end node: the path a page handle carries.
  DevicePath = {0x04, 0x03, 20, 0};
  const auto *GuidBytes = reinterpret_cast<const uint8_t *>(&gTestPageGuid);
  DevicePath.insert(DevicePath.end(), GuidBytes, GuidBytes + sizeof(EFI_GUID));
  DevicePath.insert(DevicePath.end(), {0x7F, 0xFF, 0x04, 0x00});
  Handle = Board.InstallProtocol(gEfiDevicePathProtocolGuid, DevicePath.data());
  Board.InstallProtocol(gEfiHiiConfigAccessProtocolGuid, &Access, Handle);
  auto *Database = static_cast<EFI_HII_DATABASE_PROTOCOL *>(Board.LocateProtocol(gEfiHiiDatabaseProtocolGuid));
  std::vector<uint8_t> List = PackageList(gTestPageGuid, {TestPageBin, TestPageStrings});
  EFI_STATUS Status = Database->NewPackageList(
      Database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.data()), Handle, &HiiHandle);
  ASSERT_EQ(Status, EFI_SUCCESS);
}

void HiiBoard::SetUp() {
  Driver.Install(Board);
  // Mode On, Level 3, 08:15:00, Extra B, Slot First: a stored state that differs from every default.
  const TEST_PAGE_CONFIG Stored = {1, 3, 8, 15, 0, 3, 0x100};
  std::memcpy(Driver.Settings.data(), &Stored, sizeof(Stored));
  SetFlags(1, 0);
}

void HiiBoard::SetFlags(uint8_t Present, uint8_t Locked) {
  const uint8_t Flags[] = {Present, Locked};
  ASSERT_EQ(Board.Variables().Set(u"TestFlags", gTestFlagsGuid, 0x3, Flags), EFI_SUCCESS);
}

std::u16string HiiBoard::PageHeader() const {
  return hii::ConfigHeader(gTestPageGuid, u"TestPage", Driver.DevicePath);
}

}  // namespace host::test
