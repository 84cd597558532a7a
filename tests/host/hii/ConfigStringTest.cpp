// The config string grammar of the model's config routing: BlockToConfig / ConfigToBlock results, errors and
// Progress positions, and the header encoding HiiConstructConfigHdr and the routing share.
#include <host/hii/ConfigString.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>

namespace host::hii {
namespace {

const std::u16string kHeader = u"GUID=1637a57454bf034fbf026ba5f36ed341&NAME=0041&PATH=7fff0400";
constexpr std::array<uint8_t, 5> kBlock = {0x01, 0x02, 0x03, 0x04, 0x05};

std::string Narrow(std::u16string_view Text) { return std::string(Text.begin(), Text.end()); }

// Test names from the case descriptions ("block past the end" -> block_past_the_end).
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case> &Info) {
  std::string Name;
  for (const char *C = Info.param.What; *C != 0; C++) Name.push_back(std::isalnum(static_cast<unsigned char>(*C)) ? *C : '_');
  return Name;
}

TEST(ConfigHeader, EncodesGuidBytesNameUnitsAndPathBytesInLowerCase) {
  const EFI_GUID Guid = {0x74A53716, 0xBF54, 0x4F03, {0xBF, 0x02, 0x6B, 0xA5, 0xF3, 0x6E, 0xD3, 0x41}};
  const uint8_t Path[] = {0x04, 0x03, 0x14, 0x00, 0x7F, 0xFF, 0x04, 0x00};
  EXPECT_EQ(Narrow(ConfigHeader(Guid, u"Wa", Path)),
            "GUID=1637a57454bf034fbf026ba5f36ed341&NAME=00570061&PATH=040314007fff0400");

  auto Fields = ParseConfigHeader(ConfigHeader(Guid, u"Wa", Path) + u"&OFFSET=0&WIDTH=1");
  ASSERT_TRUE(Fields.has_value());
  EXPECT_TRUE(Fields->Guid == Guid);
  EXPECT_EQ(Fields->Name, std::u16string(u"Wa"));
  EXPECT_EQ(Fields->DevicePath, std::vector<uint8_t>(std::begin(Path), std::end(Path)));
  EXPECT_FALSE(ParseConfigHeader(u"GUID=00&NAME=0041&PATH=00").has_value()) << "a GUID is 16 bytes";
  EXPECT_FALSE(ParseConfigHeader(u"GUID=1637a57454bf034fbf026ba5f36ed341&NAME=0041").has_value());
}

struct BlockToConfigCase {
  const char *What;
  std::u16string Request;
  EFI_STATUS Status;
  std::u16string Config;  // expected answer on success
  size_t Progress;
};

class BlockToConfigTable : public testing::TestWithParam<BlockToConfigCase> {};

TEST_P(BlockToConfigTable, AnswersLikeEdk2) {
  const BlockToConfigCase &Case = GetParam();
  BlockToConfigResult Result = BlockToConfig(Case.Request, kBlock);
  EXPECT_EQ(Result.Status, Case.Status) << Case.What;
  EXPECT_EQ(Result.Progress, Case.Progress) << Case.What;
  EXPECT_EQ(Narrow(Result.Config), Narrow(Case.Config)) << Case.What;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockToConfigTable,
    testing::Values(
        BlockToConfigCase{"whole block, last byte first", kHeader + u"&OFFSET=0&WIDTH=5", EFI_SUCCESS,
                          kHeader + u"&OFFSET=0&WIDTH=5&VALUE=0504030201", kHeader.size() + 17},
        BlockToConfigCase{"two blocks keep their spelling", kHeader + u"&OFFSET=0001&WIDTH=2&OFFSET=4&WIDTH=01",
                          EFI_SUCCESS, kHeader + u"&OFFSET=0001&WIDTH=2&VALUE=0302&OFFSET=4&WIDTH=01&VALUE=05",
                          kHeader.size() + 38},
        BlockToConfigCase{"header only is its own answer", kHeader, EFI_SUCCESS, kHeader, kHeader.size()},
        BlockToConfigCase{"zero-width block past the end", u"GUID=AB&NAME=00&PATH=FF&OFFSET=A&WIDTH=0", EFI_DEVICE_ERROR,
                          u"", 40},
        BlockToConfigCase{"upper case values in the answer are lowered", u"GUID=AB&NAME=00&PATH=FF&OFFSET=0&WIDTH=1",
                          EFI_SUCCESS, u"GUID=ab&NAME=00&PATH=ff&OFFSET=0&WIDTH=1&VALUE=01", 40},
        BlockToConfigCase{"no GUID first", u"NAME=00&GUID=00&PATH=00", EFI_INVALID_PARAMETER, u"", 0},
        BlockToConfigCase{"no PATH", u"GUID=00&NAME=00", EFI_INVALID_PARAMETER, u"", 14},
        BlockToConfigCase{"block past the end", kHeader + u"&OFFSET=4&WIDTH=2", EFI_DEVICE_ERROR, u"",
                          kHeader.size() + 17},
        BlockToConfigCase{"OFFSET without WIDTH", kHeader + u"&OFFSET=0&LEN=1", EFI_INVALID_PARAMETER, u"",
                          kHeader.size()},
        BlockToConfigCase{"second block broken", kHeader + u"&OFFSET=0&WIDTH=1&OFFSET=1", EFI_INVALID_PARAMETER, u"",
                          kHeader.size() + 17},
        BlockToConfigCase{"element that is no block", kHeader + u"&OFFSET=0&WIDTH=1&LABEL=1", EFI_INVALID_PARAMETER,
                          u"", kHeader.size() + 17}),
    CaseName<BlockToConfigCase>);

struct ConfigToBlockCase {
  const char *What;
  std::u16string Resp;
  EFI_STATUS Status;
  std::array<uint8_t, 5> Block;  // contents afterwards (starting from all 0xEE)
  size_t BlockSize;
  size_t Progress;
};

class ConfigToBlockTable : public testing::TestWithParam<ConfigToBlockCase> {};

TEST_P(ConfigToBlockTable, WritesLikeEdk2) {
  const ConfigToBlockCase &Case = GetParam();
  std::array<uint8_t, 5> Block;
  Block.fill(0xEE);
  ConfigToBlockResult Result = ConfigToBlock(Case.Resp, Block);
  EXPECT_EQ(Result.Status, Case.Status) << Case.What;
  EXPECT_EQ(Block, Case.Block) << Case.What;
  EXPECT_EQ(Result.BlockSize, Case.BlockSize) << Case.What;
  EXPECT_EQ(Result.Progress, Case.Progress) << Case.What;
}

constexpr std::array<uint8_t, 5> kUntouched = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigToBlockTable,
    testing::Values(
        ConfigToBlockCase{"one block, size is the largest index", kHeader + u"&OFFSET=1&WIDTH=2&VALUE=0302",
                          EFI_SUCCESS, {0xEE, 0x02, 0x03, 0xEE, 0xEE}, 2, kHeader.size() + 28},
        ConfigToBlockCase{"two blocks", kHeader + u"&OFFSET=4&WIDTH=1&VALUE=0A&OFFSET=0&WIDTH=1&VALUE=b",
                          EFI_SUCCESS, {0x0B, 0xEE, 0xEE, 0xEE, 0x0A}, 4, kHeader.size() + 51},
        ConfigToBlockCase{"short VALUE is a number", kHeader + u"&OFFSET=0&WIDTH=3&VALUE=7", EFI_SUCCESS,
                          {0x07, 0x00, 0x00, 0xEE, 0xEE}, 2, kHeader.size() + 25},
        ConfigToBlockCase{"block past the end is not written", kHeader + u"&OFFSET=4&WIDTH=2&VALUE=0101",
                          EFI_INVALID_PARAMETER, kUntouched, 6, kHeader.size() + 28},
        ConfigToBlockCase{"missing VALUE", kHeader + u"&OFFSET=0&WIDTH=1", EFI_INVALID_PARAMETER, kUntouched, 5,
                          kHeader.size()},
        ConfigToBlockCase{"header only", kHeader, EFI_INVALID_PARAMETER, kUntouched, 5, kHeader.size()},
        ConfigToBlockCase{"no GUID first", u"OFFSET=0&WIDTH=1&VALUE=00", EFI_INVALID_PARAMETER, kUntouched, 5, 0},
        ConfigToBlockCase{"alternative configuration after the body",
                          kHeader + u"&OFFSET=0&WIDTH=1&VALUE=09&ALTCFG=0000", EFI_INVALID_PARAMETER,
                          {0x09, 0xEE, 0xEE, 0xEE, 0xEE}, 5, kHeader.size() + 26}),
    CaseName<ConfigToBlockCase>);

TEST(ConfigToBlock, WithoutBlockReportsTheSizeNeeded) {
  ConfigToBlockResult Result = ConfigToBlock(kHeader + u"&OFFSET=6&WIDTH=2&VALUE=0101", {}, false);
  EXPECT_EQ(Result.Status, EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Result.BlockSize, 8u);
}

TEST(ConfigToBlock, RoundTripsWhatBlockToConfigProduced) {
  const std::array<uint8_t, 5> Source = {0x00, 0xFF, 0x10, 0x7A, 0x01};
  BlockToConfigResult Config = BlockToConfig(kHeader + u"&OFFSET=0&WIDTH=2&OFFSET=2&WIDTH=3", Source);
  ASSERT_EQ(Config.Status, EFI_SUCCESS);
  std::array<uint8_t, 5> Copy{};
  EXPECT_EQ(ConfigToBlock(Config.Config, Copy).Status, EFI_SUCCESS);
  EXPECT_EQ(Copy, Source);
}

TEST(ConfigRequest, BlocksAndElements) {
  const std::u16string Request = kHeader + u"&OFFSET=0&WIDTH=1&OFFSET=00a0&WIDTH=0010";
  auto Blocks = RequestBlocks(Request);
  ASSERT_EQ(Blocks.size(), 2u);
  EXPECT_EQ(Blocks[1].Offset, 0xA0u);
  EXPECT_EQ(Blocks[1].Width, 0x10u);
  EXPECT_TRUE(HasRequestElements(Request));
  EXPECT_FALSE(HasRequestElements(kHeader));
  const BlockName Built[] = {{0x10, 2}, {0x12345, 1}};
  EXPECT_EQ(Narrow(BlockRequestElements(Built)), "&OFFSET=0010&WIDTH=0002&OFFSET=12345&WIDTH=0001");
  EXPECT_EQ(ConfigStringLength(kHeader + u"&OFFSET=0&WIDTH=1&GUID=00"), kHeader.size() + 17);
}

}  // namespace
}  // namespace host::hii
