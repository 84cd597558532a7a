// The config string grammar of the HII config routing (see ConfigString.h). Every scan is bounded by the view it
// was given: a config string from a driver is outside data.
#include <host/hii/ConfigString.h>

#include <cstring>

namespace host::hii {
namespace {

constexpr char16_t kHexDigits[] = u"0123456789abcdef";

bool StartsWith(std::u16string_view Text, size_t Pos, std::u16string_view Prefix) {
  return Pos <= Text.size() && Text.substr(Pos).starts_with(Prefix);
}

int HexValue(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

void AppendHexByte(std::u16string &Out, uint8_t Byte) {
  Out.push_back(kHexDigits[Byte >> 4]);
  Out.push_back(kHexDigits[Byte & 0xF]);
}

// At least four digits, more when the value needs them (printf's "%04x").
void AppendHex16(std::u16string &Out, uint64_t Value) {
  int Shift = 12;
  while (Shift < 60 && (Value >> (Shift + 4)) != 0) Shift += 4;
  for (; Shift >= 0; Shift -= 4) Out.push_back(kHexDigits[(Value >> Shift) & 0xF]);
}

// Index of the next '&' at or after Pos, or the end.
size_t ValueEnd(std::u16string_view Text, size_t Pos) {
  size_t Amp = Text.find(u'&', Pos);
  return Amp == std::u16string_view::npos ? Text.size() : Amp;
}

// Decodes an even number of hex digits into bytes in order; nullopt for odd lengths or other characters.
std::optional<std::vector<uint8_t>> DecodeHexBytes(std::u16string_view Digits) {
  if (Digits.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> Bytes;
  for (size_t I = 0; I < Digits.size(); I += 2) {
    int High = HexValue(Digits[I]);
    int Low = HexValue(Digits[I + 1]);
    if (High < 0 || Low < 0) return std::nullopt;
    Bytes.push_back(static_cast<uint8_t>(High * 16 + Low));
  }
  return Bytes;
}

}  // namespace

void HiiToLower(std::u16string &Text) {
  bool InValue = false;
  for (char16_t &C : Text) {
    if (C == u'=') {
      InValue = true;
    } else if (C == u'&') {
      InValue = false;
    } else if (InValue && C >= u'A' && C <= u'F') {
      C = static_cast<char16_t>(C - u'A' + u'a');
    }
  }
}

std::u16string HexOfBytes(std::span<const uint8_t> Bytes) {
  std::u16string Out;
  for (uint8_t Byte : Bytes) AppendHexByte(Out, Byte);
  return Out;
}

std::u16string HexOfName(std::u16string_view Name) {
  std::u16string Out;
  for (char16_t C : Name) AppendHex16(Out, C);
  return Out;
}

std::u16string ConfigHeader(const EFI_GUID &Guid, std::u16string_view Name, std::span<const uint8_t> DevicePath) {
  const auto *GuidBytes = reinterpret_cast<const uint8_t *>(&Guid);
  return u"GUID=" + HexOfBytes({GuidBytes, sizeof(EFI_GUID)}) + u"&NAME=" + HexOfName(Name) + u"&PATH=" +
         HexOfBytes(DevicePath);
}

std::optional<ConfigHeaderFields> ParseConfigHeader(std::u16string_view Text) {
  if (!StartsWith(Text, 0, u"GUID=")) return std::nullopt;
  ConfigHeaderFields Fields;
  size_t Pos = 5;
  size_t End = ValueEnd(Text, Pos);
  auto GuidBytes = DecodeHexBytes(Text.substr(Pos, End - Pos));
  if (!GuidBytes || GuidBytes->size() != sizeof(EFI_GUID)) return std::nullopt;
  std::memcpy(&Fields.Guid, GuidBytes->data(), sizeof(EFI_GUID));
  Pos = End;
  if (StartsWith(Text, Pos, u"&NAME=")) {
    Pos += 6;
    End = ValueEnd(Text, Pos);
    std::u16string_view Digits = Text.substr(Pos, End - Pos);
    if (Digits.size() % 4 != 0) return std::nullopt;
    std::u16string Name;
    for (size_t I = 0; I < Digits.size(); I += 4) {
      auto Unit = DecodeHexBytes(Digits.substr(I, 4));
      if (!Unit) return std::nullopt;
      Name.push_back(static_cast<char16_t>((*Unit)[0] << 8 | (*Unit)[1]));
    }
    Fields.Name = std::move(Name);
    Pos = End;
  }
  if (!StartsWith(Text, Pos, u"&PATH=")) return std::nullopt;
  Pos += 6;
  End = ValueEnd(Text, Pos);
  auto Path = DecodeHexBytes(Text.substr(Pos, End - Pos));
  if (!Path) return std::nullopt;
  Fields.DevicePath = std::move(*Path);
  Fields.End = End;
  return Fields;
}

uint64_t HexNumber::AsUint64() const {
  uint64_t Value = 0;
  for (size_t I = 0; I < Bytes.size() && I < sizeof(uint64_t); I++) Value |= uint64_t{Bytes[I]} << (8 * I);
  return Value;
}

HexNumber ReadHexNumber(std::u16string_view Text) {
  HexNumber Number;
  Number.Digits = ValueEnd(Text, 0);
  Number.Bytes.assign((Number.Digits + 1) / 2, 0);
  // The last digit is the least significant one.
  for (size_t Index = 0; Index < Number.Digits; Index++) {
    int Digit = HexValue(Text[Number.Digits - Index - 1]);
    if (Digit < 0) Digit = 0;
    if (Index % 2 == 0) {
      Number.Bytes[Index / 2] = static_cast<uint8_t>(Digit);
    } else {
      Number.Bytes[Index / 2] = static_cast<uint8_t>((Digit << 4) + Number.Bytes[Index / 2]);
    }
  }
  return Number;
}

size_t ConfigStringLength(std::u16string_view Text) {
  size_t Next = Text.find(u"&GUID=");
  return Next == std::u16string_view::npos ? Text.size() : Next;
}

BlockToConfigResult BlockToConfig(std::u16string_view Request, std::span<const uint8_t> Block) {
  BlockToConfigResult Result;
  auto Fail = [&Result](EFI_STATUS Status, size_t Progress) {
    Result.Status = Status;
    Result.Progress = Progress;
    Result.Config.clear();
    return Result;
  };
  if (!StartsWith(Request, 0, u"GUID=")) return Fail(EFI_INVALID_PARAMETER, 0);
  size_t Pos = Request.find(u"PATH=");
  if (Pos == std::u16string_view::npos) return Fail(EFI_INVALID_PARAMETER, Request.empty() ? 0 : Request.size() - 1);
  Pos = ValueEnd(Request, Pos);
  if (Pos == Request.size()) {
    Result.Config = std::u16string(Request);
    HiiToLower(Result.Config);
    Result.Progress = Pos;
    return Result;
  }
  Pos++;  // the '&' ends the header and stays in the answer
  Result.Config = std::u16string(Request.substr(0, Pos));
  while (Pos < Request.size() && StartsWith(Request, Pos, u"OFFSET=")) {
    const size_t ElementStart = Pos;
    Pos += 7;
    HexNumber Offset = ReadHexNumber(Request.substr(Pos));
    Pos += Offset.Digits;
    if (!StartsWith(Request, Pos, u"&WIDTH=")) return Fail(EFI_INVALID_PARAMETER, ElementStart - 1);
    Pos += 7;
    HexNumber Width = ReadHexNumber(Request.substr(Pos));
    Pos += Width.Digits;
    if (Pos < Request.size() && Request[Pos] != u'&') return Fail(EFI_INVALID_PARAMETER, ElementStart - 1);
    const uint64_t First = Offset.AsUint64();
    const uint64_t Count = Width.AsUint64();
    if (First > Block.size() || Count > Block.size() - First) return Fail(EFI_DEVICE_ERROR, Pos);
    Result.Config.append(Request.substr(ElementStart, Pos - ElementStart));
    Result.Config.append(u"&VALUE=");
    for (uint64_t Index = Count; Index > 0; Index--) AppendHexByte(Result.Config, Block[First + Index - 1]);
    if (Pos == Request.size()) break;
    Result.Config.push_back(u'&');
    Pos++;
  }
  if (Pos < Request.size()) return Fail(EFI_INVALID_PARAMETER, Pos - 1);
  HiiToLower(Result.Config);
  Result.Progress = Pos;
  return Result;
}

ConfigToBlockResult ConfigToBlock(std::u16string_view Resp, std::span<uint8_t> Block, bool HaveBlock) {
  ConfigToBlockResult Result;
  Result.BlockSize = Block.size();
  auto Fail = [&Result](size_t Progress) {
    Result.Status = EFI_INVALID_PARAMETER;
    Result.Progress = Progress;
    return Result;
  };
  if (!StartsWith(Resp, 0, u"GUID=")) return Fail(0);
  size_t Pos = Resp.find(u"PATH=");
  if (Pos == std::u16string_view::npos) return Fail(Resp.size());
  Pos = ValueEnd(Resp, Pos);
  if (Pos == Resp.size()) return Fail(Pos);
  uint64_t MaxBlockSize = 0;
  while (Pos < Resp.size() && StartsWith(Resp, Pos, u"&OFFSET=")) {
    const size_t ElementStart = Pos;
    Pos += 8;
    HexNumber Offset = ReadHexNumber(Resp.substr(Pos));
    Pos += Offset.Digits;
    if (!StartsWith(Resp, Pos, u"&WIDTH=")) return Fail(ElementStart);
    Pos += 7;
    HexNumber Width = ReadHexNumber(Resp.substr(Pos));
    Pos += Width.Digits;
    if (!StartsWith(Resp, Pos, u"&VALUE=")) return Fail(ElementStart);
    Pos += 7;
    HexNumber Value = ReadHexNumber(Resp.substr(Pos));
    Pos += Value.Digits;
    if (Pos < Resp.size() && Resp[Pos] != u'&') return Fail(ElementStart);
    const uint64_t First = Offset.AsUint64();
    const uint64_t Count = Width.AsUint64();
    if (First > UINT64_MAX - Count) return Fail(ElementStart);
    if (HaveBlock && First + Count <= Block.size()) {
      // VALUE is a number: bytes beyond its digits are zero.
      for (uint64_t Index = 0; Index < Count; Index++) {
        Block[First + Index] = Index < Value.Bytes.size() ? Value.Bytes[Index] : 0;
      }
    }
    if (First + Count > MaxBlockSize) MaxBlockSize = First + Count;
  }
  if (Pos < Resp.size()) return Fail(Pos);
  Result.Progress = Resp.size();
  if (MaxBlockSize > Block.size()) {
    Result.BlockSize = MaxBlockSize;
    Result.Status = HaveBlock ? EFI_INVALID_PARAMETER : EFI_BUFFER_TOO_SMALL;
    return Result;
  }
  if (!HaveBlock) return Fail(0);
  Result.BlockSize = MaxBlockSize == 0 ? 0 : MaxBlockSize - 1;
  return Result;
}

std::vector<BlockName> RequestBlocks(std::u16string_view Request) {
  std::vector<BlockName> Blocks;
  size_t Pos = Request.find(u"&OFFSET=");
  while (Pos != std::u16string_view::npos && StartsWith(Request, Pos, u"&OFFSET=")) {
    Pos += 8;
    HexNumber Offset = ReadHexNumber(Request.substr(Pos));
    Pos += Offset.Digits;
    if (!StartsWith(Request, Pos, u"&WIDTH=")) break;
    Pos += 7;
    HexNumber Width = ReadHexNumber(Request.substr(Pos));
    Pos += Width.Digits;
    Blocks.push_back({Offset.AsUint64(), Width.AsUint64()});
    if (Pos >= Request.size()) break;
  }
  return Blocks;
}

bool HasRequestElements(std::u16string_view Request) {
  size_t Pos = Request.find(u"PATH=");
  if (Pos == std::u16string_view::npos) return false;
  Pos = ValueEnd(Request, Pos);
  return Pos < Request.size() && Pos + 1 < Request.size();
}

std::u16string BlockRequestElements(std::span<const BlockName> Blocks) {
  std::u16string Out;
  for (const BlockName &Block : Blocks) {
    Out += u"&OFFSET=";
    AppendHex16(Out, Block.Offset);
    Out += u"&WIDTH=";
    AppendHex16(Out, Block.Width);
  }
  return Out;
}

}  // namespace host::hii
