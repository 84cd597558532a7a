// host::HiiProvider: plugs the HII side into a Platform. It installs EFI_HII_DATABASE_PROTOCOL,
// EFI_HII_STRING_PROTOCOL, EFI_HII_CONFIG_ROUTING_PROTOCOL and EFI_FORM_BROWSER2_PROTOCOL on one handle of its own;
// their EFIAPI entries reach the C++ model (Database(), Routing(), Browser()) through the protocol pointer they are
// called with. Strings the protocols hand out are allocated from the platform's pool, so drivers free them with
// FreePool as on firmware.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Protocol/FormBrowser2.h>
#include <uefi/Protocol/HiiConfigRouting.h>
#include <uefi/Protocol/HiiDatabase.h>
#include <uefi/Protocol/HiiString.h>

#include <host/Provider.h>
#include <host/hii/ConfigRouting.h>
#include <host/hii/FormBrowser.h>
#include <host/hii/HiiDatabase.h>

#include <memory>

namespace host {

class HiiProvider : public Provider {
 public:
  HiiProvider();
  ~HiiProvider() override;
  void Attach(Platform &Board) override;

  hii::HiiDatabase &Database() { return *mDatabase; }
  hii::ConfigRouting &Routing() { return *mRouting; }
  hii::FormBrowser &Browser() { return *mBrowser; }
  EFI_HANDLE Handle() const { return mHandle; }

  // The protocol instances, each followed by a pointer back to this provider.
  struct DatabaseInstance {
    EFI_HII_DATABASE_PROTOCOL Protocol;
    HiiProvider *Owner;
  };
  struct StringInstance {
    EFI_HII_STRING_PROTOCOL Protocol;
    HiiProvider *Owner;
  };
  struct RoutingInstance {
    EFI_HII_CONFIG_ROUTING_PROTOCOL Protocol;
    HiiProvider *Owner;
  };
  struct BrowserInstance {
    EFI_FORM_BROWSER2_PROTOCOL Protocol;
    HiiProvider *Owner;
  };

  // A pool copy of Text with its terminator (NULL when the pool is exhausted).
  CHAR16 *PoolString(std::u16string_view Text);

 private:
  Platform *mBoard = nullptr;
  EFI_HANDLE mHandle = nullptr;
  std::unique_ptr<hii::HiiDatabase> mDatabase;
  std::unique_ptr<hii::ConfigRouting> mRouting;
  std::unique_ptr<hii::FormBrowser> mBrowser;
  DatabaseInstance mDatabaseProtocol{};
  StringInstance mStringProtocol{};
  RoutingInstance mRoutingProtocol{};
  BrowserInstance mBrowserProtocol{};
};

}  // namespace host
