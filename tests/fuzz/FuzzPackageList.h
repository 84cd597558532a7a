// Builders of the package lists the UefiHiiLib fuzz targets hand to the library: a list header, one forms package
// around IFR bytes and the end package, plus the few opcodes the targets put around the fuzzed ones so that the
// interesting paths (a matching varstore, a form with labels) are reached at once.
#pragma once
#include <uefi/Guid/MdeModuleHii.h>
#include <uefi/Uefi/UefiInternalFormRepresentation.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

inline const EFI_GUID kFormSetGuid = {0x3c1f9a52, 0x7d40, 0x4e8b, {0x91, 0x0a, 0x5e, 0x27, 0xc4, 0x68, 0xb3, 0x0d}};

inline void Append(Bytes &Out, const Bytes &Part) { Out.insert(Out.end(), Part.begin(), Part.end()); }

inline void AppendGuid(Bytes &Out, const EFI_GUID &Guid) {
  const auto *Raw = reinterpret_cast<const uint8_t *>(&Guid);
  Out.insert(Out.end(), Raw, Raw + sizeof(EFI_GUID));
}

inline Bytes FormSetOp(const EFI_GUID &Guid) {
  Bytes Out = {EFI_IFR_FORM_SET_OP, 0x97};
  AppendGuid(Out, Guid);
  Append(Out, {0x02, 0x00, 0x03, 0x00, 0x00});
  return Out;
}

inline Bytes FormOp(EFI_FORM_ID Id) {
  return {EFI_IFR_FORM_OP, 0x86, static_cast<uint8_t>(Id), static_cast<uint8_t>(Id >> 8), 0x02, 0x00};
}

// A buffer varstore with a one-letter ASCII name.
inline Bytes VarStoreOp(const EFI_GUID &Guid, EFI_VARSTORE_ID Id, uint16_t Size, char Name) {
  Bytes Out = {EFI_IFR_VARSTORE_OP, 0x18};
  AppendGuid(Out, Guid);
  Append(Out, {static_cast<uint8_t>(Id), static_cast<uint8_t>(Id >> 8), static_cast<uint8_t>(Size),
               static_cast<uint8_t>(Size >> 8), static_cast<uint8_t>(Name), 0x00});
  return Out;
}

inline Bytes LabelOp(uint16_t Number) {
  Bytes Out = {EFI_IFR_GUID_OP, 0x15};
  AppendGuid(Out, gEfiIfrTianoGuid);
  Append(Out, {EFI_IFR_EXTEND_OP_LABEL, static_cast<uint8_t>(Number), static_cast<uint8_t>(Number >> 8)});
  return Out;
}

inline Bytes EndOp() { return {EFI_IFR_END_OP, 0x02}; }

// Package list header (GUID, length), a forms package holding Ifr, the end package.
inline Bytes PackageList(const Bytes &Ifr) {
  Bytes List(sizeof(EFI_HII_PACKAGE_LIST_HEADER), 0);
  std::memcpy(List.data(), &kFormSetGuid, sizeof(EFI_GUID));
  const uint32_t FormsHeader = static_cast<uint32_t>((Ifr.size() + 4) & 0xFFFFFF) | uint32_t{EFI_HII_PACKAGE_FORMS} << 24;
  const auto *Header = reinterpret_cast<const uint8_t *>(&FormsHeader);
  List.insert(List.end(), Header, Header + 4);
  Append(List, Ifr);
  Append(List, {0x04, 0x00, 0x00, EFI_HII_PACKAGE_END});
  const uint32_t Length = static_cast<uint32_t>(List.size());
  std::memcpy(List.data() + OFFSET_OF(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), &Length, sizeof(Length));
  return List;
}

}  // namespace fuzz
