// UefiLib: helpers over the system table and boot services (MdePkg/Include/Library/UefiLib.h).
#pragma once
#include <uefi/Uefi.h>

// The configuration table registered under TableGuid. EFI_NOT_FOUND (and *Table = NULL) when absent;
// EFI_INVALID_PARAMETER for NULL arguments.
EFI_STATUS EfiGetSystemConfigurationTable(IN EFI_GUID *TableGuid, OUT VOID **Table);

// Creates a notify-signal event at NotifyTpl, registers it for installations of ProtocolGuid and signals it
// once, so that NotifyFunction also sees the instances installed before the call. NULL on failure.
EFI_EVENT EfiCreateProtocolNotifyEvent(IN EFI_GUID *ProtocolGuid, IN EFI_TPL NotifyTpl,
                                       IN EFI_EVENT_NOTIFY NotifyFunction, IN VOID *NotifyContext OPTIONAL,
                                       OUT VOID **Registration);
