// Fuzz target for the variable file reader: any bytes are either refused or describe a store that writes back
// to exactly the same bytes (the format has one encoding per store), and a refused file leaves the store alone.
#include <host/VariableStore.h>

#include <cstdlib>
#include <cstring>

namespace {
constexpr EFI_GUID kSentinelGuid = {0x0d1f5c7a, 0x6b2e, 0x4f93, {0x8a, 0x44, 0x1c, 0x9e, 0x70, 0x3b, 0xd2, 0x65}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  host::VariableStore Store;
  const uint8_t Marker[] = {1};
  if (Store.Set(u"Sentinel", kSentinelGuid, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, Marker) !=
      EFI_SUCCESS) {
    std::abort();
  }
  std::span<const uint8_t> Input(Data, Size);
  if (Store.Deserialize(Input) == EFI_SUCCESS) {
    std::vector<uint8_t> Again = Store.Serialize();
    if (Again.size() != Size || (Size != 0 && std::memcmp(Again.data(), Data, Size) != 0)) std::abort();
  } else if (Store.List().size() != 1 || !Store.Contains(u"Sentinel", kSentinelGuid)) {
    std::abort();
  }
  return 0;
}
