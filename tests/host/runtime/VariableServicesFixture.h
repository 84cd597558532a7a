// A variable store bound to a runtime services table of its own, so tests call the services as a driver does.
#pragma once
#include <host/VariableStore.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host::test {

inline constexpr EFI_GUID kVendorGuid = {0x3c1b2f6e, 0x51a4, 0x4d0e, {0x9a, 0x71, 0x2e, 0x64, 0x0b, 0xd3, 0x8c, 0x15}};
inline constexpr EFI_GUID kOtherGuid = {0x8f02d6a9, 0x1e37, 0x4b58, {0xa4, 0x0c, 0x55, 0x91, 0x7e, 0x26, 0xf3, 0xb8}};
inline constexpr UINT32 kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
inline constexpr UINT32 kNvBsRt = kNvBs | EFI_VARIABLE_RUNTIME_ACCESS;
inline constexpr UINT32 kBs = EFI_VARIABLE_BOOTSERVICE_ACCESS;

using Bytes = std::vector<uint8_t>;

class VariableServicesTest : public ::testing::Test {
 protected:
  explicit VariableServicesTest(VariableStoreLimits Limits = {}) : mStore(Limits) { mStore.Bind(mServices); }

  EFI_STATUS SetVariable(std::u16string Name, UINT32 Attributes, Bytes Data, EFI_GUID Guid = kVendorGuid) {
    return mServices.SetVariable(Name.data(), &Guid, Attributes, Data.size(), Data.empty() ? nullptr : Data.data());
  }

  // The data of a variable read through GetVariable, empty when it does not exist.
  Bytes ReadBack(std::u16string Name, EFI_GUID Guid = kVendorGuid) {
    Bytes Data(4096);
    UINTN Size = Data.size();
    if (mServices.GetVariable(Name.data(), &Guid, nullptr, &Size, Data.data()) != EFI_SUCCESS) return {};
    Data.resize(Size);
    return Data;
  }

  VariableStore mStore;
  EFI_RUNTIME_SERVICES mServices{};
};

}  // namespace host::test
