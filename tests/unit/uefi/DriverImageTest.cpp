// The five driver images the target build links: each must be a PE32+ x64 EFI boot-service driver that a
// firmware loader can relocate (a non-empty base relocation directory inside a section), that imports nothing,
// and whose entry point lies in .text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PeImageReader.h"

namespace {

std::vector<uint8_t> ReadImageFile(const std::string &Path) {
  std::ifstream Stream(Path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
}

class DriverImage : public testing::TestWithParam<const char *> {
 protected:
  std::string Path() const { return std::string(ZUL_EFI_IMAGE_DIR) + "/" + GetParam() + ".efi"; }
};

TEST_P(DriverImage, IsRelocatableX64BootServiceDriver) {
  std::vector<uint8_t> Bytes = ReadImageFile(Path());
  ASSERT_FALSE(Bytes.empty()) << Path() << " is missing or empty";
  pe::ReadResult Read = pe::ReadPeImage(Bytes);
  ASSERT_TRUE(Read.Image) << Path() << ": " << Read.Error;
  EXPECT_EQ(Read.Image->Machine, 0x8664);
  EXPECT_EQ(Read.Image->OptionalHeaderMagic, 0x20B);
  EXPECT_EQ(Read.Image->Subsystem, 11);
  std::vector<std::string> Failures = pe::CheckEfiDriverImage(*Read.Image, Bytes);
  for (const std::string &Failure : Failures) {
    ADD_FAILURE() << Path() << ": " << Failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverImage,
                         testing::Values("ZulBoot", "RescueSetup", "ZulFlash", "PeripheralSetup", "WakeAlarmSetup"),
                         [](const testing::TestParamInfo<const char *> &Info) { return std::string(Info.param); });

// The same toolchain and link options on an image that holds absolute addresses (a notification table of GUID
// and function pointers): lld-link emits a .reloc section with one DIR64 fix-up per address, and the image
// passes every driver check. This is the reader on a real linker's output, and the reason the drivers get their
// relocation directory: from their own pointer tables, not from a linker option.
TEST(DriverImageFixture, PointerTableGivesBaseRelocations) {
  std::vector<uint8_t> Bytes = ReadImageFile(ZUL_FIXTURE_IMAGE);
  ASSERT_FALSE(Bytes.empty()) << ZUL_FIXTURE_IMAGE << " is missing or empty";
  pe::ReadResult Read = pe::ReadPeImage(Bytes);
  ASSERT_TRUE(Read.Image) << Read.Error;
  const pe::Section *Reloc = Read.Image->FindSection(".reloc");
  ASSERT_NE(Reloc, nullptr);
  EXPECT_TRUE(Reloc->Contains(Read.Image->Directory(5).VirtualAddress));
  pe::RelocationResult Relocations = pe::ReadBaseRelocations(*Read.Image, Bytes);
  ASSERT_TRUE(Relocations.Summary) << Relocations.Error;
  // Two GUID addresses and two function addresses in the table.
  EXPECT_EQ(Relocations.Summary->Dir64, 4u);
  EXPECT_EQ(pe::CheckEfiDriverImage(*Read.Image, Bytes), std::vector<std::string>{});
}

}  // namespace
