// The variable services of the host model against what OVMF answers. The case table is the shim's own
// (platform/vboard/shim/VariableProbeCases.cpp, the `varprobe` command); here it runs against the model's runtime
// services table. kOvmfResults holds the results `varprobe` reported on the virtual board: Debian's ovmf 2022.11
// (EDK II 2022.11, OVMF_CODE_4M.fd / OVMF_VARS_4M.fd) on QEMU 7.2 q35. They are observations, not a reading of
// the UEFI specification: where the model disagreed, the model was changed, never these values.
//
// What Size and Attributes mean differs per case; VariableProbeCases.cpp says it beside each group (mostly the
// data size and attributes GetVariable finds after the call, 0 and 0 for no variable).
#pragma once
#include <uefi/Uefi.h>

#include <cstdint>

namespace host::test {

struct OvmfVariableResult {
  const char *Case;
  EFI_STATUS Status;
  uint64_t Size;
  uint64_t Attributes;
};

inline constexpr OvmfVariableResult kOvmfResults[] = {
    {"set-new",                              EFI_SUCCESS,            4,      0x7},
    {"set-rt-without-bs",                    EFI_INVALID_PARAMETER,  0,      0x0},
    {"set-rt-only",                          EFI_INVALID_PARAMETER,  0,      0x0},
    {"set-no-access",                        EFI_INVALID_PARAMETER,  0,      0x0},
    {"set-no-access-size0",                  EFI_INVALID_PARAMETER,  0,      0x0},
    {"set-append-only",                      EFI_NOT_FOUND,          0,      0x0},
    {"set-undefined-attribute",              EFI_INVALID_PARAMETER,  0,      0x0},
    {"set-count-authenticated",              EFI_UNSUPPORTED,        0,      0x0},
    {"set-time-authenticated",               EFI_SECURITY_VIOLATION, 0,      0x0},
    {"set-hardware-error-record",            EFI_INVALID_PARAMETER,  0,      0x0},
    {"set-empty-name",                       EFI_INVALID_PARAMETER,  0,      0x0},
    {"set-size-without-data",                EFI_INVALID_PARAMETER,  0,      0x0},
    {"delete-size0",                         EFI_SUCCESS,            0,      0x0},
    {"delete-attributes0",                   EFI_SUCCESS,            0,      0x0},
    {"delete-attributes0-with-data",         EFI_SUCCESS,            0,      0x0},
    {"delete-no-access",                     EFI_INVALID_PARAMETER,  4,      0x7},
    {"delete-volatile",                      EFI_SUCCESS,            0,      0x0},
    {"delete-missing",                       EFI_NOT_FOUND,          0,      0x0},
    {"delete-missing-attributes0",           EFI_NOT_FOUND,          0,      0x0},
    {"delete-missing-attributes0-with-data", EFI_NOT_FOUND,          0,      0x0},
    {"change-attributes-with-data",          EFI_INVALID_PARAMETER,  4,      0x7},
    {"change-attributes-size0",              EFI_INVALID_PARAMETER,  4,      0x7},
    {"change-to-volatile",                   EFI_INVALID_PARAMETER,  4,      0x7},
    {"change-to-no-access-with-data",        EFI_INVALID_PARAMETER,  4,      0x7},
    {"append-existing",                      EFI_SUCCESS,            6,      0x7},
    {"append-missing",                       EFI_SUCCESS,            2,      0x7},
    {"append-zero-existing",                 EFI_SUCCESS,            4,      0x7},
    {"append-zero-missing",                  EFI_SUCCESS,            0,      0x0},
    {"append-other-attributes",              EFI_INVALID_PARAMETER,  4,      0x7},
    {"rewrite-identical",                    EFI_SUCCESS,            0,      0x7},
    {"rewrite-other-data",                   EFI_SUCCESS,            3,      0x7},
    {"get-exact",                            EFI_SUCCESS,            4,      0x7},
    {"get-larger",                           EFI_SUCCESS,            4,      0x7},
    {"get-too-small",                        EFI_BUFFER_TOO_SMALL,   4,      0x7},
    {"get-null-data-size0",                  EFI_BUFFER_TOO_SMALL,   4,      0x7},
    {"get-null-data-size-fits",              EFI_INVALID_PARAMETER,  4,      0x0},
    {"get-empty-name",                       EFI_NOT_FOUND,          16,     0x0},
    {"get-missing",                          EFI_NOT_FOUND,          16,     0x0},
    {"get-without-attributes",               EFI_SUCCESS,            4,      0x0},
    {"next-too-small",                       EFI_BUFFER_TOO_SMALL,   26,     0x1},
    {"next-fits",                            EFI_SUCCESS,            26,     0x0},
    {"next-unknown-name",                    EFI_INVALID_PARAMETER,  64,     0x1},
    {"next-unknown-guid",                    EFI_INVALID_PARAMETER,  64,     0x1},
    {"next-unterminated",                    EFI_INVALID_PARAMETER,  4,      0x1},
    {"next-size0",                           EFI_INVALID_PARAMETER,  0,      0x1},
    {"order-after-update",                   EFI_SUCCESS,            1,      0x2},
    {"order-volatile-after-nv",              EFI_SUCCESS,            0,      0x2},
    {"query-nv-max",                         EFI_SUCCESS,            33732,  0x0},
    {"query-nv-store",                       EFI_SUCCESS,            262044, 0x0},
    {"query-nv-bs-max",                      EFI_SUCCESS,            33732,  0x0},
    {"query-volatile-max",                   EFI_SUCCESS,            262084, 0x0},
    {"query-volatile-store",                 EFI_SUCCESS,            524260, 0x0},
    {"query-0",                              EFI_INVALID_PARAMETER,  0,      0x0},
    {"query-rt-only",                        EFI_INVALID_PARAMETER,  0,      0x0},
    {"query-no-access",                      EFI_INVALID_PARAMETER,  0,      0x0},
    {"size-at-limit",                        EFI_SUCCESS,            33720,  0x7},
    {"size-over-limit",                      EFI_INVALID_PARAMETER,  0,      0x0},
    {"size-data-at-limit",                   EFI_INVALID_PARAMETER,  0,      0x0},
    {"size-at-limit-volatile",               EFI_SUCCESS,            33720,  0x6},
    {"size-over-limit-volatile",             EFI_SUCCESS,            33721,  0x6},
    {"append-over-limit",                    EFI_INVALID_PARAMETER,  33720,  0x7},
};

}  // namespace host::test
