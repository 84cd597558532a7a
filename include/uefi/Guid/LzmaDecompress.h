// GUID of the LZMA-encoded GUID-defined section (EDK II LzmaCustomDecompressLib). The section's data is the
// LZMA stream with its 13-byte header: 5 property bytes and the 64-bit uncompressed size.
#pragma once
#include <uefi/UefiBaseType.h>

#define LZMA_CUSTOM_DECOMPRESS_GUID {0xee4e5898, 0x3914, 0x4259, {0x9d, 0x6e, 0xdc, 0x7b, 0xd7, 0x94, 0x03, 0xcf}}
#define LZMA_HEADER_SIZE 13

inline EFI_GUID gLzmaCustomDecompressGuid = LZMA_CUSTOM_DECOMPRESS_GUID;
