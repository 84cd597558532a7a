// The variable services of the host model against what OVMF answers. The case table is the shim's own
// (platform/vboard/shim/VariableProbeCases.cpp, the `varprobe` command); here it runs against the model's runtime
// services table. kOvmfResults holds the results `varprobe` reported on the virtual board: Debian's ovmf 2022.11
// (EDK II 2022.11, OVMF_CODE_4M.fd / OVMF_VARS_4M.fd) on QEMU 7.2 q35. They are observations, not a reading of
// the UEFI specification: where the model disagreed, the model was changed, never these values.
//
// kOvmfRuntimeResults: `varprobe runtime`, the cases after ExitBootServices (they build on each other, in order).
//
// What Size and Attributes mean differs per case; VariableProbeCases.cpp says it beside each group (mostly the
// data size and attributes GetVariable finds after the call, 0 and 0 for no variable).
//
// The header needs no UEFI headers, so the end-to-end test (tests/e2e/VariableParityTest.cpp), which reads the
// same results from the shim's report, shares it; OvmfParityTest.cpp checks the status values against EFI_*.
#pragma once
#include <cstdint>

namespace host::test {

// EFI_STATUS values of the table.
inline constexpr uint64_t kSuccess = 0;
inline constexpr uint64_t kInvalidParameter = 0x8000000000000002;
inline constexpr uint64_t kUnsupported = 0x8000000000000003;
inline constexpr uint64_t kBufferTooSmall = 0x8000000000000005;
inline constexpr uint64_t kNotFound = 0x800000000000000E;
inline constexpr uint64_t kWriteProtected = 0x8000000000000008;
inline constexpr uint64_t kSecurityViolation = 0x800000000000001A;

struct OvmfVariableResult {
  const char *Case;
  uint64_t Status;
  uint64_t Size;
  uint64_t Attributes;
};

inline constexpr OvmfVariableResult kOvmfResults[] = {
    // clang-format off
    {"set-new",                              kSuccess,           4,      0x7},
    {"set-rt-without-bs",                    kInvalidParameter,  0,      0x0},
    {"set-rt-only",                          kInvalidParameter,  0,      0x0},
    {"set-no-access",                        kInvalidParameter,  0,      0x0},
    {"set-no-access-size0",                  kInvalidParameter,  0,      0x0},
    {"set-append-only",                      kNotFound,          0,      0x0},
    {"set-undefined-attribute",              kInvalidParameter,  0,      0x0},
    {"set-count-authenticated",              kUnsupported,       0,      0x0},
    {"set-time-authenticated",               kSecurityViolation, 0,      0x0},
    {"set-hardware-error-record",            kInvalidParameter,  0,      0x0},
    {"set-empty-name",                       kInvalidParameter,  0,      0x0},
    {"set-size-without-data",                kInvalidParameter,  0,      0x0},
    {"delete-size0",                         kSuccess,           0,      0x0},
    {"delete-attributes0",                   kSuccess,           0,      0x0},
    {"delete-attributes0-with-data",         kSuccess,           0,      0x0},
    {"delete-no-access",                     kInvalidParameter,  4,      0x7},
    {"delete-volatile",                      kSuccess,           0,      0x0},
    {"delete-missing",                       kNotFound,          0,      0x0},
    {"delete-missing-attributes0",           kNotFound,          0,      0x0},
    {"delete-missing-attributes0-with-data", kNotFound,          0,      0x0},
    {"change-attributes-with-data",          kInvalidParameter,  4,      0x7},
    {"change-attributes-size0",              kInvalidParameter,  4,      0x7},
    {"change-to-volatile",                   kInvalidParameter,  4,      0x7},
    {"change-to-no-access-with-data",        kInvalidParameter,  4,      0x7},
    {"append-existing",                      kSuccess,           6,      0x7},
    {"append-missing",                       kSuccess,           2,      0x7},
    {"append-zero-existing",                 kSuccess,           4,      0x7},
    {"append-zero-missing",                  kSuccess,           0,      0x0},
    {"append-other-attributes",              kInvalidParameter,  4,      0x7},
    {"rewrite-identical",                    kSuccess,           0,      0x7},
    {"rewrite-other-data",                   kSuccess,           3,      0x7},
    {"used-by-create-odd",                   kSuccess,           80,     0x83C4},
    {"used-by-create-odd-name",              kSuccess,           80,     0x83C4},
    {"used-by-create-volatile",              kSuccess,           88,     0x3FFC4},
    {"used-by-update",                       kSuccess,           8,      0x83C4},
    {"freed-by-delete",                      kSuccess,           80,     0x83C4},
    {"get-exact",                            kSuccess,           4,      0x7},
    {"get-larger",                           kSuccess,           4,      0x7},
    {"get-too-small",                        kBufferTooSmall,    4,      0x7},
    {"get-null-data-size0",                  kBufferTooSmall,    4,      0x7},
    {"get-null-data-size-fits",              kInvalidParameter,  4,      0x0},
    {"get-empty-name",                       kNotFound,          16,     0x0},
    {"get-missing",                          kNotFound,          16,     0x0},
    {"get-without-attributes",               kSuccess,           4,      0x0},
    {"next-too-small",                       kBufferTooSmall,    26,     0x1},
    {"next-fits",                            kSuccess,           26,     0x0},
    {"next-unknown-name",                    kInvalidParameter,  64,     0x1},
    {"next-unknown-guid",                    kInvalidParameter,  64,     0x1},
    {"next-unterminated",                    kInvalidParameter,  4,      0x1},
    {"next-size0",                           kInvalidParameter,  0,      0x1},
    {"order-after-update",                   kSuccess,           1,      0x2},
    {"order-volatile-after-nv",              kSuccess,           0,      0x2},
    {"query-nv-max",                         kSuccess,           33732,  0x0},
    {"query-nv-store",                       kSuccess,           262044, 0x0},
    {"query-nv-bs-max",                      kSuccess,           33732,  0x0},
    {"query-volatile-max",                   kSuccess,           262084, 0x0},
    {"query-volatile-store",                 kSuccess,           524260, 0x0},
    {"query-0",                              kInvalidParameter,  0,      0x0},
    {"query-rt-only",                        kInvalidParameter,  0,      0x0},
    {"query-no-access",                      kInvalidParameter,  0,      0x0},
    {"size-at-limit",                        kSuccess,           33720,  0x7},
    {"size-at-limit-unaligned",              kSuccess,           33718,  0x7},
    {"size-over-limit",                      kInvalidParameter,  0,      0x0},
    {"size-data-at-limit",                   kInvalidParameter,  0,      0x0},
    {"size-at-limit-volatile",               kSuccess,           33720,  0x6},
    {"size-over-limit-volatile",             kSuccess,           33721,  0x6},
    {"append-over-limit",                    kInvalidParameter,  33720,  0x7},
    // clang-format on
};

inline constexpr OvmfVariableResult kOvmfRuntimeResults[] = {
    // clang-format off
    {"rt-get-boot-only",                     kNotFound,          16,     0x0},
    {"rt-get-runtime",                       kSuccess,           4,      0x7},
    {"rt-get-volatile-runtime",              kSuccess,           4,      0x6},
    {"rt-get-volatile-boot",                 kNotFound,          16,     0x0},
    {"rt-enumerate",                         kSuccess,           2,      0x0},
    {"rt-next-from-boot-only",               kInvalidParameter,  64,     0x1},
    {"rt-set-boot-only",                     kWriteProtected,    0,      0x0},
    {"rt-delete-boot-only",                  kWriteProtected,    0,      0x0},
    {"rt-set-volatile-runtime",              kWriteProtected,    4,      0x6},
    {"rt-delete-volatile-runtime",           kWriteProtected,    4,      0x6},
    {"rt-create-volatile",                   kInvalidParameter,  0,      0x0},
    {"rt-create-nv-boot-only",               kInvalidParameter,  0,      0x0},
    {"rt-create-nv-runtime",                 kSuccess,           2,      0x7},
    {"rt-update-nv-runtime",                 kSuccess,           3,      0x7},
    {"rt-append-nv-runtime",                 kSuccess,           4,      0x7},
    {"rt-delete-nv-runtime",                 kSuccess,           0,      0x0},
    {"rt-delete-runtime-size0",              kSuccess,           0,      0x0},
    {"rt-query-nv-boot-only",                kInvalidParameter,  0,      0x0},
    {"rt-query-nv-runtime",                  kSuccess,           33732,  0x0},
    {"rt-query-volatile-runtime",            kSuccess,           262084, 0x0},
    // clang-format on
};

}  // namespace host::test
