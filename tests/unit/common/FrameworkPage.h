// The framework tests' page driver (FrameworkPage.cpp) and the board the tests run it on. The tests call the
// framework's operations directly, as the page drivers do, on a host model board with the HII side.
#pragma once
#include "common/PageDevicePath.h"
#include "common/SetupPage.h"

#include <host/Platform.h>
#include <host/hii/HiiProvider.h>

#include <Library/UefiDriverEntryPoint.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace framework::test {

using Bytes = std::vector<uint8_t>;

inline const EFI_GUID kPageGuid = {0x5d0c3e7a, 0x92b4, 0x4a1f, {0x86, 0x2d, 0x4b, 0x17, 0xe0, 0x9c, 0x53, 0xa8}};
inline constexpr UINT32 kPageAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
// The form's standard defaults: Mode 1, Level 5, Count 300.
inline const Bytes kPageDefaults = {0x01, 0x05, 0x2C, 0x01};

// What the page driver's own steps saw, and what its preparation step answers.
struct PageHooks {
  EFI_STATUS PrepareStatus = EFI_SUCCESS;
  std::vector<EFI_HII_HANDLE *> PreparedHandles;
  std::vector<EFI_HII_HANDLE> HandleAtPrepare;
  std::vector<SetupPagePrivate *> Installed;
};
extern PageHooks gHooks;

// The page's packages as the form compiler emitted them (the tests may damage and restore them).
void ZeroPackageLengths();
void RestorePackages();

class FrameworkBoard : public ::testing::Test {
 protected:
  host::Platform Board;
  host::HiiProvider &Hii = Board.Emplace<host::HiiProvider>();

  void SetUp() override {
    gHooks = {};
    RestorePackages();
    mSetupPagePrivate = nullptr;
    ASSERT_EQ(ProcessLibraryConstructorList(Board.FirmwareImage(), Board.SystemTable()), EFI_SUCCESS);
  }
  void TearDown() override {
    RestorePackages();
    EXPECT_TRUE(Board.Violations().empty()) << Board.Violations().front();
  }

  // Runs Body as firmware code in this boot and returns its status.
  template <typename Body>
  EFI_STATUS Run(Body &&Code) {
    EFI_STATUS Status = EFI_NOT_STARTED;
    Board.RunBoot([&] { Status = Code(); });
    return Status;
  }
  EFI_STATUS Install() {
    return Run([] {
      EFI_GUID Guid = kPageGuid;
      return InstallSetupPage(&Guid);
    });
  }

  void Store(const Bytes &Data) {
    ASSERT_EQ(Board.Variables().Set(u"FrameworkPage", kPageGuid, kPageAttributes, Data), EFI_SUCCESS);
  }
  std::optional<Bytes> Stored() {
    auto Found = Board.Variables().Get(u"FrameworkPage", kPageGuid);
    if (!Found) {
      return std::nullopt;
    }
    EXPECT_EQ(Found->Attributes, kPageAttributes);
    return Found->Data;
  }

  std::vector<EFI_HANDLE> PageHandles() { return Board.Protocols().HandlesWith(gEfiHiiConfigAccessProtocolGuid); }
  EFI_HII_CONFIG_ACCESS_PROTOCOL *AccessOf(EFI_HANDLE Handle) {
    return static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(
        Board.Protocols().Interface(Handle, gEfiHiiConfigAccessProtocolGuid));
  }
  size_t PackageLists() {
    size_t Count = 0;
    for (const auto &Record : Hii.Database().Records()) {
      Count += Record->Guid == kPageGuid ? 1 : 0;
    }
    return Count;
  }
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing() {
    return static_cast<EFI_HII_CONFIG_ROUTING_PROTOCOL *>(Board.LocateProtocol(gEfiHiiConfigRoutingProtocolGuid));
  }
  // The bytes the first section of a config response carries for a buffer of Size bytes (uncovered bytes stay 0);
  // the default sections (ALTCFG) the routing may append are left out.
  Bytes BlockOf(const CHAR16 *Config, size_t Size) {
    std::u16string Current(Config);
    Current = Current.substr(0, Current.find(u"&GUID="));
    Bytes Block(Size, 0);
    UINTN BlockSize = Size;
    EFI_STRING Progress = nullptr;
    EXPECT_EQ(Routing()->ConfigToBlock(Routing(), Current.data(), Block.data(), &BlockSize, &Progress), EFI_SUCCESS)
        << std::string(Current.begin(), Current.end());
    return Block;
  }
  // The page's own config header, as HiiConstructConfigHdr builds it for the page handle.
  std::u16string PageHeader(EFI_HANDLE DriverHandle);
};

inline std::u16string Text(const CHAR16 *String) { return String == nullptr ? u"" : std::u16string(String); }

}  // namespace framework::test
