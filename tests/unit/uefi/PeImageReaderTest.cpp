// The PE reader itself, on images built byte by byte: a well-formed minimal driver image passes every check,
// and each kind of damage gives an error or a named failed check instead of a bad read.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PeImageReader.h"

#include <uefi/IndustryStandard/PeImage.h>

namespace {

// Layout of the hand-built image: headers in the first 0x200 bytes, .text at file 0x200 (RVA 0x1000), .reloc
// at file 0x400 (RVA 0x2000) holding one block with one DIR64 fix-up and one padding entry.
constexpr uint32_t kLfanew = 0x80;
constexpr uint32_t kOptionalOffset = kLfanew + 4 + sizeof(EFI_IMAGE_FILE_HEADER);
constexpr uint32_t kSectionTableOffset = kOptionalOffset + sizeof(EFI_IMAGE_OPTIONAL_HEADER64);
constexpr uint32_t kTextRaw = 0x200;
constexpr uint32_t kRelocRaw = 0x400;
constexpr uint32_t kFileSize = 0x600;

template <typename T>
T *At(std::vector<uint8_t> &File, size_t Offset) {
  return reinterpret_cast<T *>(File.data() + Offset);
}

EFI_IMAGE_SECTION_HEADER MakeSection(const char *Name, uint32_t Rva, uint32_t Size, uint32_t Raw, uint32_t Flags) {
  EFI_IMAGE_SECTION_HEADER Section{};
  std::memcpy(Section.Name, Name, std::strlen(Name));
  Section.Misc.VirtualSize = Size;
  Section.VirtualAddress = Rva;
  Section.SizeOfRawData = 0x200;
  Section.PointerToRawData = Raw;
  Section.Characteristics = Flags;
  return Section;
}

std::vector<uint8_t> BuildDriverImage() {
  std::vector<uint8_t> File(kFileSize, 0);
  auto *Dos = At<EFI_IMAGE_DOS_HEADER>(File, 0);
  Dos->e_magic = EFI_IMAGE_DOS_SIGNATURE;
  Dos->e_lfanew = kLfanew;
  *At<uint32_t>(File, kLfanew) = EFI_IMAGE_NT_SIGNATURE;
  auto *Header = At<EFI_IMAGE_FILE_HEADER>(File, kLfanew + 4);
  Header->Machine = IMAGE_FILE_MACHINE_X64;
  Header->NumberOfSections = 2;
  Header->SizeOfOptionalHeader = sizeof(EFI_IMAGE_OPTIONAL_HEADER64);
  Header->Characteristics = EFI_IMAGE_FILE_EXECUTABLE_IMAGE | EFI_IMAGE_FILE_LARGE_ADDRESS_AWARE;
  auto *Optional = At<EFI_IMAGE_OPTIONAL_HEADER64>(File, kOptionalOffset);
  Optional->Magic = EFI_IMAGE_NT_OPTIONAL_HDR64_MAGIC;
  Optional->AddressOfEntryPoint = 0x1010;
  Optional->ImageBase = 0x140000000ULL;
  Optional->SectionAlignment = 0x1000;
  Optional->FileAlignment = 0x200;
  Optional->SizeOfImage = 0x3000;
  Optional->SizeOfHeaders = 0x200;
  Optional->Subsystem = EFI_IMAGE_SUBSYSTEM_EFI_BOOT_SERVICE_DRIVER;
  Optional->NumberOfRvaAndSizes = EFI_IMAGE_NUMBER_OF_DIRECTORY_ENTRIES;
  Optional->DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC] = {0x2000, 12};
  *At<EFI_IMAGE_SECTION_HEADER>(File, kSectionTableOffset) =
      MakeSection(".text", 0x1000, 0x40, kTextRaw, EFI_IMAGE_SCN_CNT_CODE | EFI_IMAGE_SCN_MEM_EXECUTE);
  *At<EFI_IMAGE_SECTION_HEADER>(File, kSectionTableOffset + 40) =
      MakeSection(".reloc", 0x2000, 12, kRelocRaw, EFI_IMAGE_SCN_CNT_INITIALIZED_DATA | EFI_IMAGE_SCN_MEM_DISCARDABLE);
  *At<EFI_IMAGE_BASE_RELOCATION>(File, kRelocRaw) = {0x1000, 12};
  *At<uint16_t>(File, kRelocRaw + 8) = (EFI_IMAGE_REL_BASED_DIR64 << 12) | 0x20;
  *At<uint16_t>(File, kRelocRaw + 10) = EFI_IMAGE_REL_BASED_ABSOLUTE << 12;
  return File;
}

EFI_IMAGE_OPTIONAL_HEADER64 *Optional(std::vector<uint8_t> &File) {
  return At<EFI_IMAGE_OPTIONAL_HEADER64>(File, kOptionalOffset);
}

TEST(PeImageReader, HandBuiltDriverImagePassesEveryCheck) {
  std::vector<uint8_t> File = BuildDriverImage();
  pe::ReadResult Read = pe::ReadPeImage(File);
  ASSERT_TRUE(Read.Image) << Read.Error;
  EXPECT_EQ(Read.Image->Machine, 0x8664);
  EXPECT_EQ(Read.Image->Subsystem, 11);
  ASSERT_EQ(Read.Image->Sections.size(), 2u);
  EXPECT_EQ(Read.Image->Sections[1].Name, ".reloc");
  pe::RelocationResult Relocations = pe::ReadBaseRelocations(*Read.Image, File);
  ASSERT_TRUE(Relocations.Summary) << Relocations.Error;
  EXPECT_EQ(Relocations.Summary->Blocks, 1u);
  EXPECT_EQ(Relocations.Summary->Fixups, 1u);
  EXPECT_EQ(Relocations.Summary->Dir64, 1u);
  EXPECT_TRUE(pe::CheckEfiDriverImage(*Read.Image, File).empty());
}

// Damage that makes the headers unreadable: the reader returns an error, never an image.
struct UnreadableCase {
  const char *Name;
  std::function<void(std::vector<uint8_t> &)> Damage;
  const char *Error;
};

class PeImageReaderUnreadable : public testing::TestWithParam<UnreadableCase> {};

TEST_P(PeImageReaderUnreadable, ReportsErrorWithoutImage) {
  std::vector<uint8_t> File = BuildDriverImage();
  GetParam().Damage(File);
  pe::ReadResult Read = pe::ReadPeImage(File);
  EXPECT_FALSE(Read.Image);
  EXPECT_EQ(Read.Error, GetParam().Error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeImageReaderUnreadable,
    testing::Values(
        UnreadableCase{"Empty", [](auto &F) { F.clear(); }, "file shorter than the DOS header"},
        UnreadableCase{"CutInDosHeader", [](auto &F) { F.resize(63); }, "file shorter than the DOS header"},
        UnreadableCase{"NoMz", [](auto &F) { F[0] = 'Z'; }, "no 'MZ' signature"},
        UnreadableCase{"LfanewPastEnd", [](auto &F) { At<EFI_IMAGE_DOS_HEADER>(F, 0)->e_lfanew = kFileSize - 2; },
                       "e_lfanew points past the end of the file"},
        UnreadableCase{"LfanewHuge", [](auto &F) { At<EFI_IMAGE_DOS_HEADER>(F, 0)->e_lfanew = 0xFFFFFFF0u; },
                       "e_lfanew points past the end of the file"},
        UnreadableCase{"LfanewAtNoSignature", [](auto &F) { At<EFI_IMAGE_DOS_HEADER>(F, 0)->e_lfanew = 0x40; },
                       "no 'PE\\0\\0' signature at e_lfanew"},
        UnreadableCase{"CutInFileHeader", [](auto &F) { F.resize(kLfanew + 10); },
                       "file ends inside the COFF file header"},
        UnreadableCase{"CutBeforeOptionalHeader", [](auto &F) { F.resize(kOptionalOffset + 1); },
                       "file ends before the optional header"},
        UnreadableCase{"Pe32NotPlus", [](auto &F) { Optional(F)->Magic = EFI_IMAGE_NT_OPTIONAL_HDR32_MAGIC; },
                       "optional header is not PE32+ (magic 0x20B)"},
        UnreadableCase{"OptionalHeaderTooSmall",
                       [](auto &F) { At<EFI_IMAGE_FILE_HEADER>(F, kLfanew + 4)->SizeOfOptionalHeader = 100; },
                       "SizeOfOptionalHeader too small for a PE32+ optional header"},
        UnreadableCase{"CutInOptionalHeader", [](auto &F) { F.resize(kOptionalOffset + 150); },
                       "file ends inside the optional header"},
        UnreadableCase{"TooManyDirectories", [](auto &F) { Optional(F)->NumberOfRvaAndSizes = 17; },
                       "NumberOfRvaAndSizes does not fit the optional header"},
        UnreadableCase{"DirectoriesBeyondOptionalHeader",
                       [](auto &F) { At<EFI_IMAGE_FILE_HEADER>(F, kLfanew + 4)->SizeOfOptionalHeader = 120; },
                       "NumberOfRvaAndSizes does not fit the optional header"},
        UnreadableCase{"SectionTableCut",
                       [](auto &F) { At<EFI_IMAGE_FILE_HEADER>(F, kLfanew + 4)->NumberOfSections = 60; },
                       "file ends inside the section table"},
        UnreadableCase{"SectionDataPastEnd", [](auto &F) { F.resize(kRelocRaw + 0x100); },
                       "section .reloc extends past the end of the file"},
        UnreadableCase{"SectionOffsetOverflow",
                       [](auto &F) {
                         At<EFI_IMAGE_SECTION_HEADER>(F, kSectionTableOffset)->PointerToRawData = 0xFFFFFF00u;
                       },
                       "section .text extends past the end of the file"}),
    [](const testing::TestParamInfo<UnreadableCase> &Info) { return std::string(Info.param.Name); });

// Every prefix of a good image is either rejected or read without touching bytes past its end (the sanitizers
// catch any overread).
TEST(PeImageReader, EveryTruncationIsRejected) {
  const std::vector<uint8_t> Whole = BuildDriverImage();
  for (size_t Length = 0; Length < Whole.size(); Length++) {
    std::vector<uint8_t> Prefix(Whole.begin(), Whole.begin() + static_cast<std::ptrdiff_t>(Length));
    pe::ReadResult Read = pe::ReadPeImage(Prefix);
    EXPECT_FALSE(Read.Image) << "prefix of " << Length << " bytes was accepted";
  }
}

// Damage that leaves the headers readable but breaks a driver image rule: the check names the rule.
struct RuleCase {
  const char *Name;
  std::function<void(std::vector<uint8_t> &)> Damage;
  const char *Failure;
};

class PeImageReaderRules : public testing::TestWithParam<RuleCase> {};

TEST_P(PeImageReaderRules, NamesTheBrokenRule) {
  std::vector<uint8_t> File = BuildDriverImage();
  GetParam().Damage(File);
  pe::ReadResult Read = pe::ReadPeImage(File);
  ASSERT_TRUE(Read.Image) << Read.Error;
  EXPECT_EQ(pe::CheckEfiDriverImage(*Read.Image, File), std::vector<std::string>{GetParam().Failure});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeImageReaderRules,
    testing::Values(
        RuleCase{"Ia32Machine", [](auto &F) { At<EFI_IMAGE_FILE_HEADER>(F, kLfanew + 4)->Machine = 0x14c; },
                 "machine is not x64 (0x8664)"},
        RuleCase{"Application", [](auto &F) { Optional(F)->Subsystem = EFI_IMAGE_SUBSYSTEM_EFI_APPLICATION; },
                 "subsystem is not 11 (EFI boot service driver)"},
        RuleCase{"RelocsStripped",
                 [](auto &F) {
                   At<EFI_IMAGE_FILE_HEADER>(F, kLfanew + 4)->Characteristics |= EFI_IMAGE_FILE_RELOCS_STRIPPED;
                 },
                 "relocations are marked as stripped"},
        RuleCase{"NoRelocationDirectory",
                 [](auto &F) { Optional(F)->DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC] = {0, 0}; },
                 "no base relocation directory"},
        RuleCase{"FewDirectories", [](auto &F) { Optional(F)->NumberOfRvaAndSizes = 5; },
                 "no base relocation directory"},
        RuleCase{"RelocationDirectoryOutsideSections",
                 [](auto &F) { Optional(F)->DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC] = {0x5000, 12}; },
                 "base relocation directory is not inside one section"},
        RuleCase{"RelocationDirectoryRunsOffSection",
                 [](auto &F) { Optional(F)->DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC] = {0x2000, 64}; },
                 "base relocation directory is not inside one section"},
        RuleCase{"RelocationDirectoryBeyondRawData",
                 [](auto &F) {
                   auto *Reloc = At<EFI_IMAGE_SECTION_HEADER>(F, kSectionTableOffset + 40);
                   Reloc->Misc.VirtualSize = 0x1000;
                   Optional(F)->DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC] = {0x2000, 0x400};
                 },
                 "base relocation directory is not backed by file data"},
        RuleCase{"BlockSizeTooSmall", [](auto &F) { At<EFI_IMAGE_BASE_RELOCATION>(F, kRelocRaw)->SizeOfBlock = 4; },
                 "base relocation block size out of range"},
        RuleCase{"BlockSizePastDirectory",
                 [](auto &F) { At<EFI_IMAGE_BASE_RELOCATION>(F, kRelocRaw)->SizeOfBlock = 0x10000; },
                 "base relocation block size out of range"},
        RuleCase{"BlockHeaderCut",
                 [](auto &F) {
                   Optional(F)->DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_BASERELOC] = {0x2000, 4};
                 },
                 "truncated base relocation block header"},
        RuleCase{"UnknownRelocationType", [](auto &F) { *At<uint16_t>(F, kRelocRaw + 8) = 0x7020; },
                 "unsupported base relocation type 7"},
        RuleCase{"OnlyPadding", [](auto &F) { *At<uint16_t>(F, kRelocRaw + 8) = 0; },
                 "base relocation directory holds no fix-ups"},
        RuleCase{"HasImports",
                 [](auto &F) { Optional(F)->DataDirectory[EFI_IMAGE_DIRECTORY_ENTRY_IMPORT] = {0x1020, 0x14}; },
                 "image has an import directory"},
        RuleCase{"NoTextSection",
                 [](auto &F) { std::memcpy(At<EFI_IMAGE_SECTION_HEADER>(F, kSectionTableOffset)->Name, ".code", 6); },
                 "image has no .text section"},
        RuleCase{"EntryPastText", [](auto &F) { Optional(F)->AddressOfEntryPoint = 0x1040; },
                 "entry point is outside .text"},
        RuleCase{"EntryInHeaders", [](auto &F) { Optional(F)->AddressOfEntryPoint = 0x100; },
                 "entry point is outside .text"}),
    [](const testing::TestParamInfo<RuleCase> &Info) { return std::string(Info.param.Name); });

}  // namespace
