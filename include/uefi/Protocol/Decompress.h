// EFI_DECOMPRESS_PROTOCOL (UEFI specification, section 19.5): the UEFI standard compression format (the
// EFI_STANDARD_COMPRESSION of compression sections).
#pragma once
#include <uefi/UefiBaseType.h>

#define EFI_DECOMPRESS_PROTOCOL_GUID \
  {0xd8117cfe, 0x94a6, 0x11d4, {0x9a, 0x3a, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}}

typedef struct _EFI_DECOMPRESS_PROTOCOL EFI_DECOMPRESS_PROTOCOL;

// Reads the sizes the caller must allocate for Decompress from the compressed data's header.
typedef EFI_STATUS(EFIAPI *EFI_DECOMPRESS_GET_INFO)(IN EFI_DECOMPRESS_PROTOCOL *This, IN VOID *Source,
                                                    IN UINT32 SourceSize, OUT UINT32 *DestinationSize,
                                                    OUT UINT32 *ScratchSize);
typedef EFI_STATUS(EFIAPI *EFI_DECOMPRESS_DECOMPRESS)(IN EFI_DECOMPRESS_PROTOCOL *This, IN VOID *Source,
                                                      IN UINT32 SourceSize, IN OUT VOID *Destination,
                                                      IN UINT32 DestinationSize, IN OUT VOID *Scratch,
                                                      IN UINT32 ScratchSize);

struct _EFI_DECOMPRESS_PROTOCOL {
  EFI_DECOMPRESS_GET_INFO GetInfo;
  EFI_DECOMPRESS_DECOMPRESS Decompress;
};

inline EFI_GUID gEfiDecompressProtocolGuid = EFI_DECOMPRESS_PROTOCOL_GUID;
EFI_PROTOCOL_GUID_TRAIT(EFI_DECOMPRESS_PROTOCOL, gEfiDecompressProtocolGuid);
