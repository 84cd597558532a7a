// GUIDs of the board's own platform protocols, the ones the shim stands in for.
#pragma once
#include <uefi/UefiBaseType.h>

// Installed when the setup pages are wanted.
inline EFI_GUID gPageInstallTriggerGuid = {
    0xE7A97370, 0x00FF, 0x4BBA, {0xBB, 0xA0, 0xD0, 0xBC, 0x20, 0x0C, 0xCE, 0x98}};
// Installed when the firmware update check should run.
inline EFI_GUID gUpdateTriggerGuid = {0xC5D30C2C, 0xD1F6, 0x401B, {0xBB, 0xD3, 0x74, 0xE6, 0xDE, 0x1B, 0x4F, 0x0F}};
// The checkpoint database: its interface is the head of the list of checkpoint entries.
inline EFI_GUID gCheckpointDatabaseGuid = {
    0xF4540D21, 0x18C6, 0x4E74, {0xBC, 0x2D, 0x3C, 0x6F, 0xA0, 0x8D, 0x8B, 0xC6}};
// The boot-manager checkpoint: fired after the boot options exist and before one is booted.
inline EFI_GUID gBootManagerCheckpointGuid = {
    0x16BB17C5, 0x5757, 0x46FC, {0xA3, 0xEF, 0xDB, 0x00, 0xBD, 0xC0, 0xAB, 0xB1}};
