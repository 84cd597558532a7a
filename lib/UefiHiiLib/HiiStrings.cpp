// Strings of a registered package list through the HII string protocol.
#include <Library/PoolOwner.h>

#include "InternalHiiLib.h"

CHAR8 *EFIAPI HiiGetSupportedLanguages(IN EFI_HII_HANDLE HiiHandle) {
  auto *Strings = InternalHiiProtocol<EFI_HII_STRING_PROTOCOL>();
  if (HiiHandle == nullptr || Strings == nullptr) {
    return nullptr;
  }
  CHAR8 Probe = 0;
  UINTN Size = 0;
  EFI_STATUS Status = Strings->GetLanguages(Strings, HiiHandle, &Probe, &Size);
  if (Status != EFI_BUFFER_TOO_SMALL || Size == 0) {
    return nullptr;
  }
  PoolOwner<CHAR8> Languages(static_cast<CHAR8 *>(AllocateZeroPool(Size + 1)));
  if (!Languages) {
    return nullptr;
  }
  Status = Strings->GetLanguages(Strings, HiiHandle, Languages.Get(), &Size);
  if (EFI_ERROR(Status)) {
    return nullptr;
  }
  return Languages.Release();
}

EFI_STRING_ID EFIAPI HiiSetString(IN EFI_HII_HANDLE HiiHandle, IN EFI_STRING_ID StringId OPTIONAL,
                                  IN CONST EFI_STRING String, IN CONST CHAR8 *SupportedLanguages OPTIONAL) {
  auto *Strings = InternalHiiProtocol<EFI_HII_STRING_PROTOCOL>();
  if (HiiHandle == nullptr || String == nullptr || Strings == nullptr) {
    return 0;
  }
  PoolOwner<CHAR8> Languages(SupportedLanguages == nullptr
                                 ? HiiGetSupportedLanguages(HiiHandle)
                                 : static_cast<CHAR8 *>(AllocateCopyPool(AsciiStrSize(SupportedLanguages),
                                                                         SupportedLanguages)));
  if (!Languages) {
    return 0;
  }
  // The string is added (or set) in each language of the semicolon-separated list; a new string gets its ID
  // from the first language and keeps it in the others.
  CHAR8 *Language = Languages.Get();
  while (*Language != '\0') {
    CHAR8 *Tag = Language;
    while (*Language != '\0' && *Language != ';') {
      Language++;
    }
    if (*Language == ';') {
      *Language++ = '\0';
    }
    EFI_STATUS Status = StringId == 0
                            ? Strings->NewString(Strings, HiiHandle, &StringId, Tag, nullptr, String, nullptr)
                            : Strings->SetString(Strings, HiiHandle, StringId, Tag, String, nullptr);
    if (EFI_ERROR(Status)) {
      return 0;
    }
  }
  return StringId;
}

EFI_STRING EFIAPI HiiGetString(IN EFI_HII_HANDLE HiiHandle, IN EFI_STRING_ID StringId,
                               IN CONST CHAR8 *Language OPTIONAL) {
  auto *Strings = InternalHiiProtocol<EFI_HII_STRING_PROTOCOL>();
  if (HiiHandle == nullptr || StringId == 0 || Strings == nullptr) {
    return nullptr;
  }
  PoolOwner<CHAR8> Languages;
  if (Language == nullptr) {
    // The first language of the package list.
    Languages.Reset(HiiGetSupportedLanguages(HiiHandle));
    if (!Languages) {
      return nullptr;
    }
    for (CHAR8 *Cursor = Languages.Get(); *Cursor != '\0'; Cursor++) {
      if (*Cursor == ';') {
        *Cursor = '\0';
        break;
      }
    }
    Language = Languages.Get();
  }
  CHAR16 Probe = 0;
  UINTN Size = 0;
  EFI_STATUS Status = Strings->GetString(Strings, Language, HiiHandle, StringId, &Probe, &Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL || Size == 0) {
    return nullptr;
  }
  PoolOwner<CHAR16> Text(static_cast<CHAR16 *>(AllocateZeroPool(Size + sizeof(CHAR16))));
  if (!Text) {
    return nullptr;
  }
  Status = Strings->GetString(Strings, Language, HiiHandle, StringId, Text.Get(), &Size, nullptr);
  if (EFI_ERROR(Status)) {
    return nullptr;
  }
  return Text.Release();
}
