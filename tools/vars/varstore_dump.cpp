// varstore-dump: prints the live variables of an OVMF VARS file, one per line:
//   NAME {GUID} attr=0xATTRIBUTES size=N data=HEX
// varstore-dump FILE NAME GUID prints only that variable's data (hex) and fails when it is absent.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "VariableStore.h"

namespace {

std::string Hex(const std::vector<uint8_t> &Bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string Text;
  for (uint8_t Byte : Bytes) {
    Text.push_back(kDigits[Byte >> 4]);
    Text.push_back(kDigits[Byte & 0xF]);
  }
  return Text;
}

}  // namespace

int main(int Argc, char **Argv) {
  if (Argc != 2 && Argc != 4) {
    std::fprintf(stderr, "usage: varstore-dump VARS.fd [NAME GUID]\n");
    return 2;
  }
  std::ifstream Input(Argv[1], std::ios::binary);
  if (!Input) {
    std::fprintf(stderr, "varstore-dump: cannot read %s\n", Argv[1]);
    return 2;
  }
  std::vector<uint8_t> File((std::istreambuf_iterator<char>(Input)), std::istreambuf_iterator<char>());
  varstore::Store Store = varstore::ReadStore(File);
  if (!Store.Error.empty()) std::fprintf(stderr, "varstore-dump: %s\n", Store.Error.c_str());

  if (Argc == 4) {
    varstore::Guid Wanted;
    if (!varstore::ParseGuidText(Argv[3], Wanted)) {
      std::fprintf(stderr, "varstore-dump: bad GUID %s\n", Argv[3]);
      return 2;
    }
    for (const varstore::Variable &Variable : Store.Variables) {
      if (varstore::PrintableName(Variable.Name) == Argv[2] && Variable.VendorGuid == Wanted) {
        std::printf("%s\n", Hex(Variable.Data).c_str());
        return 0;
      }
    }
    return 1;
  }
  for (const varstore::Variable &Variable : Store.Variables) {
    std::printf("%s {%s} attr=0x%X size=%zu data=%s\n", varstore::PrintableName(Variable.Name).c_str(),
                varstore::FormatGuid(Variable.VendorGuid).c_str(), Variable.Attributes, Variable.Data.size(),
                Hex(Variable.Data).c_str());
  }
  return Store.Error.empty() ? 0 : 1;
}
