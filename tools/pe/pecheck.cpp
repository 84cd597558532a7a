// pecheck FILE...: prints the PE headers that matter for a UEFI driver image and checks each file against the
// driver image rules (CheckEfiDriverImage). Exit status 0 when every file passes, 1 otherwise, 2 on usage errors.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "PeImageReader.h"

namespace {

bool CheckFile(const char *Path) {
  std::ifstream Stream(Path, std::ios::binary);
  if (!Stream) {
    std::printf("%s: cannot open\n", Path);
    return false;
  }
  std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
  pe::ReadResult Read = pe::ReadPeImage(Bytes);
  if (!Read.Image) {
    std::printf("%s: %s\n", Path, Read.Error.c_str());
    return false;
  }
  const pe::PeImage &Image = *Read.Image;
  std::printf("%s: machine 0x%04x, subsystem %u, entry 0x%x, image size 0x%x\n", Path, Image.Machine,
              Image.Subsystem, Image.AddressOfEntryPoint, Image.SizeOfImage);
  for (const pe::Section &S : Image.Sections) {
    std::printf("  %-8s rva 0x%06x size 0x%06x raw 0x%06x+0x%06x flags 0x%08x\n", S.Name.c_str(), S.VirtualAddress,
                S.VirtualSize, S.PointerToRawData, S.SizeOfRawData, S.Characteristics);
  }
  pe::RelocationResult Relocations = pe::ReadBaseRelocations(Image, Bytes);
  if (Relocations.Summary) {
    std::printf("  relocations: %u blocks, %u fix-ups (%u DIR64)\n", Relocations.Summary->Blocks,
                Relocations.Summary->Fixups, Relocations.Summary->Dir64);
  }
  std::vector<std::string> Failures = pe::CheckEfiDriverImage(Image, Bytes);
  for (const std::string &Failure : Failures) {
    std::printf("  FAIL: %s\n", Failure.c_str());
  }
  return Failures.empty();
}

}  // namespace

int main(int Argc, char **Argv) {
  if (Argc < 2) {
    std::fprintf(stderr, "usage: pecheck FILE...\n");
    return 2;
  }
  bool AllPass = true;
  for (int Index = 1; Index < Argc; Index++) {
    AllPass = CheckFile(Argv[Index]) && AllPass;
  }
  return AllPass ? 0 : 1;
}
