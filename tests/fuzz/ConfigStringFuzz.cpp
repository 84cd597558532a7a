// Config strings reach the host model's config routing from drivers and from the browser: its grammar must stay
// inside the string and the block it is given, report positions inside the string, and its two conversions must
// agree with each other (what BlockToConfig answers, ConfigToBlock reads back into the same bytes).
#include <host/hii/ConfigString.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace host::hii;

void Check(bool Condition) {
  if (!Condition) std::abort();
}

// One character per input byte, so that seeds and dictionaries are plain ASCII text.
std::u16string Widen(const uint8_t *Data, size_t Size) {
  std::u16string Text;
  for (size_t Index = 0; Index < Size; Index++) Text.push_back(static_cast<char16_t>(Data[Index]));
  return Text;
}

// A header that parses is the one ConfigHeader builds from its fields (values compared in lower case).
void CheckHeader(const std::u16string &Text) {
  auto Fields = ParseConfigHeader(Text);
  if (!Fields) return;
  Check(Fields->End <= Text.size());
  if (!Fields->Name) return;
  std::u16string Lower = Text.substr(0, Fields->End);
  HiiToLower(Lower);
  Check(ConfigHeader(Fields->Guid, *Fields->Name, Fields->DevicePath) == Lower);
}

void CheckHexNumber(const std::u16string &Text) {
  HexNumber Number = ReadHexNumber(Text);
  Check(Number.Digits <= Text.size());
  Check(Number.Bytes.size() == (Number.Digits + 1) / 2);
}

// The index just after the header's PATH value, as both conversions find it.
size_t HeaderEnd(const std::u16string &Text) {
  size_t Path = Text.find(u"PATH=");
  if (Path == std::u16string::npos) return Text.size();
  size_t Amp = Text.find(u'&', Path);
  return Amp == std::u16string::npos ? Text.size() : Amp;
}

void CheckBlockToConfig(const std::u16string &Request, const std::vector<uint8_t> &Block) {
  BlockToConfigResult Answer = BlockToConfig(Request, Block);
  Check(Answer.Progress <= Request.size());
  if (EFI_ERROR(Answer.Status)) {
    Check(Answer.Status == EFI_INVALID_PARAMETER || Answer.Status == EFI_DEVICE_ERROR);
    Check(Answer.Config.empty());
    return;
  }
  Check(Answer.Config.starts_with(u"GUID="));
  // Only an answer with blocks carries values to read back, and only under a well-formed header: the answer's
  // values are lower-cased up to the next '&' (as EDK II does), which may also change the keywords of a header
  // whose elements are not separated by '&'. A request ending in '&' is answered with that '&' kept (EDK II
  // too), which no <ConfigResp> reader accepts.
  if (Answer.Config.size() <= HeaderEnd(Request) + 1 || !ParseConfigHeader(Request) || Request.ends_with(u'&')) {
    return;
  }

  // Reading the answer into a copy of the block changes nothing ...
  std::vector<uint8_t> Same = Block;
  ConfigToBlockResult Back = ConfigToBlock(Answer.Config, Same);
  Check(Back.Status == EFI_SUCCESS);
  Check(Back.Progress == Answer.Config.size());
  Check(Back.BlockSize < Block.size() || Back.BlockSize == 0);
  Check(Same == Block);
  // ... and reading it into a zero block gives bytes that answer the request the same way.
  std::vector<uint8_t> Fresh(Block.size(), 0);
  Check(ConfigToBlock(Answer.Config, Fresh).Status == EFI_SUCCESS);
  BlockToConfigResult Again = BlockToConfig(Request, Fresh);
  Check(Again.Status == EFI_SUCCESS && Again.Config == Answer.Config);
}

void CheckConfigToBlock(const std::u16string &Resp, size_t BlockSize) {
  // An exactly sized heap block, so that a write past its end is reported.
  std::vector<uint8_t> Block(BlockSize, 0x5A);
  ConfigToBlockResult Result = ConfigToBlock(Resp, Block);
  Check(Result.Progress <= Resp.size());
  if (Result.Status == EFI_SUCCESS) {
    Check(Result.BlockSize < BlockSize || Result.BlockSize == 0);
  } else {
    Check(Result.Status == EFI_INVALID_PARAMETER);
  }
  // Asking for the size only never writes and never succeeds.
  ConfigToBlockResult Probe = ConfigToBlock(Resp, std::span<uint8_t>(), false);
  Check(Probe.Status == EFI_INVALID_PARAMETER || Probe.Status == EFI_BUFFER_TOO_SMALL);
  Check(Probe.Progress <= Resp.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size == 0) return 0;
  // First byte: the block size (0..63) and the block's fill pattern; the rest is the string.
  const size_t BlockSize = Data[0] & 0x3F;
  std::vector<uint8_t> Block(BlockSize);
  for (size_t Index = 0; Index < BlockSize; Index++) Block[Index] = static_cast<uint8_t>(Data[0] * 31 + Index * 7);
  const std::u16string Text = Widen(Data + 1, Size - 1);

  CheckHeader(Text);
  CheckHexNumber(Text);
  for (const BlockName &Name : RequestBlocks(Text)) (void)Name;
  (void)HasRequestElements(Text);
  CheckBlockToConfig(Text, Block);
  CheckConfigToBlock(Text, BlockSize);
  Check(ConfigStringLength(Text) <= Text.size());
  return 0;
}
