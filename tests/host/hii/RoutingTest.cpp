// EFI_HII_CONFIG_ROUTING_PROTOCOL of the model: routing by PATH= to the page driver, EFI varstores served from
// their variables, the request completed from the form package and its defaults appended as ALTCFG sections (what
// HiiSetToDefaults and HiiValidateSettings rely on), GetAltConfig, and the errors with their Progress.
#include "HiiBoard.h"

namespace host::test {
namespace {

class RoutingTest : public HiiBoard {
 protected:
  struct Answer {
    EFI_STATUS Status;
    std::u16string Results;
    size_t Progress;  // characters into the request
  };
  Answer Extract(std::u16string Request) {
    EFI_STRING Progress = nullptr;
    EFI_STRING Results = nullptr;
    EFI_STATUS Status = Routing->ExtractConfig(Routing, Request.data(), &Progress, &Results);
    Answer A{Status, Results != nullptr ? std::u16string(Results) : u"", static_cast<size_t>(Progress - Request.data())};
    if (Results != nullptr) Board.BootServices()->FreePool(Results);
    return A;
  }
  Answer Route(std::u16string Config) {
    EFI_STRING Progress = nullptr;
    EFI_STATUS Status = Routing->RouteConfig(Routing, Config.data(), &Progress);
    return {Status, u"", static_cast<size_t>(Progress - Config.data())};
  }
  std::u16string FlagsHeader() const { return hii::ConfigHeader(gTestFlagsGuid, u"TestFlags", Driver.DevicePath); }

  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing = Locate<EFI_HII_CONFIG_ROUTING_PROTOCOL>();
};

const std::u16string kPageBlocks =
    u"&OFFSET=0000&WIDTH=0001&OFFSET=0001&WIDTH=0001&OFFSET=0002&WIDTH=0003&OFFSET=0005&WIDTH=0001"
    u"&OFFSET=0006&WIDTH=0002";

TEST_F(RoutingTest, HeaderOnlyRequestIsCompletedFromTheFormsAndAnswersWithBothDefaultStores) {
  Answer A = Extract(PageHeader());
  ASSERT_EQ(A.Status, EFI_SUCCESS);
  ASSERT_EQ(Driver.Requests.size(), 1u);
  EXPECT_EQ(Narrow(Driver.Requests[0]), Narrow(PageHeader() + kPageBlocks)) << "one block per stored question";
  const std::u16string Values =
      u"&OFFSET=0000&WIDTH=0001&VALUE=01&OFFSET=0001&WIDTH=0001&VALUE=03&OFFSET=0002&WIDTH=0003&VALUE=000f08"
      u"&OFFSET=0005&WIDTH=0001&VALUE=03&OFFSET=0006&WIDTH=0002&VALUE=0100";
  // Standard: option flag (On), DEFAULT opcodes (5, 12:30:00), no default (first option), option flag (Second).
  // Manufacturing: option flag (Auto), its own DEFAULT (7), then the standard ones stand in.
  const std::u16string Standard =
      u"&ALTCFG=0000&OFFSET=0000&WIDTH=0001&VALUE=01&OFFSET=0001&WIDTH=0001&VALUE=05&OFFSET=0002&WIDTH=0003"
      u"&VALUE=001e0c&OFFSET=0005&WIDTH=0001&VALUE=00&OFFSET=0006&WIDTH=0002&VALUE=0200";
  const std::u16string Manufacturing =
      u"&ALTCFG=0001&OFFSET=0000&WIDTH=0001&VALUE=02&OFFSET=0001&WIDTH=0001&VALUE=07&OFFSET=0002&WIDTH=0003"
      u"&VALUE=001e0c&OFFSET=0005&WIDTH=0001&VALUE=00&OFFSET=0006&WIDTH=0002&VALUE=0200";
  EXPECT_EQ(Narrow(A.Results), Narrow(PageHeader() + Values + u"&" + PageHeader() +
                                      Standard + u"&" + PageHeader() + Manufacturing));
  EXPECT_EQ(A.Progress, PageHeader().size());
}

TEST_F(RoutingTest, GetAltConfigPicksOneDefaultStoreOrTheCurrentSettings) {
  Answer A = Extract(PageHeader());
  ASSERT_EQ(A.Status, EFI_SUCCESS);
  EFI_STRING Resp = nullptr;
  const UINT16 Manufacturing = EFI_HII_DEFAULT_CLASS_MANUFACTURING;
  auto *Path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Driver.DevicePath.data());
  ASSERT_EQ(Routing->GetAltConfig(Routing, A.Results.data(), &gTestPageGuid, const_cast<CHAR16 *>(u"TestPage"), Path,
                                  &Manufacturing, &Resp),
            EFI_SUCCESS);
  EXPECT_EQ(Narrow(Resp), Narrow(PageHeader() +
                                 u"&OFFSET=0000&WIDTH=0001&VALUE=02&OFFSET=0001&WIDTH=0001&VALUE=07&OFFSET=0002"
                                 u"&WIDTH=0003&VALUE=001e0c&OFFSET=0005&WIDTH=0001&VALUE=00&OFFSET=0006&WIDTH=0002"
                                 u"&VALUE=0200"));
  Board.BootServices()->FreePool(Resp);
  ASSERT_EQ(Routing->GetAltConfig(Routing, A.Results.data(), &gTestPageGuid, nullptr, nullptr, nullptr, &Resp),
            EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Resp), A.Results.substr(0, A.Results.find(u"&GUID="))) << "no AltCfgId: the settings";
  Board.BootServices()->FreePool(Resp);
  const UINT16 Safe = EFI_HII_DEFAULT_CLASS_SAFE;
  EXPECT_EQ(Routing->GetAltConfig(Routing, A.Results.data(), &gTestPageGuid, nullptr, nullptr, &Safe, &Resp),
            EFI_NOT_FOUND);
  EXPECT_EQ(Routing->GetAltConfig(Routing, A.Results.data(), &gTestFlagsGuid, nullptr, nullptr, nullptr, &Resp),
            EFI_NOT_FOUND);
}

TEST_F(RoutingTest, RequestWithBlocksReachesTheDriverUnchangedAndGetsDefaultsOfThoseBlocksOnly) {
  Answer A = Extract(PageHeader() + u"&OFFSET=1&WIDTH=1");
  ASSERT_EQ(A.Status, EFI_SUCCESS);
  EXPECT_EQ(Narrow(Driver.Requests.at(0)), Narrow(PageHeader() + u"&OFFSET=1&WIDTH=1"));
  EXPECT_EQ(Narrow(A.Results), Narrow(PageHeader() + u"&OFFSET=1&WIDTH=1&VALUE=03&" + PageHeader() +
                                      u"&ALTCFG=0000&OFFSET=0001&WIDTH=0001&VALUE=05&" + PageHeader() +
                                      u"&ALTCFG=0001&OFFSET=0001&WIDTH=0001&VALUE=07"));
}

TEST_F(RoutingTest, EfiVarstoreIsReadAndWrittenThroughItsVariable) {
  SetFlags(1, 1);
  Answer A = Extract(FlagsHeader());
  ASSERT_EQ(A.Status, EFI_SUCCESS);
  EXPECT_TRUE(Driver.Requests.empty()) << "the driver is not asked for an EFI varstore";
  EXPECT_EQ(Narrow(A.Results.substr(0, A.Results.find(u"&GUID="))),
            Narrow(FlagsHeader() + u"&OFFSET=0000&WIDTH=0001&VALUE=01&OFFSET=0001&WIDTH=0001&VALUE=01"));

  ASSERT_EQ(Route(FlagsHeader() + u"&OFFSET=0001&WIDTH=0001&VALUE=00").Status, EFI_SUCCESS);
  auto Stored = Board.Variables().Get(u"TestFlags", gTestFlagsGuid);
  ASSERT_TRUE(Stored.has_value());
  EXPECT_EQ(Stored->Data, (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(Stored->Attributes, 0x3u) << "the varstore's attributes";

  Board.Variables().Erase(u"TestFlags", gTestFlagsGuid);
  EXPECT_EQ(Extract(FlagsHeader()).Status, EFI_NOT_FOUND);
  EXPECT_EQ(Route(FlagsHeader() + u"&OFFSET=0001&WIDTH=0001&VALUE=00").Status, EFI_NOT_FOUND)
      << "routing to an EFI varstore updates an existing variable only";
}

TEST_F(RoutingTest, RouteConfigReachesTheDriverByItsPath) {
  const std::u16string Config = PageHeader() + u"&OFFSET=0000&WIDTH=0001&VALUE=02";
  Answer A = Route(Config);
  EXPECT_EQ(A.Status, EFI_SUCCESS);
  EXPECT_EQ(A.Progress, Config.size());
  ASSERT_EQ(Driver.Routed.size(), 1u);
  EXPECT_EQ(Driver.Routed[0], Config);
  EXPECT_EQ(Driver.Settings[0], 2);
}

TEST_F(RoutingTest, UnknownPathMalformedRequestsAndProgress) {
  std::u16string Unknown = hii::ConfigHeader(gTestPageGuid, u"TestPage", std::vector<uint8_t>{0x7F, 0xFF, 4, 0});
  EXPECT_EQ(Extract(Unknown).Status, EFI_NOT_FOUND);
  // The second config of a multi-config string names no driver: Progress stops at its GUID=.
  const std::u16string First = PageHeader() + u"&OFFSET=0&WIDTH=1";
  Answer Multi = Extract(First + u"&" + Unknown);
  EXPECT_EQ(Multi.Status, EFI_NOT_FOUND);
  EXPECT_EQ(Multi.Progress, First.size() + 1);
  Answer Routed = Route(First + u"&VALUE=01&" + Unknown + u"&OFFSET=0&WIDTH=1&VALUE=01");
  EXPECT_EQ(Routed.Status, EFI_NOT_FOUND);
  EXPECT_EQ(Routed.Progress, First.size() + 10);
  EXPECT_EQ(Extract(u"NAME=0041&" + PageHeader()).Status, EFI_INVALID_PARAMETER);

  EFI_STRING Progress = reinterpret_cast<EFI_STRING>(this);
  EFI_STRING Results = nullptr;
  EXPECT_EQ(Routing->ExtractConfig(Routing, nullptr, &Progress, &Results), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Progress, nullptr);
  // Two requests in one string: two answers joined by '&'.
  Answer Both = Extract(First + u"&" + FlagsHeader() + u"&OFFSET=0&WIDTH=2");
  ASSERT_EQ(Both.Status, EFI_SUCCESS);
  EXPECT_NE(Both.Results.find(u"&" + FlagsHeader() + u"&OFFSET=0&WIDTH=2&VALUE=0001"), std::u16string::npos);
}

TEST_F(RoutingTest, BlockToConfigAndConfigToBlockThroughTheProtocol) {
  const uint8_t Block[] = {0xAA, 0xBB};
  std::u16string Request = PageHeader() + u"&OFFSET=0&WIDTH=2";
  EFI_STRING Config = nullptr;
  EFI_STRING Progress = nullptr;
  ASSERT_EQ(Routing->BlockToConfig(Routing, Request.data(), Block, sizeof(Block), &Config, &Progress), EFI_SUCCESS);
  EXPECT_EQ(Narrow(Config), Narrow(Request + u"&VALUE=bbaa"));
  EXPECT_EQ(Progress, Request.data() + Request.size());
  uint8_t Back[2] = {};
  UINTN Size = sizeof(Back);
  EXPECT_EQ(Routing->ConfigToBlock(Routing, Config, Back, &Size, &Progress), EFI_SUCCESS);
  EXPECT_EQ(Back[1], 0xBB);
  EXPECT_EQ(Size, 1u);
  Board.BootServices()->FreePool(Config);
  Size = 0;
  std::u16string Resp = PageHeader() + u"&OFFSET=4&WIDTH=4&VALUE=01020304";
  EXPECT_EQ(Routing->ConfigToBlock(Routing, Resp.data(), nullptr, &Size, &Progress), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 8u);
}

}  // namespace
}  // namespace host::test
