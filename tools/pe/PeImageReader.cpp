#include "PeImageReader.h"

#include <algorithm>
#include <cstring>

#include <uefi/IndustryStandard/PeImage.h>

namespace pe {
namespace {

// A copy of the T at Offset, or nothing when the file ends before it.
template <typename T>
std::optional<T> ReadAt(std::span<const uint8_t> File, uint64_t Offset) {
  if (Offset > File.size() || File.size() - Offset < sizeof(T)) {
    return std::nullopt;
  }
  T Value;
  std::memcpy(&Value, File.data() + Offset, sizeof(T));
  return Value;
}

ReadResult Fail(std::string Message) { return ReadResult{std::nullopt, std::move(Message)}; }

std::string SectionName(const EFI_IMAGE_SECTION_HEADER &Header) {
  const char *Begin = reinterpret_cast<const char *>(Header.Name);
  return std::string(Begin, strnlen(Begin, sizeof(Header.Name)));
}

// Offset in the fixed part of the optional header where the data directories start.
constexpr uint32_t kDirectoriesOffset = OFFSET_OF(EFI_IMAGE_OPTIONAL_HEADER64, DataDirectory);

}  // namespace

bool Section::Contains(uint32_t Rva) const {
  return Rva >= VirtualAddress && uint64_t{Rva} < uint64_t{VirtualAddress} + MemorySize();
}

DataDirectory PeImage::Directory(unsigned Index) const {
  return Index < Directories.size() ? Directories[Index] : DataDirectory{};
}

const Section *PeImage::FindSection(std::string_view Name) const {
  auto It = std::find_if(Sections.begin(), Sections.end(), [&](const Section &S) { return S.Name == Name; });
  return It == Sections.end() ? nullptr : &*It;
}

const Section *PeImage::SectionContaining(uint32_t Rva) const {
  auto It = std::find_if(Sections.begin(), Sections.end(), [&](const Section &S) { return S.Contains(Rva); });
  return It == Sections.end() ? nullptr : &*It;
}

ReadResult ReadPeImage(std::span<const uint8_t> File) {
  auto Dos = ReadAt<EFI_IMAGE_DOS_HEADER>(File, 0);
  if (!Dos) {
    return Fail("file shorter than the DOS header");
  }
  if (Dos->e_magic != EFI_IMAGE_DOS_SIGNATURE) {
    return Fail("no 'MZ' signature");
  }
  const uint64_t NtOffset = Dos->e_lfanew;
  auto Signature = ReadAt<UINT32>(File, NtOffset);
  if (!Signature) {
    return Fail("e_lfanew points past the end of the file");
  }
  if (*Signature != EFI_IMAGE_NT_SIGNATURE) {
    return Fail("no 'PE\\0\\0' signature at e_lfanew");
  }
  const uint64_t FileHeaderOffset = NtOffset + sizeof(UINT32);
  auto FileHeader = ReadAt<EFI_IMAGE_FILE_HEADER>(File, FileHeaderOffset);
  if (!FileHeader) {
    return Fail("file ends inside the COFF file header");
  }

  const uint64_t OptionalOffset = FileHeaderOffset + sizeof(EFI_IMAGE_FILE_HEADER);
  auto Magic = ReadAt<UINT16>(File, OptionalOffset);
  if (!Magic) {
    return Fail("file ends before the optional header");
  }
  if (*Magic != EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    return Fail("optional header is not PE32+ (magic 0x20B)");
  }
  if (FileHeader->SizeOfOptionalHeader < kDirectoriesOffset) {
    return Fail("SizeOfOptionalHeader too small for a PE32+ optional header");
  }
  // The fixed part is read field by field from a zeroed copy so that a short optional header (fewer than 16
  // directories) is never read past SizeOfOptionalHeader.
  EFI_IMAGE_OPTIONAL_HEADER64 Optional{};
  if (OptionalOffset + FileHeader->SizeOfOptionalHeader > File.size()) {
    return Fail("file ends inside the optional header");
  }
  std::memcpy(&Optional, File.data() + OptionalOffset, kDirectoriesOffset);
  if (Optional.NumberOfRvaAndSizes > EFI_IMAGE_NUMBER_OF_DIRECTORY_ENTRIES ||
      kDirectoriesOffset + uint64_t{Optional.NumberOfRvaAndSizes} * sizeof(EFI_IMAGE_DATA_DIRECTORY) >
          FileHeader->SizeOfOptionalHeader) {
    return Fail("NumberOfRvaAndSizes does not fit the optional header");
  }

  PeImage Image;
  Image.Machine = FileHeader->Machine;
  Image.Characteristics = FileHeader->Characteristics;
  Image.OptionalHeaderMagic = Optional.Magic;
  Image.Subsystem = Optional.Subsystem;
  Image.DllCharacteristics = Optional.DllCharacteristics;
  Image.AddressOfEntryPoint = Optional.AddressOfEntryPoint;
  Image.ImageBase = Optional.ImageBase;
  Image.SizeOfImage = Optional.SizeOfImage;
  Image.SizeOfHeaders = Optional.SizeOfHeaders;
  for (uint32_t Index = 0; Index < Optional.NumberOfRvaAndSizes; Index++) {
    auto Entry = ReadAt<EFI_IMAGE_DATA_DIRECTORY>(
        File, OptionalOffset + kDirectoriesOffset + uint64_t{Index} * sizeof(EFI_IMAGE_DATA_DIRECTORY));
    // Inside SizeOfOptionalHeader, which was checked against the file size above.
    Image.Directories.push_back(DataDirectory{Entry->VirtualAddress, Entry->Size});
  }

  const uint64_t SectionTableOffset = OptionalOffset + FileHeader->SizeOfOptionalHeader;
  for (uint32_t Index = 0; Index < FileHeader->NumberOfSections; Index++) {
    auto Header = ReadAt<EFI_IMAGE_SECTION_HEADER>(File, SectionTableOffset + uint64_t{Index} * 40);
    if (!Header) {
      return Fail("file ends inside the section table");
    }
    if (Header->SizeOfRawData != 0 &&
        uint64_t{Header->PointerToRawData} + Header->SizeOfRawData > File.size()) {
      return Fail("section " + SectionName(*Header) + " extends past the end of the file");
    }
    Image.Sections.push_back(Section{SectionName(*Header), Header->VirtualAddress, Header->Misc.VirtualSize,
                                     Header->PointerToRawData, Header->SizeOfRawData, Header->Characteristics});
  }
  return ReadResult{std::move(Image), {}};
}

RelocationResult ReadBaseRelocations(const PeImage &Image, std::span<const uint8_t> File) {
  const DataDirectory Directory = Image.Directory(EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC);
  if (Directory.Size == 0) {
    return {std::nullopt, "no base relocation directory"};
  }
  const Section *Home = Image.SectionContaining(Directory.VirtualAddress);
  if (Home == nullptr ||
      uint64_t{Directory.VirtualAddress} + Directory.Size > uint64_t{Home->VirtualAddress} + Home->MemorySize()) {
    return {std::nullopt, "base relocation directory is not inside one section"};
  }
  const uint64_t OffsetInSection = Directory.VirtualAddress - Home->VirtualAddress;
  if (OffsetInSection + Directory.Size > Home->SizeOfRawData) {
    return {std::nullopt, "base relocation directory is not backed by file data"};
  }
  // ReadPeImage checked that the section's raw data lies inside the file.
  std::span<const uint8_t> Blocks = File.subspan(Home->PointerToRawData + OffsetInSection, Directory.Size);

  RelocationSummary Summary;
  size_t Offset = 0;
  while (Offset < Blocks.size()) {
    auto Block = ReadAt<EFI_IMAGE_BASE_RELOCATION>(Blocks, Offset);
    if (!Block) {
      return {std::nullopt, "truncated base relocation block header"};
    }
    if (Block->SizeOfBlock < sizeof(EFI_IMAGE_BASE_RELOCATION) || Block->SizeOfBlock % 2 != 0 ||
        Block->SizeOfBlock > Blocks.size() - Offset) {
      return {std::nullopt, "base relocation block size out of range"};
    }
    Summary.Blocks++;
    for (size_t Entry = Offset + sizeof(EFI_IMAGE_BASE_RELOCATION); Entry < Offset + Block->SizeOfBlock;
         Entry += sizeof(UINT16)) {
      const UINT16 Value = *ReadAt<UINT16>(Blocks, Entry);
      switch (Value >> 12) {
        case EFI_IMAGE_REL_BASED_ABSOLUTE:
          break;
        case EFI_IMAGE_REL_BASED_DIR64:
          Summary.Dir64++;
          Summary.Fixups++;
          break;
        case EFI_IMAGE_REL_BASED_HIGHLOW:
          Summary.Fixups++;
          break;
        default:
          return {std::nullopt, "unsupported base relocation type " + std::to_string(Value >> 12)};
      }
    }
    Offset += Block->SizeOfBlock;
  }
  return {Summary, {}};
}

std::vector<std::string> CheckEfiDriverImage(const PeImage &Image, std::span<const uint8_t> File) {
  std::vector<std::string> Failures;
  if (Image.Machine != IMAGE_FILE_MACHINE_X64) {
    Failures.push_back("machine is not x64 (0x8664)");
  }
  if (Image.OptionalHeaderMagic != EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    Failures.push_back("optional header magic is not 0x20B");
  }
  if (Image.Subsystem != EFI_IMAGE_SUBSYSTEM_EFI_BOOT_SERVICE_DRIVER) {
    Failures.push_back("subsystem is not 11 (EFI boot service driver)");
  }
  if ((Image.Characteristics & EFI_IMAGE_FILE_RELOCS_STRIPPED) != 0) {
    Failures.push_back("relocations are marked as stripped");
  }
  RelocationResult Relocations = ReadBaseRelocations(Image, File);
  if (!Relocations.Summary) {
    Failures.push_back(Relocations.Error);
  } else if (Relocations.Summary->Fixups == 0) {
    Failures.push_back("base relocation directory holds no fix-ups");
  }
  const DataDirectory Imports = Image.Directory(EFI_IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (Imports.Size != 0 || Imports.VirtualAddress != 0) {
    Failures.push_back("image has an import directory");
  }
  const Section *Text = Image.FindSection(".text");
  if (Text == nullptr) {
    Failures.push_back("image has no .text section");
  } else if (!Text->Contains(Image.AddressOfEntryPoint)) {
    Failures.push_back("entry point is outside .text");
  }
  return Failures;
}

}  // namespace pe
