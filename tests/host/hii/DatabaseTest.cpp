// The HII database through EFI_HII_DATABASE_PROTOCOL: registration per driver handle, listing, export in EDK II's
// package order with the driver's device path, and a form update the way HiiUpdateForm makes it.
#include "HiiBoard.h"

#include <host/hii/IfrFormSet.h>

#include <cstring>

namespace host::test {
namespace {

struct Package {
  uint8_t Type;
  std::vector<uint8_t> Bytes;  // header included
};

// The packages of an exported list, in order, up to the end package.
std::vector<Package> Packages(const std::vector<uint8_t> &List) {
  std::vector<Package> Out;
  size_t Pos = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  while (Pos + 4 <= List.size()) {
    const uint32_t Length = List[Pos] | List[Pos + 1] << 8 | List[Pos + 2] << 16;
    Out.push_back({List[Pos + 3], std::vector<uint8_t>(List.begin() + Pos, List.begin() + Pos + Length)});
    if (List[Pos + 3] == EFI_HII_PACKAGE_END || Length < 4) break;
    Pos += Length;
  }
  return Out;
}

class DatabaseTest : public HiiBoard {
 protected:
  std::vector<uint8_t> Export(EFI_HII_HANDLE Handle) {
    UINTN Size = 0;
    EXPECT_EQ(Db->ExportPackageLists(Db, Handle, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    std::vector<uint8_t> Bytes(Size);
    EXPECT_EQ(Db->ExportPackageLists(Db, Handle, &Size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(Bytes.data())),
              EFI_SUCCESS);
    EXPECT_EQ(Size, Bytes.size());
    return Bytes;
  }

  EFI_HII_DATABASE_PROTOCOL *Db = Locate<EFI_HII_DATABASE_PROTOCOL>();
};

TEST_F(DatabaseTest, ExportsFormsThenStringsThenTheDriversDevicePath) {
  std::vector<uint8_t> List = Export(Driver.HiiHandle);
  EFI_HII_PACKAGE_LIST_HEADER Header;
  std::memcpy(&Header, List.data(), sizeof(Header));
  EXPECT_TRUE(Header.PackageListGuid == gTestPageGuid);
  EXPECT_EQ(Header.PackageLength, List.size());

  auto Parts = Packages(List);
  ASSERT_EQ(Parts.size(), 4u);
  EXPECT_EQ(Parts[0].Type, EFI_HII_PACKAGE_FORMS);
  EXPECT_EQ(Parts[1].Type, EFI_HII_PACKAGE_STRINGS);
  EXPECT_EQ(Parts[2].Type, EFI_HII_PACKAGE_DEVICE_PATH);
  EXPECT_EQ(Parts[3].Type, EFI_HII_PACKAGE_END);
  // The form package comes back byte for byte; the device path is the one installed on the driver's handle.
  UINT32 FormSize;
  std::memcpy(&FormSize, TestPageBin, 4);
  EXPECT_EQ(Parts[0].Bytes, std::vector<uint8_t>(TestPageBin + 4, TestPageBin + FormSize));
  EXPECT_EQ(std::vector<uint8_t>(Parts[2].Bytes.begin() + 4, Parts[2].Bytes.end()), Driver.DevicePath);

  EFI_HANDLE Owner = nullptr;
  EXPECT_EQ(Db->GetPackageListHandle(Db, Driver.HiiHandle, &Owner), EFI_SUCCESS);
  EXPECT_EQ(Owner, Driver.Handle);
}

TEST_F(DatabaseTest, ListsByTypeAndRefusesTheSameListTwiceOnOneHandle) {
  EFI_HII_HANDLE Handles[4];
  UINTN Size = sizeof(Handles);
  ASSERT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_FORMS, nullptr, &Size, Handles), EFI_SUCCESS);
  ASSERT_EQ(Size, sizeof(EFI_HII_HANDLE));
  EXPECT_EQ(Handles[0], Driver.HiiHandle);
  Size = sizeof(Handles);
  EXPECT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_FONTS, nullptr, &Size, Handles), EFI_NOT_FOUND);

  std::vector<uint8_t> List = PackageList(gTestPageGuid, {TestPageBin, TestPageStrings});
  auto *Header = reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.data());
  EFI_HII_HANDLE Second = nullptr;
  EXPECT_EQ(Db->NewPackageList(Db, Header, Driver.Handle, &Second), EFI_INVALID_PARAMETER);
  // A second page handle (a driver that installs its page twice) gets a list of its own.
  EFI_HANDLE OtherHandle = Board.InstallProtocol(gEfiDevicePathProtocolGuid, Driver.DevicePath.data());
  ASSERT_EQ(Db->NewPackageList(Db, Header, OtherHandle, &Second), EFI_SUCCESS);
  EXPECT_NE(Second, Driver.HiiHandle);
  Size = 0;
  EXPECT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 2 * sizeof(EFI_HII_HANDLE));
  EXPECT_EQ(Db->RemovePackageList(Db, Second), EFI_SUCCESS);
  EXPECT_EQ(Db->RemovePackageList(Db, Second), EFI_NOT_FOUND);
}

TEST_F(DatabaseTest, FormUpdateInsertsOpcodesAfterTheLabelAndTheBrowserShowsThem) {
  // What HiiUpdateForm does: export, insert opcodes right after the start label, update with the form package.
  auto *Strings = Locate<EFI_HII_STRING_PROTOCOL>();
  EFI_STRING_ID Inserted = 0;
  ASSERT_EQ(Strings->NewString(Strings, Driver.HiiHandle, &Inserted, "en-US", nullptr,
                               const_cast<CHAR16 *>(u"Inserted line"), nullptr),
            EFI_SUCCESS);
  std::vector<uint8_t> Form = Packages(Export(Driver.HiiHandle))[0].Bytes;
  size_t Pos = 4;
  size_t After = 0;
  while (Pos + 2 <= Form.size()) {
    const size_t Length = Form[Pos + 1] & 0x7F;
    auto Label = hii::LabelNumber(std::span<const uint8_t>(Form).subspan(Pos, Length));
    Pos += Length;
    if (Label == TEST_LABEL_START) {
      After = Pos;
      break;
    }
  }
  ASSERT_NE(After, 0u) << "label not found";
  const uint8_t Subtitle[] = {EFI_IFR_SUBTITLE_OP, 7, static_cast<uint8_t>(Inserted), static_cast<uint8_t>(Inserted >> 8),
                              0, 0, 0};
  Form.insert(Form.begin() + After, std::begin(Subtitle), std::end(Subtitle));
  const uint32_t FormHeader = static_cast<uint32_t>(Form.size()) | uint32_t{EFI_HII_PACKAGE_FORMS} << 24;
  std::memcpy(Form.data(), &FormHeader, 4);
  std::vector<uint8_t> Update(sizeof(EFI_HII_PACKAGE_LIST_HEADER));
  Update.insert(Update.end(), Form.begin(), Form.end());
  Update.insert(Update.end(), {4, 0, 0, EFI_HII_PACKAGE_END});
  EFI_HII_PACKAGE_LIST_HEADER Header{gTestPageGuid, static_cast<UINT32>(Update.size())};
  std::memcpy(Update.data(), &Header, sizeof(Header));
  ASSERT_EQ(Db->UpdatePackageList(Db, Driver.HiiHandle, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(Update.data())),
            EFI_SUCCESS);

  auto Parts = Packages(Export(Driver.HiiHandle));
  ASSERT_EQ(Parts.size(), 4u) << "the update replaces the form package and keeps strings and device path";
  EXPECT_EQ(Parts[0].Bytes, Form);
  ASSERT_EQ(Browser().Open(gTestPageGuid), EFI_SUCCESS);
  auto Shown = Browser().VisibleStatements();
  auto Line = std::find_if(Shown.begin(), Shown.end(), [](const auto &S) { return S.Prompt == u"Inserted line"; });
  ASSERT_NE(Line, Shown.end());
  ASSERT_NE(Line + 1, Shown.end());
  EXPECT_EQ(Narrow((Line - 1)->Prompt), "Extra");
  EXPECT_EQ(Narrow((Line + 1)->Prompt), "Refresh");
}

TEST_F(DatabaseTest, MalformedPackageListsAreRefused) {
  std::vector<uint8_t> List = PackageList(gTestPageGuid, {TestPageBin});
  List.resize(List.size() - 4);  // no end package
  EFI_HII_PACKAGE_LIST_HEADER Header{gTestPageGuid, static_cast<UINT32>(List.size())};
  std::memcpy(List.data(), &Header, sizeof(Header));
  EFI_HANDLE Other = Board.InstallProtocol(gEfiDevicePathProtocolGuid, Driver.DevicePath.data());
  EFI_HII_HANDLE Handle = nullptr;
  EXPECT_EQ(Db->NewPackageList(Db, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.data()), Other, &Handle),
            EFI_INVALID_PARAMETER);
  List[sizeof(EFI_HII_PACKAGE_LIST_HEADER)] = 0xFF;  // a first package longer than the list
  List[sizeof(EFI_HII_PACKAGE_LIST_HEADER) + 1] = 0xFF;
  EXPECT_EQ(Db->NewPackageList(Db, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(List.data()), Other, &Handle),
            EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace host::test
