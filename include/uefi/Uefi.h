// Everything a UEFI driver sees first: base types, the system table and the service tables.
#pragma once
#include <uefi/UefiBaseType.h>
#include <uefi/UefiSpec.h>
