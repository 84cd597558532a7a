// <ConfigHdr> strings as EDK II builds them, and the header match the page's RouteConfig relies on.
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>

#include <string>

#include "FakeBootServices.h"

namespace {

EFI_GUID mPageGuid = {0x74A53716, 0xBF54, 0x4F03, {0xBF, 0x02, 0x6B, 0xA5, 0xF3, 0x6E, 0xD3, 0x41}};

// The setup page's device path: a vendor media node with the form set GUID, then the end node.
struct PageDevicePath {
  UINT8 Vendor[20];
  UINT8 End[4];
};

class HiiConfigHdr : public BootServicesTest {
 protected:
  void SetUp() override {
    BootServicesTest::SetUp();
    Path.Vendor[0] = 0x04;
    Path.Vendor[1] = 0x03;
    Path.Vendor[2] = 20;
    Path.Vendor[3] = 0;
    __builtin_memcpy(Path.Vendor + 4, &mPageGuid, 16);
    Path.End[0] = 0x7F;
    Path.End[1] = 0xFF;
    Path.End[2] = 4;
    Path.End[3] = 0;
    Fake.Install(DriverHandle, gEfiDevicePathProtocolGuid, &Path);
  }

  // The header as a std::u16string, freeing the pool copy.
  std::u16string Take(CHAR16 *Header) {
    if (Header == nullptr) {
      return u"(null)";
    }
    std::u16string Text(Header);
    FreePool(Header);
    return Text;
  }

  PageDevicePath Path;
  EFI_HANDLE DriverHandle = reinterpret_cast<EFI_HANDLE>(0x1000);
};

TEST_F(HiiConfigHdr, EncodesGuidBytesNameUnitsAndPathBytesInLowerCaseHex) {
  EXPECT_EQ(Take(HiiConstructConfigHdr(&mPageGuid, u"WakeAlarmSetup", DriverHandle)),
            u"GUID=1637a57454bf034fbf026ba5f36ed341"
            u"&NAME=00570061006b00650041006c00610072006d0053006500740075"
            u"0070"
            u"&PATH=040314001637a57454bf034fbf026ba5f36ed3417fff0400");
}

TEST_F(HiiConfigHdr, MissingPartsLeaveEmptyValues) {
  EXPECT_EQ(Take(HiiConstructConfigHdr(nullptr, nullptr, nullptr)), u"GUID=&NAME=&PATH=");
  EXPECT_EQ(Take(HiiConstructConfigHdr(nullptr, u"\u00E9Z", nullptr)), u"GUID=&NAME=00e9005a&PATH=");
  // A handle without a device path cannot be named in a header.
  EXPECT_EQ(Take(HiiConstructConfigHdr(&mPageGuid, u"X", reinterpret_cast<EFI_HANDLE>(0x2000))), u"(null)");
}

struct MatchCase {
  const char16_t *Header;
  bool WithGuid;
  const char16_t *Name;
  bool Matches;
};

class HiiConfigHdrMatch : public HiiConfigHdr, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(HiiConfigHdrMatch, ComparesGuidAndNameButNotPath) {
  const MatchCase &Case = GetParam();
  std::u16string Header = Case.Header;
  EXPECT_EQ(HiiIsConfigHdrMatch(Header.data(), Case.WithGuid ? &mPageGuid : nullptr, Case.Name) != FALSE,
            Case.Matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiiConfigHdrMatch,
    ::testing::Values(
        MatchCase{u"GUID=1637a57454bf034fbf026ba5f36ed341&NAME=0041&PATH=00&OFFSET=0", true, u"A", true},
        MatchCase{u"GUID=1637a57454bf034fbf026ba5f36ed341&NAME=0041&PATH=ffff", true, u"A", true},
        MatchCase{u"GUID=1637a57454bf034fbf026ba5f36ed342&NAME=0041&PATH=00", true, u"A", false},
        MatchCase{u"GUID=1637a57454bf034fbf026ba5f36ed341&NAME=0042&PATH=00", true, u"A", false},
        // the name must be the whole NAME= value, not a prefix of it
        MatchCase{u"GUID=1637a57454bf034fbf026ba5f36ed341&NAME=00410042&PATH=00", true, u"A", false},
        // upper-case hex is another string: EDK II compares the encodings, not the values
        MatchCase{u"GUID=1637A57454BF034FBF026BA5F36ED341&NAME=0041&PATH=00", true, u"A", false},
        MatchCase{u"GUID=ffffffffffffffffffffffffffffffff&NAME=0041&PATH=00", false, u"A", true},
        MatchCase{u"GUID=1637a57454bf034fbf026ba5f36ed341&NAME=0042&PATH=00", true, nullptr, true}));

}  // namespace
