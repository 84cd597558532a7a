// A board with the HII provider and one test driver that owns the test page (forms/TestPage.vfr): a handle with a
// vendor device path and an EFI_HII_CONFIG_ACCESS_PROTOCOL whose ExtractConfig / RouteConfig answer from an
// 8-byte settings buffer through the config routing's BlockToConfig / ConfigToBlock, like a page driver does, and
// whose Callback records every call and lets a test decide the answer.
#pragma once
#include <host/Platform.h>
#include <host/hii/HiiProvider.h>

#include <uefi/Protocol/HiiConfigAccess.h>

#include <gtest/gtest.h>

#include "TestPageConfig.h"
#include "TestPageHii.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace host::test {

inline EFI_GUID gTestPageGuid = TEST_PAGE_GUID;
inline EFI_GUID gTestFlagsGuid = TEST_FLAGS_GUID;

struct DriverCall {
  EFI_BROWSER_ACTION Action;
  EFI_QUESTION_ID QuestionId;
  uint64_t Value;  // the value the browser passed
};

class TestDriver {
 public:
  using CallbackHook = std::function<EFI_STATUS(EFI_BROWSER_ACTION, EFI_QUESTION_ID, EFI_IFR_TYPE_VALUE *,
                                                EFI_BROWSER_ACTION_REQUEST *)>;

  EFI_HII_CONFIG_ACCESS_PROTOCOL Access{};  // first: the thunks find the driver from it
  std::array<uint8_t, sizeof(TEST_PAGE_CONFIG)> Settings{};
  std::vector<uint8_t> DevicePath;
  EFI_HANDLE Handle = nullptr;
  EFI_HII_HANDLE HiiHandle = nullptr;
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing = nullptr;
  EFI_BOOT_SERVICES *Bs = nullptr;
  std::vector<std::u16string> Requests;  // what ExtractConfig was asked
  std::vector<std::u16string> Routed;    // what RouteConfig was given
  std::vector<DriverCall> Calls;
  CallbackHook OnCallback;  // unset: EFI_UNSUPPORTED, as a page answers what it does not handle

  // Installs the handle with device path and config access, and registers the page's package list.
  void Install(Platform &Board);
};

// The package list HiiAddPackages builds: header, the compiled packages (each after its UINT32 length), end.
std::vector<uint8_t> PackageList(const EFI_GUID &Guid, std::initializer_list<const UINT8 *> Packages);

std::string Narrow(std::u16string_view Text);

class HiiBoard : public ::testing::Test {
 protected:
  void SetUp() override;

  template <typename T>
  T *Locate() {
    return static_cast<T *>(Board.LocateProtocol(*EfiProtocolGuid<T>::Guid()));
  }
  hii::FormBrowser &Browser() { return Hii.Browser(); }
  // The TestFlags variable (Present, Locked), or its removal.
  void SetFlags(uint8_t Present, uint8_t Locked);
  std::u16string PageHeader() const;

  Platform Board;
  HiiProvider &Hii = Board.Emplace<HiiProvider>();
  TestDriver Driver;
};

}  // namespace host::test
