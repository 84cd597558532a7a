// The page device path of this driver image. Every image links its own copy of common/, so each driver owns one.
#include "common/PageDevicePath.h"

SETUP_PAGE_DEVICE_PATH mSetupPageDevicePath = {
    {{MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}}, {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}},
    {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {END_DEVICE_PATH_LENGTH, 0}},
};
