// The GUIDs of include/uefi against their registry format (8-4-4-4-12 hex digits, as UEFI and PI documents
// print them). The struct form splits the last 8 bytes into Data4, where a
// byte slip is easy to make and invisible to the compiler; every GUID must also be distinct.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <uefi/Guid/FileInfo.h>
#include <uefi/Guid/FileSystemInfo.h>
#include <uefi/Guid/FirmwareFileSystem2.h>
#include <uefi/Guid/GlobalVariable.h>
#include <uefi/Guid/LegacyDevOrder.h>
#include <uefi/Guid/LzmaDecompress.h>
#include <uefi/Guid/MdeModuleHii.h>
#include <uefi/Pi/PiHob.h>
#include <uefi/Protocol/BlockIo.h>
#include <uefi/Protocol/Decompress.h>
#include <uefi/Protocol/DevicePath.h>
#include <uefi/Protocol/DevicePathToText.h>
#include <uefi/Protocol/DevicePathUtilities.h>
#include <uefi/Protocol/DiskIo.h>
#include <uefi/Protocol/FirmwareVolume2.h>
#include <uefi/Protocol/FormBrowser2.h>
#include <uefi/Protocol/GraphicsOutput.h>
#include <uefi/Protocol/HiiConfigAccess.h>
#include <uefi/Protocol/HiiConfigRouting.h>
#include <uefi/Protocol/HiiDatabase.h>
#include <uefi/Protocol/HiiString.h>
#include <uefi/Protocol/LegacyBios.h>
#include <uefi/Protocol/LoadedImage.h>
#include <uefi/Protocol/PartitionInfo.h>
#include <uefi/Protocol/PiPcd.h>
#include <uefi/Protocol/SimpleFileSystem.h>
#include <uefi/Protocol/SimpleTextIn.h>
#include <uefi/Protocol/SimpleTextInEx.h>
#include <uefi/Protocol/SimpleTextOut.h>
#include <uefi/Protocol/Variable.h>
#include <uefi/Protocol/VariableWrite.h>
#include <uefi/Uefi/UefiGpt.h>

namespace {

struct GuidCase {
  const char *Name;
  const EFI_GUID *Guid;
  const char *Registry;
};

std::string ToRegistryFormat(const EFI_GUID &Guid) {
  char Text[37];
  std::snprintf(Text, sizeof(Text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", Guid.Data1, Guid.Data2,
                Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3], Guid.Data4[4], Guid.Data4[5],
                Guid.Data4[6], Guid.Data4[7]);
  return Text;
}

const std::vector<GuidCase> &AllGuids() {
  static const std::vector<GuidCase> Cases = {
      {"GlobalVariable", &gEfiGlobalVariableGuid, "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"},
      {"FileInfo", &gEfiFileInfoGuid, "09576E92-6D3F-11D2-8E39-00A0C969723B"},
      {"FileSystemInfo", &gEfiFileSystemInfoGuid, "09576E93-6D3F-11D2-8E39-00A0C969723B"},
      {"FileSystemVolumeLabel", &gEfiFileSystemVolumeLabelInfoIdGuid, "DB47D7D3-FE81-11D3-9A35-0090273FC14D"},
      {"FirmwareFileSystem2", &gEfiFirmwareFileSystem2Guid, "8C8CE578-8A3D-4F1C-9935-896185C32DD3"},
      {"FirmwareFileSystem3", &gEfiFirmwareFileSystem3Guid, "5473C07A-3DCB-4DCA-BD6F-1E9689E7349A"},
      {"FirmwareVolumeTopFile", &gEfiFirmwareVolumeTopFileGuid, "1BA0062E-C779-4582-8566-336AE8F78F09"},
      {"LegacyDevOrder", &gEfiLegacyDevOrderVariableGuid, "A56074DB-65FE-45F7-BD21-2D2BDD8E9652"},
      {"LzmaCustomDecompress", &gLzmaCustomDecompressGuid, "EE4E5898-3914-4259-9D6E-DC7BD79403CF"},
      {"HobList", &gEfiHobListGuid, "7739F24C-93D7-11D4-9A3A-0090273FC14D"},
      {"BlockIo", &gEfiBlockIoProtocolGuid, "964E5B21-6459-11D2-8E39-00A0C969723B"},
      {"Decompress", &gEfiDecompressProtocolGuid, "D8117CFE-94A6-11D4-9A3A-0090273FC14D"},
      {"DevicePath", &gEfiDevicePathProtocolGuid, "09576E91-6D3F-11D2-8E39-00A0C969723B"},
      {"DevicePathToText", &gEfiDevicePathToTextProtocolGuid, "8B843E20-8132-4852-90CC-551A4E4A7F1C"},
      {"DevicePathUtilities", &gEfiDevicePathUtilitiesProtocolGuid, "0379BE4E-D706-437D-B037-EDB82FB772A4"},
      {"DiskIo", &gEfiDiskIoProtocolGuid, "CE345171-BA0B-11D2-8E4F-00A0C969723B"},
      {"FirmwareVolume2", &gEfiFirmwareVolume2ProtocolGuid, "220E73B6-6BDB-4413-8405-B974B108619A"},
      {"GraphicsOutput", &gEfiGraphicsOutputProtocolGuid, "9042A9DE-23DC-4A38-96FB-7ADED080516A"},
      {"LegacyBios", &gEfiLegacyBiosProtocolGuid, "DB9A1E3D-45CB-4ABB-853B-E5387FDB2E2D"},
      {"LoadedImage", &gEfiLoadedImageProtocolGuid, "5B1B31A1-9562-11D2-8E3F-00A0C969723B"},
      {"LoadedImageDevicePath", &gEfiLoadedImageDevicePathProtocolGuid, "BC62157E-3E33-4FEC-9920-2D3B36D750DF"},
      {"PartitionInfo", &gEfiPartitionInfoProtocolGuid, "8CF2F62C-BC9B-4821-808D-EC9EC421A1A0"},
      {"Pcd", &gEfiPcdProtocolGuid, "13A3F0F6-264A-3EF0-F2E0-DEC512342F34"},
      {"SimpleFileSystem", &gEfiSimpleFileSystemProtocolGuid, "964E5B22-6459-11D2-8E39-00A0C969723B"},
      {"SimpleTextIn", &gEfiSimpleTextInProtocolGuid, "387477C1-69C7-11D2-8E39-00A0C969723B"},
      {"SimpleTextOut", &gEfiSimpleTextOutProtocolGuid, "387477C2-69C7-11D2-8E39-00A0C969723B"},
      {"SimpleTextInputEx", &gEfiSimpleTextInputExProtocolGuid, "DD9E7534-7762-4698-8C14-F58517A625AA"},
      {"HiiDatabase", &gEfiHiiDatabaseProtocolGuid, "EF9FC172-A1B2-4693-B327-6D32FC416042"},
      {"HiiString", &gEfiHiiStringProtocolGuid, "0FD96974-23AA-4CDC-B9CB-98D17750322A"},
      {"HiiConfigRouting", &gEfiHiiConfigRoutingProtocolGuid, "587E72D7-CC50-4F79-8209-CA291FC1A10F"},
      {"HiiConfigAccess", &gEfiHiiConfigAccessProtocolGuid, "330D4706-F2A0-4E4F-A369-B66FA8D54385"},
      {"FormBrowser2", &gEfiFormBrowser2ProtocolGuid, "B9D4C360-BCFB-4F9B-9298-53C136982258"},
      {"IfrTiano", &gEfiIfrTianoGuid, "0F0B1735-87A0-4193-B266-538C38AF48CE"},
      {"VariableArch", &gEfiVariableArchProtocolGuid, "1E5668E2-8481-11D4-BCF1-0080C73C8881"},
      {"VariableWriteArch", &gEfiVariableWriteArchProtocolGuid, "6441F818-6362-4E44-B570-7DBA31DD2453"},
      {"PartTypeUnused", &gEfiPartTypeUnusedGuid, "00000000-0000-0000-0000-000000000000"},
      {"PartTypeSystem", &gEfiPartTypeSystemPartGuid, "C12A7328-F81F-11D2-BA4B-00A0C93EC93B"},
      {"PartTypeLegacyMbr", &gEfiPartTypeLegacyMbrGuid, "024DEE41-33E7-11D3-9D69-0008C781F39F"},
  };
  return Cases;
}

class UefiGuid : public testing::TestWithParam<GuidCase> {};

TEST_P(UefiGuid, MatchesRegistryFormat) { EXPECT_EQ(ToRegistryFormat(*GetParam().Guid), GetParam().Registry); }

INSTANTIATE_TEST_SUITE_P(Definitions, UefiGuid, testing::ValuesIn(AllGuids()),
                         [](const testing::TestParamInfo<GuidCase> &Info) { return std::string(Info.param.Name); });

TEST(UefiGuids, AreDistinct) {
  std::set<std::string> Seen;
  for (const GuidCase &Case : AllGuids()) {
    EXPECT_TRUE(Seen.insert(ToRegistryFormat(*Case.Guid)).second) << Case.Name << " repeats another GUID";
  }
}

// The protocol GUID trait pairs each interface type with its own GUID variable.
TEST(UefiGuids, ProtocolTraitNamesTheInterfaceGuid) {
  EXPECT_EQ(EfiProtocolGuid<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>::Guid(), &gEfiSimpleFileSystemProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_BLOCK_IO_PROTOCOL>::Guid(), &gEfiBlockIoProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_DISK_IO_PROTOCOL>::Guid(), &gEfiDiskIoProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_PARTITION_INFO_PROTOCOL>::Guid(), &gEfiPartitionInfoProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_LOADED_IMAGE_PROTOCOL>::Guid(), &gEfiLoadedImageProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_FIRMWARE_VOLUME2_PROTOCOL>::Guid(), &gEfiFirmwareVolume2ProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_DECOMPRESS_PROTOCOL>::Guid(), &gEfiDecompressProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_GRAPHICS_OUTPUT_PROTOCOL>::Guid(), &gEfiGraphicsOutputProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL>::Guid(), &gEfiDevicePathToTextProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_DEVICE_PATH_UTILITIES_PROTOCOL>::Guid(), &gEfiDevicePathUtilitiesProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_PCD_PROTOCOL>::Guid(), &gEfiPcdProtocolGuid);
  EXPECT_EQ(EfiProtocolGuid<EFI_LEGACY_BIOS_PROTOCOL>::Guid(), &gEfiLegacyBiosProtocolGuid);
}

}  // namespace
