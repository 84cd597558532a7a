// The UEFI configuration string grammar as the HII config routing speaks it: <ConfigHdr> (GUID=, NAME=, PATH=),
// <ConfigRequest> with OFFSET/WIDTH blocks, <ConfigResp> with VALUE, and the conversions between a byte block and
// such a string (BlockToConfig, ConfigToBlock). Results follow EDK II's config routing character for character:
// hex digits after '=' are lower case, VALUE carries the block's bytes last byte first, and Progress points where
// EDK II's points. Positions are indexes into the string the caller passed.
#pragma once
#include <uefi/UefiBaseType.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::hii {

// Lower-cases the hex digits A-F of every value (the text after '=' up to the next '&'), as EDK II's HiiToLower.
void HiiToLower(std::u16string &Text);

// Hex of bytes in memory order (GUID=, PATH=) and of a name's UTF-16 units, 4 digits each (NAME=), lower case.
std::u16string HexOfBytes(std::span<const uint8_t> Bytes);
std::u16string HexOfName(std::u16string_view Name);

// "GUID=<guid>&NAME=<name>&PATH=<path>" with lower-case hex, the header HiiConstructConfigHdr builds.
std::u16string ConfigHeader(const EFI_GUID &Guid, std::u16string_view Name, std::span<const uint8_t> DevicePath);

// The values of one <ConfigHdr>, decoded. Name is absent when the header has no NAME= element.
struct ConfigHeaderFields {
  EFI_GUID Guid{};
  std::optional<std::u16string> Name;
  std::vector<uint8_t> DevicePath;
  size_t End = 0;  // index just after the PATH value (at '&' or the end)
};
std::optional<ConfigHeaderFields> ParseConfigHeader(std::u16string_view Text);

// EDK II's GetValueOfNumber: the hex digits up to '&' or the end, as little-endian bytes ((digits + 1) / 2 of
// them). A character that is no hex digit counts as 0, as in EDK II.
struct HexNumber {
  std::vector<uint8_t> Bytes;
  size_t Digits = 0;
  uint64_t AsUint64() const;
};
HexNumber ReadHexNumber(std::u16string_view Text);

// Length of the <ConfigRequest>/<ConfigResp> that starts Text: up to (not including) the next "&GUID=".
size_t ConfigStringLength(std::u16string_view Text);

// BlockToConfig: Request is a <ConfigRequest>; Block the bytes. Errors and Progress as EDK II:
//  - a request not starting with "GUID=" or without "PATH=": EFI_INVALID_PARAMETER;
//  - a header with no element: EFI_SUCCESS, the request itself is the answer;
//  - a malformed <BlockName>: EFI_INVALID_PARAMETER, Progress at the '&' before it;
//  - a block past the end of Block: EFI_DEVICE_ERROR, Progress just after its WIDTH value.
struct BlockToConfigResult {
  EFI_STATUS Status = EFI_SUCCESS;
  size_t Progress = 0;
  std::u16string Config;  // empty unless Status is EFI_SUCCESS
};
BlockToConfigResult BlockToConfig(std::u16string_view Request, std::span<const uint8_t> Block);

// ConfigToBlock: Resp is a <ConfigResp>; Block has BlockSize bytes on entry (may be empty to ask the size).
//  - success: Block updated, BlockSize = the largest index written (the UEFI specification's wording);
//  - blocks past BlockSize: nothing of them written, BlockSize = the size needed, EFI_INVALID_PARAMETER when a
//    block was given (EDK II), EFI_BUFFER_TOO_SMALL when none was;
//  - malformed element: EFI_INVALID_PARAMETER, Progress at the '&' of that element.
struct ConfigToBlockResult {
  EFI_STATUS Status = EFI_SUCCESS;
  size_t Progress = 0;
  size_t BlockSize = 0;
};
ConfigToBlockResult ConfigToBlock(std::u16string_view Resp, std::span<uint8_t> Block, bool HaveBlock = true);

// One OFFSET/WIDTH block of a request.
struct BlockName {
  uint64_t Offset = 0;
  uint64_t Width = 0;
};
// The OFFSET/WIDTH pairs of a <ConfigRequest> (elements after the header); stops at the first one that is not a
// well-formed pair.
std::vector<BlockName> RequestBlocks(std::u16string_view Request);
// True when the request holds at least one element after its header (EDK II's GetElementsFromRequest).
bool HasRequestElements(std::u16string_view Request);

// "&OFFSET=%04x&WIDTH=%04x" for each block, as the config routing writes requests it builds itself.
std::u16string BlockRequestElements(std::span<const BlockName> Blocks);

}  // namespace host::hii
