// A bounded reader of PE32+ image headers, for checking the driver images the target build links. Every field
// is read through a bounds check against the file's bytes: a truncated or malformed file gives an error, never
// a read outside the buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

struct DataDirectory {
  uint32_t VirtualAddress = 0;
  uint32_t Size = 0;
};

struct Section {
  std::string Name;
  uint32_t VirtualAddress = 0;
  uint32_t VirtualSize = 0;
  uint32_t PointerToRawData = 0;
  uint32_t SizeOfRawData = 0;
  uint32_t Characteristics = 0;

  // Whether Rva lies inside the section's memory image. A zero VirtualSize (some linkers) falls back to the raw
  // size.
  bool Contains(uint32_t Rva) const;
  uint32_t MemorySize() const { return VirtualSize != 0 ? VirtualSize : SizeOfRawData; }
};

struct PeImage {
  uint16_t Machine = 0;
  uint16_t Characteristics = 0;
  uint16_t OptionalHeaderMagic = 0;
  uint16_t Subsystem = 0;
  uint16_t DllCharacteristics = 0;
  uint32_t AddressOfEntryPoint = 0;
  uint64_t ImageBase = 0;
  uint32_t SizeOfImage = 0;
  uint32_t SizeOfHeaders = 0;
  std::vector<DataDirectory> Directories;  // NumberOfRvaAndSizes entries
  std::vector<Section> Sections;

  // The directory at Index, or an empty one when the image has fewer directories.
  DataDirectory Directory(unsigned Index) const;
  const Section *FindSection(std::string_view Name) const;
  const Section *SectionContaining(uint32_t Rva) const;
};

// The base relocation blocks of an image, walked and checked.
struct RelocationSummary {
  unsigned Blocks = 0;
  unsigned Fixups = 0;   // entries other than the ABSOLUTE padding
  unsigned Dir64 = 0;    // 64-bit address fix-ups
};

struct ReadResult {
  std::optional<PeImage> Image;
  std::string Error;  // empty on success
};

// Parses the DOS header, the NT headers (PE32+ only) and the section table of a file image.
ReadResult ReadPeImage(std::span<const uint8_t> File);

// Walks the base relocation directory: every block lies inside the directory, has a size of at least its
// header, a whole number of entries, and only ABSOLUTE, HIGHLOW or DIR64 entries. On failure Error says why.
struct RelocationResult {
  std::optional<RelocationSummary> Summary;
  std::string Error;
};
RelocationResult ReadBaseRelocations(const PeImage &Image, std::span<const uint8_t> File);

// The checks a UEFI boot-service driver image of this project must pass: x64, PE32+, subsystem 11, a non-empty
// base relocation directory inside a section with well-formed blocks and at least one fix-up, no import
// directory, and an entry point inside .text. Returns one message per failed check (empty when all pass).
std::vector<std::string> CheckEfiDriverImage(const PeImage &Image, std::span<const uint8_t> File);

}  // namespace pe
