// <ConfigHdr> strings: "GUID=<hex>&NAME=<hex>&PATH=<hex>", lower-case hex, as EDK II's UefiHiiLib builds them
// (the config routing and the form browser compare them character by character).
#include <Library/DevicePathLib.h>
#include <Library/PoolOwner.h>

#include "InternalHiiLib.h"

namespace {

constexpr CHAR16 kLowerHexDigits[] = u"0123456789abcdef";

// Appends Value as Digits lower-case hex digits, most significant first.
CHAR16 *AppendHex(CHAR16 *Out, UINTN Value, UINTN Digits) {
  for (UINTN Index = Digits; Index > 0; Index--) {
    *Out++ = kLowerHexDigits[(Value >> (4 * (Index - 1))) & 0xF];
  }
  return Out;
}

CHAR16 *AppendText(CHAR16 *Out, CONST CHAR16 *Text) {
  while (*Text != u'\0') {
    *Out++ = *Text++;
  }
  return Out;
}

constexpr UINTN kGuidPrefixLength = 5 + 2 * sizeof(EFI_GUID);  // "GUID=" and 32 hex digits

}  // namespace

EFI_STRING EFIAPI HiiConstructConfigHdr(IN CONST EFI_GUID *Guid OPTIONAL, IN CONST CHAR16 *Name OPTIONAL,
                                        IN EFI_HANDLE DriverHandle) {
  UINTN NameLength = Name == nullptr ? 0 : StrLen(Name);
  CONST UINT8 *DevicePath = nullptr;
  UINTN DevicePathSize = 0;
  if (DriverHandle != nullptr) {
    EFI_DEVICE_PATH_PROTOCOL *Path = DevicePathFromHandle(DriverHandle);
    if (Path == nullptr) {
      return nullptr;
    }
    DevicePath = reinterpret_cast<CONST UINT8 *>(Path);
    DevicePathSize = GetDevicePathSize(Path);
  }

  // "GUID=" 32 digits "&NAME=" 4 digits per character "&PATH=" 2 digits per byte, and the terminator.
  UINTN MaxLength = 5 + 2 * sizeof(EFI_GUID) + 6 + 4 * NameLength + 6 + 2 * DevicePathSize + 1;
  auto *Header = static_cast<CHAR16 *>(AllocateZeroPool(MaxLength * sizeof(CHAR16)));
  if (Header == nullptr) {
    return nullptr;
  }
  CHAR16 *Out = AppendText(Header, u"GUID=");
  if (Guid != nullptr) {
    // The GUID's bytes in memory order, not its textual form.
    auto *Bytes = reinterpret_cast<CONST UINT8 *>(Guid);
    for (UINTN Index = 0; Index < sizeof(EFI_GUID); Index++) {
      Out = AppendHex(Out, Bytes[Index], 2);
    }
  }
  Out = AppendText(Out, u"&NAME=");
  for (UINTN Index = 0; Index < NameLength; Index++) {
    Out = AppendHex(Out, Name[Index], 4);
  }
  Out = AppendText(Out, u"&PATH=");
  for (UINTN Index = 0; Index < DevicePathSize; Index++) {
    Out = AppendHex(Out, DevicePath[Index], 2);
  }
  *Out = u'\0';
  return Header;
}

BOOLEAN EFIAPI HiiIsConfigHdrMatch(IN CONST EFI_STRING ConfigHdr, IN CONST EFI_GUID *Guid OPTIONAL,
                                   IN CONST CHAR16 *Name OPTIONAL) {
  if (ConfigHdr == nullptr) {
    return FALSE;
  }
  PoolOwner<CHAR16> Expected(HiiConstructConfigHdr(Guid, Name, nullptr));
  if (!Expected) {
    return FALSE;
  }
  if (Guid != nullptr && StrnCmp(ConfigHdr, Expected.Get(), kGuidPrefixLength) != 0) {
    return FALSE;
  }
  // "&NAME=<hex>&PATH=" must occur in the header; the path itself is not compared.
  if (Name != nullptr && StrStr(ConfigHdr, Expected.Get() + kGuidPrefixLength) == nullptr) {
    return FALSE;
  }
  return TRUE;
}
