// The device path that identifies a setup page's driver handle: one vendor media node whose GUID is the page's
// form set GUID, then the end node. The config routing matches a page's config strings to its handle through this
// path (the PATH= element), so its bytes are fixed: 24 bytes, packed, in the layout below.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Protocol/DevicePathNodes.h>

#pragma pack(push, 1)
typedef struct {
  VENDOR_DEVICE_PATH Vendor;     // media (0x04), vendor (0x03), length 20; Guid = the page's form set GUID
  EFI_DEVICE_PATH_PROTOCOL End;  // end of entire device path (0x7F, 0xFF), length 4
} SETUP_PAGE_DEVICE_PATH;
#pragma pack(pop)

static_assert(sizeof(SETUP_PAGE_DEVICE_PATH) == 24);
static_assert(OFFSET_OF(SETUP_PAGE_DEVICE_PATH, Vendor.Guid) == 4);
static_assert(OFFSET_OF(SETUP_PAGE_DEVICE_PATH, End) == 20);

// The driver's one page device path. It lives in the image for the whole boot because it is installed as the
// page handle's device path interface (InstallSetupPage writes its GUID).
extern SETUP_PAGE_DEVICE_PATH mSetupPageDevicePath;
