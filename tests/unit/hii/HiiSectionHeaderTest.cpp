// HiiValidateSettings and HiiSetToDefaults read the <ConfigHdr> of every section the config routing answers:
// a header whose PATH value is empty or shorter than an end node is malformed and fails the call, without the
// device path check reading past the decoded bytes (found by the fuzz target fuzz_hii_config).
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <uefi/Protocol/HiiConfigRouting.h>

#include <string>

#include "FakeBootServices.h"

namespace {

std::u16string mAnswer;

EFI_STRING PoolCopy(const std::u16string &Text) {
  return static_cast<EFI_STRING>(AllocateCopyPool((Text.size() + 1) * sizeof(CHAR16), Text.c_str()));
}

EFI_STATUS EFIAPI Extract(CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *, CONST EFI_STRING Request, EFI_STRING *Progress,
                          EFI_STRING *Results) {
  *Progress = Request;
  *Results = PoolCopy(mAnswer);
  return EFI_SUCCESS;
}

class HiiSectionHeader : public BootServicesTest, public ::testing::WithParamInterface<const char16_t *> {
 protected:
  void SetUp() override {
    BootServicesTest::SetUp();
    Routing.ExtractConfig = Extract;
    Fake.Install(nullptr, gEfiHiiConfigRoutingProtocolGuid, &Routing);
  }
  EFI_HII_CONFIG_ROUTING_PROTOCOL Routing{};
};

TEST_P(HiiSectionHeader, ShortPathFailsBothWalks) {
  mAnswer = std::u16string(u"GUID=529a1f3c407d8b4e910a5e27c468b30d&NAME=0053&PATH=") + GetParam() +
            u"&OFFSET=0&WIDTH=1&VALUE=00";
  std::u16string Request = u"GUID=529a1f3c407d8b4e910a5e27c468b30d&NAME=0053&PATH=7fff0400";
  EXPECT_FALSE(HiiValidateSettings(Request.data()));
  EXPECT_FALSE(HiiSetToDefaults(Request.data(), 0));
}

INSTANTIATE_TEST_SUITE_P(Paths, HiiSectionHeader, ::testing::Values(u"", u"7f", u"7fff04"));

}  // namespace
