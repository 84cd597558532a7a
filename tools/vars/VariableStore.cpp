#include "VariableStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace varstore {
namespace {

// Firmware volume header (PI specification): signature "_FVH" at 40, header length at 48.
constexpr size_t kFvSignatureOffset = 40;
constexpr size_t kFvLengthOffset = 32;
constexpr size_t kFvHeaderLengthOffset = 48;
constexpr size_t kFvMinimumHeader = 56;

// Variable store header: signature GUID, UINT32 size, UINT8 format, UINT8 state, 6 reserved bytes.
constexpr size_t kStoreHeaderSize = 28;
constexpr uint8_t kStoreFormatted = 0x5A;
constexpr Guid kAuthenticatedStoreGuid = {0x78, 0x2C, 0xF3, 0xAA, 0x7B, 0x94, 0x9A, 0x43,
                                          0xA1, 0x80, 0x2E, 0x14, 0x4E, 0xC3, 0x77, 0x92};
constexpr Guid kPlainStoreGuid = {0x16, 0x36, 0xCF, 0xDD, 0x75, 0x32, 0x64, 0x41,
                                  0x98, 0xB6, 0xFE, 0x85, 0x70, 0x7F, 0xFE, 0x7D};

// Variable headers: StartId 0x55AA, State, Attributes; the name and data sizes and the vendor GUID sit at
// different offsets in the authenticated (60-byte) and plain (32-byte) headers.
constexpr uint16_t kStartId = 0x55AA;
struct HeaderLayout {
  size_t Size, NameSize, DataSize, VendorGuid;
};
constexpr HeaderLayout kAuthenticatedHeader = {60, 36, 40, 44};
constexpr HeaderLayout kPlainHeader = {32, 8, 12, 16};

uint32_t Read32(std::span<const uint8_t> Bytes, size_t Offset) {
  return Bytes[Offset] | Bytes[Offset + 1] << 8 | Bytes[Offset + 2] << 16 | static_cast<uint32_t>(Bytes[Offset + 3]) << 24;
}
uint16_t Read16(std::span<const uint8_t> Bytes, size_t Offset) {
  return static_cast<uint16_t>(Bytes[Offset] | Bytes[Offset + 1] << 8);
}
uint64_t Read64(std::span<const uint8_t> Bytes, size_t Offset) {
  return Read32(Bytes, Offset) | static_cast<uint64_t>(Read32(Bytes, Offset + 4)) << 32;
}
size_t AlignUp4(size_t Value) { return (Value + 3) & ~static_cast<size_t>(3); }

// The store region [begin, end) inside the file, or an error.
struct Region {
  size_t Begin = 0, End = 0;
  bool Authenticated = false;
};

std::optional<Region> LocateStore(std::span<const uint8_t> File, std::string &Error) {
  if (File.size() < kFvMinimumHeader || std::memcmp(File.data() + kFvSignatureOffset, "_FVH", 4) != 0) {
    Error = "no firmware volume header (_FVH) at the start";
    return std::nullopt;
  }
  uint64_t VolumeLength = Read64(File, kFvLengthOffset);
  size_t HeaderLength = Read16(File, kFvHeaderLengthOffset);
  if (VolumeLength > File.size() || HeaderLength < kFvMinimumHeader || HeaderLength + kStoreHeaderSize > VolumeLength) {
    Error = "firmware volume length or header length outside the file";
    return std::nullopt;
  }
  Guid Signature;
  std::memcpy(Signature.data(), File.data() + HeaderLength, Signature.size());
  Region Store;
  if (Signature == kAuthenticatedStoreGuid) {
    Store.Authenticated = true;
  } else if (Signature != kPlainStoreGuid) {
    Error = "unknown variable store signature " + FormatGuid(Signature);
    return std::nullopt;
  }
  uint32_t StoreSize = Read32(File, HeaderLength + 16);
  if (File[HeaderLength + 20] != kStoreFormatted) {
    Error = "variable store not formatted";
    return std::nullopt;
  }
  if (StoreSize < kStoreHeaderSize || StoreSize > VolumeLength - HeaderLength) {
    Error = "variable store size outside the volume";
    return std::nullopt;
  }
  Store.Begin = AlignUp4(HeaderLength + kStoreHeaderSize);
  Store.End = HeaderLength + StoreSize;
  return Store;
}

// Reads the variable at Offset; nullopt (and Error) when its header or contents leave the region.
std::optional<Variable> ReadVariable(std::span<const uint8_t> File, const Region &Store, size_t Offset,
                                     size_t &Next, std::string &Error) {
  const HeaderLayout &Layout = Store.Authenticated ? kAuthenticatedHeader : kPlainHeader;
  if (Store.End - Offset < Layout.Size) {
    Error = "variable header at " + std::to_string(Offset) + " runs past the store";
    return std::nullopt;
  }
  uint32_t NameSize = Read32(File, Offset + Layout.NameSize);
  uint32_t DataSize = Read32(File, Offset + Layout.DataSize);
  size_t NameOffset = Offset + Layout.Size;
  if (NameSize > Store.End - NameOffset || DataSize > Store.End - NameOffset - NameSize) {
    Error = "variable at " + std::to_string(Offset) + " has sizes past the end of the store";
    return std::nullopt;
  }
  Variable Result;
  Result.Offset = Offset;
  Result.State = File[Offset + 2];
  Result.Attributes = Read32(File, Offset + 4);
  std::memcpy(Result.VendorGuid.data(), File.data() + Offset + Layout.VendorGuid, Result.VendorGuid.size());
  for (size_t Index = 0; Index + 1 < NameSize; Index += 2) {
    char16_t Character = Read16(File, NameOffset + Index);
    if (Character == 0) break;
    Result.Name.push_back(Character);
  }
  auto Data = File.subspan(NameOffset + NameSize, DataSize);
  Result.Data.assign(Data.begin(), Data.end());
  Next = AlignUp4(NameOffset + NameSize + DataSize);
  return Result;
}

bool SameVariable(const Variable &A, const Variable &B) { return A.Name == B.Name && A.VendorGuid == B.VendorGuid; }

}  // namespace

Store ReadStore(std::span<const uint8_t> File) {
  Store Result;
  std::optional<Region> Region = LocateStore(File, Result.Error);
  if (!Region) return Result;
  Result.Authenticated = Region->Authenticated;

  std::vector<Variable> Added, InTransition;
  size_t Offset = Region->Begin;
  while (Offset + 2 <= Region->End && Read16(File, Offset) == kStartId) {
    size_t Next = 0;
    std::optional<Variable> Found = ReadVariable(File, *Region, Offset, Next, Result.Error);
    if (!Found) break;
    if (Found->State == kStateAdded) {
      Added.push_back(std::move(*Found));
    } else if (Found->State == (kStateAdded & kStateInDeletedTransition)) {
      InTransition.push_back(std::move(*Found));
    }
    Offset = Next;
  }
  for (Variable &Candidate : InTransition) {
    bool Replaced = false;
    for (const Variable &Live : Added) Replaced = Replaced || SameVariable(Live, Candidate);
    if (!Replaced) Added.push_back(std::move(Candidate));
  }
  std::stable_sort(Added.begin(), Added.end(), [](const Variable &A, const Variable &B) { return A.Offset < B.Offset; });
  Result.Variables = std::move(Added);
  return Result;
}

std::string FormatGuid(const Guid &Value) {
  char Text[37];
  std::snprintf(Text, sizeof(Text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", Value[3],
                Value[2], Value[1], Value[0], Value[5], Value[4], Value[7], Value[6], Value[8], Value[9], Value[10],
                Value[11], Value[12], Value[13], Value[14], Value[15]);
  return Text;
}

bool ParseGuidText(const std::string &Input, Guid &Value) {
  std::string Text = Input;
  if (Text.size() == 38 && Text.front() == '{' && Text.back() == '}') Text = Text.substr(1, 36);
  if (Text.size() != 36 || Text[8] != '-' || Text[13] != '-' || Text[18] != '-' || Text[23] != '-') return false;
  auto Hex = [&](size_t At, uint8_t &Byte) {
    unsigned Parsed = 0;
    for (size_t Index = At; Index < At + 2; Index++) {
      char C = Text[Index];
      int Digit = C >= '0' && C <= '9' ? C - '0' : C >= 'a' && C <= 'f' ? C - 'a' + 10 : C >= 'A' && C <= 'F' ? C - 'A' + 10 : -1;
      if (Digit < 0) return false;
      Parsed = Parsed * 16 + static_cast<unsigned>(Digit);
    }
    Byte = static_cast<uint8_t>(Parsed);
    return true;
  };
  // Text positions of the stored bytes 0..15 (Data1..Data3 are little-endian in memory).
  constexpr size_t kPositions[16] = {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34};
  for (size_t Index = 0; Index < 16; Index++) {
    if (!Hex(kPositions[Index], Value[Index])) return false;
  }
  return true;
}

std::string PrintableName(const std::u16string &Name) {
  std::string Text;
  for (char16_t Character : Name) {
    char Escape[8];
    if (Character > 0x20 && Character < 0x7F && Character != '\\') {
      Text.push_back(static_cast<char>(Character));
    } else if (Character < 0x100) {
      std::snprintf(Escape, sizeof(Escape), "\\x%02X", static_cast<unsigned>(Character));
      Text += Escape;
    } else {
      std::snprintf(Escape, sizeof(Escape), "\\u%04X", static_cast<unsigned>(Character));
      Text += Escape;
    }
  }
  return Text;
}

}  // namespace varstore
