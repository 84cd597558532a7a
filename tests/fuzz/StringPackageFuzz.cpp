// String packages come from drivers through HiiAddPackages/NewPackageList: the host model's reader must stay inside
// the package, and what it read must survive being written back and read again (the database rebuilds string
// packages when a driver adds or changes a string, and hands them out through ExportPackageLists).
#include <host/hii/HiiDatabase.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool Condition) {
  if (!Condition) std::abort();
}

bool SameTable(const host::hii::StringPackage &A, const host::hii::StringPackage &B) {
  return A.Language == B.Language && A.LanguageName == B.LanguageName && A.LanguageWindow == B.LanguageWindow &&
         A.MaxStringId == B.MaxStringId && A.Strings == B.Strings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  // An exactly sized heap copy, so that any read past the end is reported.
  const std::vector<uint8_t> Package(Data, Data + Size);
  auto Read = host::hii::ParseStringPackage(Package);
  if (!Read) return 0;
  // Every string has an ID the package takes, and none is ID 0 (no string).
  for (const auto &[Id, Text] : Read->Strings) Check(Id != 0 && Id <= Read->MaxStringId);
  const std::vector<uint8_t> Written = host::hii::BuildStringPackage(*Read);
  auto Again = host::hii::ParseStringPackage(Written);
  Check(Again.has_value());
  Check(SameTable(*Read, *Again));
  return 0;
}
