// A fresh simulated board per test, reached the way a driver reaches it: through the system table.
#pragma once
#include <host/Platform.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace host::test {

class BoardTest : public ::testing::Test {
 protected:
  Platform Board;
  EFI_SYSTEM_TABLE *St = Board.SystemTable();
  EFI_BOOT_SERVICES *Bs = Board.BootServices();
  EFI_RUNTIME_SERVICES *Rt = Board.RuntimeServices();

  static std::filesystem::path ProbeImagePath() { return std::filesystem::path(HOST_TEST_IMAGE_DIR) / "HostProbe.so"; }
};

// Distinct protocol GUIDs for tests; the interfaces behind them are never called.
inline EFI_GUID TestGuid(UINT8 Index) {
  return EFI_GUID{0x7a3e5f00u + Index, 0x1c2d, 0x4e5f, {0x90, 0x81, 0x72, 0x63, 0x54, 0x45, 0x36, Index}};
}

}  // namespace host::test
