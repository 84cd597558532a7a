// The size accessors of the flash and disk layouts, on raw bytes as they lie in an image: little-endian 24-bit
// FFS and section sizes, the large-file and extended-section forms, and the MBR's unaligned 32-bit LBA fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <uefi/IndustryStandard/Mbr.h>
#include <uefi/Pi/PiFirmwareFile.h>

namespace {

struct FfsSizeCase {
  const char *Name;
  std::vector<uint8_t> SizeBytes;
  uint8_t Attributes;
  uint64_t ExtendedSize;
  bool Large;
  uint32_t Size;  // the size a walker uses: 24-bit Size, or the low 32 bits of ExtendedSize for a large file
};

class FfsFileSize : public testing::TestWithParam<FfsSizeCase> {};

TEST_P(FfsFileSize, ReadsTheRightField) {
  const FfsSizeCase &Case = GetParam();
  // One buffer as in a volume: the 32-byte large-file header, at an odd offset to rule out aligned reads.
  std::vector<uint8_t> Bytes(1 + sizeof(EFI_FFS_FILE_HEADER2), 0xEE);
  uint8_t *Header = Bytes.data() + 1;
  std::memcpy(Header + OFFSET_OF(EFI_FFS_FILE_HEADER, Size), Case.SizeBytes.data(), 3);
  Header[OFFSET_OF(EFI_FFS_FILE_HEADER, Attributes)] = Case.Attributes;
  std::memcpy(Header + OFFSET_OF(EFI_FFS_FILE_HEADER2, ExtendedSize), &Case.ExtendedSize, 8);

  // The headers are packed, so the accessors work in place at any address (UBSan checks the alignment).
  EXPECT_EQ(IS_FFS_FILE2(Header), Case.Large);
  EXPECT_EQ(IS_FFS_FILE2(Header) ? FFS_FILE2_SIZE(Header) : FFS_FILE_SIZE(Header), Case.Size);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FfsFileSize,
    testing::Values(FfsSizeCase{"HeaderOnly", {0x18, 0x00, 0x00}, 0x00, 0, false, 24},
                    FfsSizeCase{"ThreeBytes", {0x34, 0x12, 0xAB}, FFS_ATTRIB_CHECKSUM, 0, false, 0xAB1234},
                    FfsSizeCase{"Largest24Bit", {0xFF, 0xFF, 0xFF}, 0x00, 0, false, 0xFFFFFF},
                    // Other attribute bits do not make a file large.
                    FfsSizeCase{"OtherAttributes", {0x20, 0x00, 0x00}, FFS_ATTRIB_FIXED | FFS_ATTRIB_DATA_ALIGNMENT,
                                0, false, 0x20},
                    FfsSizeCase{"LargeFile", {0x00, 0x00, 0x00}, FFS_ATTRIB_LARGE_FILE, 0x01000020, true, 0x01000020},
                    FfsSizeCase{"LargeFileLow32Bits", {0x00, 0x00, 0x00}, FFS_ATTRIB_LARGE_FILE | FFS_ATTRIB_CHECKSUM,
                                0x100000040ULL, true, 0x40}),
    [](const testing::TestParamInfo<FfsSizeCase> &Info) { return std::string(Info.param.Name); });

TEST(SectionSize, ShortAndExtendedForms) {
  const uint8_t Short[] = {0x1C, 0x02, 0x00, EFI_SECTION_RAW};
  EFI_COMMON_SECTION_HEADER2 Header{};
  std::memcpy(&Header, Short, sizeof(Short));
  EXPECT_FALSE(IS_SECTION2(&Header));
  EXPECT_EQ(SECTION_SIZE(&Header), 0x21Cu);
  EXPECT_EQ(Header.Type, EFI_SECTION_RAW);

  const uint8_t Extended[] = {0xFF, 0xFF, 0xFF, EFI_SECTION_PE32, 0x08, 0x00, 0x00, 0x01};
  std::memcpy(&Header, Extended, sizeof(Extended));
  EXPECT_TRUE(IS_SECTION2(&Header));
  EXPECT_EQ(SECTION2_SIZE(&Header), 0x01000008u);
}

TEST(MbrRecord, LbaFieldsAreLittleEndian) {
  MASTER_BOOT_RECORD Mbr{};
  const uint8_t Start[] = {0x01, 0x00, 0x00, 0x00};
  const uint8_t Size[] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(Mbr.Partition[0].StartingLBA, Start, 4);
  std::memcpy(Mbr.Partition[0].SizeInLBA, Size, 4);
  const uint8_t Middle[] = {0x78, 0x56, 0x34, 0x12};
  std::memcpy(Mbr.Partition[2].StartingLBA, Middle, 4);
  EXPECT_EQ(MbrRecordUint32(Mbr.Partition[0].StartingLBA), 1u);
  EXPECT_EQ(MbrRecordUint32(Mbr.Partition[0].SizeInLBA), 0xFFFFFFFFu);
  EXPECT_EQ(MbrRecordUint32(Mbr.Partition[2].StartingLBA), 0x12345678u);
}

}  // namespace
