// Image entry of every driver. _ModuleEntryPoint (the PE entry on firmware, the one exported symbol of a host
// image) runs the library constructors, then the driver's ProcessModuleEntryPointList, which each driver defines to
// call its own entry point; a failing entry runs the library destructors before its status is returned.
#pragma once
#include <uefi/Uefi.h>

#if defined(_WIN32)
#define EFI_IMAGE_EXPORT
#else
#define EFI_IMAGE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" EFI_IMAGE_EXPORT EFI_STATUS EFIAPI _ModuleEntryPoint(IN EFI_HANDLE ImageHandle,
                                                                IN EFI_SYSTEM_TABLE *SystemTable);

// Library constructors: the table globals and the HOB list, in the order of gLibraryConstructorList (ended by a
// null entry). ProcessLibraryConstructorList stops at the first failure and returns its status.
typedef EFI_STATUS (*LIBRARY_CONSTRUCTOR)(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
extern const LIBRARY_CONSTRUCTOR gLibraryConstructorList[];

EFI_STATUS ProcessLibraryConstructorList(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
VOID ProcessLibraryDestructorList(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);

// Defined by each driver.
EFI_STATUS EFIAPI ProcessModuleEntryPointList(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
