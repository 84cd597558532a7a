// String packages: reading the string blocks of a registered package into a table, and writing a table back as a
// package (UCS-2 blocks, skip blocks for IDs without text, an end block).
#include <host/hii/HiiDatabase.h>

#include <cstring>

namespace host::hii {
namespace {

constexpr size_t kLanguageOffset = OFFSET_OF(EFI_HII_STRING_PACKAGE_HDR, Language);

// Reads a null-terminated string of Unit-sized characters starting at Pos; nullopt when it runs off the end.
std::optional<std::u16string> ReadText(std::span<const uint8_t> Bytes, size_t &Pos, size_t Unit) {
  std::u16string Text;
  while (Pos + Unit <= Bytes.size()) {
    char16_t C = Unit == 2 ? static_cast<char16_t>(Bytes[Pos] | Bytes[Pos + 1] << 8) : Bytes[Pos];
    Pos += Unit;
    if (C == 0) return Text;
    Text.push_back(C);
  }
  return std::nullopt;
}

uint32_t ReadLe(std::span<const uint8_t> Bytes, size_t Pos, size_t Count) {
  uint32_t Value = 0;
  for (size_t I = 0; I < Count; I++) Value |= uint32_t{Bytes[Pos + I]} << (8 * I);
  return Value;
}

// String IDs are 16 bits: a package whose blocks take IDs past the last one is malformed (counting on would wrap
// to ID 0, which names no string, and put later strings under the IDs of earlier ones).
constexpr uint32_t kLastStringId = 0xFFFF;

// Walks the string blocks; false on a block the model does not know, one that runs off the end, or one that takes
// IDs past the last.
bool ReadBlocks(std::span<const uint8_t> Blocks, StringPackage &Out) {
  uint32_t Next = 1;  // the ID the next string block takes; kLastStringId + 1 once all are taken
  size_t Pos = 0;
  auto Need = [&](size_t Count) { return Pos + Count <= Blocks.size(); };
  auto AddText = [&](size_t Unit) {
    auto Text = ReadText(Blocks, Pos, Unit);
    if (!Text || Next > kLastStringId) return false;
    Out.Strings[static_cast<EFI_STRING_ID>(Next++)] = std::move(*Text);
    return true;
  };
  auto Skip = [&](uint32_t Count) {
    Next += Count;
    return Next <= kLastStringId + 1;
  };
  while (Need(1)) {
    const uint8_t Type = Blocks[Pos++];
    switch (Type) {
      case EFI_HII_SIBT_END:
        Out.MaxStringId = static_cast<EFI_STRING_ID>(Next - 1);  // Next - 1 <= kLastStringId
        return true;
      case EFI_HII_SIBT_STRING_UCS2:
      case EFI_HII_SIBT_STRING_SCSU:
        if (!AddText(Type == EFI_HII_SIBT_STRING_UCS2 ? 2 : 1)) return false;
        break;
      case EFI_HII_SIBT_STRING_UCS2_FONT:
      case EFI_HII_SIBT_STRING_SCSU_FONT:
        if (!Need(1)) return false;
        Pos++;  // font identifier
        if (!AddText(Type == EFI_HII_SIBT_STRING_UCS2_FONT ? 2 : 1)) return false;
        break;
      case EFI_HII_SIBT_STRINGS_UCS2:
      case EFI_HII_SIBT_STRINGS_SCSU:
      case EFI_HII_SIBT_STRINGS_UCS2_FONT:
      case EFI_HII_SIBT_STRINGS_SCSU_FONT: {
        const bool Font = Type == EFI_HII_SIBT_STRINGS_UCS2_FONT || Type == EFI_HII_SIBT_STRINGS_SCSU_FONT;
        if (!Need(Font ? 3 : 2)) return false;
        if (Font) Pos++;
        const uint32_t Count = ReadLe(Blocks, Pos, 2);
        Pos += 2;
        const size_t Unit = (Type == EFI_HII_SIBT_STRINGS_UCS2 || Type == EFI_HII_SIBT_STRINGS_UCS2_FONT) ? 2 : 1;
        for (uint32_t I = 0; I < Count; I++) {
          if (!AddText(Unit)) return false;
        }
        break;
      }
      case EFI_HII_SIBT_DUPLICATE: {
        if (!Need(2) || Next > kLastStringId) return false;
        auto Original = Out.Strings.find(static_cast<EFI_STRING_ID>(ReadLe(Blocks, Pos, 2)));
        Pos += 2;
        if (Original != Out.Strings.end()) Out.Strings[static_cast<EFI_STRING_ID>(Next)] = Original->second;
        Next++;
        break;
      }
      case EFI_HII_SIBT_SKIP1:
        if (!Need(1) || !Skip(Blocks[Pos++])) return false;
        break;
      case EFI_HII_SIBT_SKIP2:
        if (!Need(2)) return false;
        Pos += 2;
        if (!Skip(ReadLe(Blocks, Pos - 2, 2))) return false;
        break;
      case EFI_HII_SIBT_EXT1:
      case EFI_HII_SIBT_EXT2:
      case EFI_HII_SIBT_EXT4: {
        // Extended blocks (fonts) carry their length, the block type byte included; they hold no string.
        const size_t LengthSize = Type == EFI_HII_SIBT_EXT1 ? 1 : Type == EFI_HII_SIBT_EXT2 ? 2 : 4;
        if (!Need(1 + LengthSize)) return false;
        const uint32_t Length = ReadLe(Blocks, Pos + 1, LengthSize);
        if (Length < 2 + LengthSize || Pos - 1 + Length > Blocks.size()) return false;
        Pos = Pos - 1 + Length;
        break;
      }
      default:
        return false;
    }
  }
  return false;  // no end block
}

void AppendLe(std::vector<uint8_t> &Out, uint32_t Value, size_t Count) {
  for (size_t I = 0; I < Count; I++) Out.push_back(static_cast<uint8_t>(Value >> (8 * I)));
}

}  // namespace

std::optional<StringPackage> ParseStringPackage(std::span<const uint8_t> Package) {
  if (Package.size() < kLanguageOffset + 1) return std::nullopt;
  const uint32_t Length = ReadLe(Package, 0, 3);
  if (Package[3] != EFI_HII_PACKAGE_STRINGS || Length > Package.size() || Length < kLanguageOffset + 1) {
    return std::nullopt;
  }
  Package = Package.first(Length);
  const uint32_t HdrSize = ReadLe(Package, 4, 4);
  const uint32_t StringInfoOffset = ReadLe(Package, 8, 4);
  if (HdrSize > Length || StringInfoOffset > Length || HdrSize < kLanguageOffset + 1) return std::nullopt;
  StringPackage Out;
  for (size_t I = 0; I < Out.LanguageWindow.size(); I++) {
    Out.LanguageWindow[I] = static_cast<CHAR16>(ReadLe(Package, 12 + 2 * I, 2));
  }
  Out.LanguageName = static_cast<EFI_STRING_ID>(ReadLe(Package, 44, 2));
  for (size_t I = kLanguageOffset; I < HdrSize && Package[I] != 0; I++) Out.Language.push_back(static_cast<char>(Package[I]));
  if (!ReadBlocks(Package.subspan(StringInfoOffset), Out)) return std::nullopt;
  return Out;
}

std::vector<uint8_t> BuildStringPackage(const StringPackage &Strings) {
  const uint32_t HdrSize = static_cast<uint32_t>(kLanguageOffset + Strings.Language.size() + 1);
  std::vector<uint8_t> Out;
  AppendLe(Out, 0, 4);  // package header, filled in at the end
  AppendLe(Out, HdrSize, 4);
  AppendLe(Out, HdrSize, 4);
  for (CHAR16 C : Strings.LanguageWindow) AppendLe(Out, C, 2);
  AppendLe(Out, Strings.LanguageName, 2);
  Out.insert(Out.end(), Strings.Language.begin(), Strings.Language.end());
  Out.push_back(0);
  EFI_STRING_ID Next = 1;
  auto Skip = [&Out](uint32_t Count) {
    while (Count > 0) {
      const uint32_t Step = Count > 0xFFFF ? 0xFFFF : Count;
      if (Step <= 0xFF) {
        Out.push_back(EFI_HII_SIBT_SKIP1);
        Out.push_back(static_cast<uint8_t>(Step));
      } else {
        Out.push_back(EFI_HII_SIBT_SKIP2);
        AppendLe(Out, Step, 2);
      }
      Count -= Step;
    }
  };
  for (const auto &[Id, Text] : Strings.Strings) {
    if (Id < Next) continue;
    Skip(Id - Next);
    Out.push_back(EFI_HII_SIBT_STRING_UCS2);
    for (char16_t C : Text) AppendLe(Out, C, 2);
    AppendLe(Out, 0, 2);
    Next = static_cast<EFI_STRING_ID>(Id + 1);
  }
  if (Strings.MaxStringId >= Next) Skip(Strings.MaxStringId - Next + 1);
  Out.push_back(EFI_HII_SIBT_END);
  const uint32_t Header = static_cast<uint32_t>(Out.size()) | uint32_t{EFI_HII_PACKAGE_STRINGS} << 24;
  std::memcpy(Out.data(), &Header, sizeof(Header));
  return Out;
}

}  // namespace host::hii
