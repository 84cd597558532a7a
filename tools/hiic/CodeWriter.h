// The generated C++ of a page: <Name>Bin (form package) and <Name>Strings (string package), each a UINT32 length
// of the whole array (these 4 bytes included) followed by the package, as EDK II's build emits them for
// HiiAddPackages; and a header with those arrays, the string IDs and the named question IDs.
#pragma once
#include <string>

#include "FormCompiler.h"
#include "StringSource.h"

namespace hiic {

struct PageSources {
  std::string Name;        // array prefix, e.g. "WakeAlarmSetup"
  std::string FormFile;    // for the banner
  std::string StringFile;
  std::string HeaderName;  // file name of the generated header, included by the source
};

std::string GenerateSource(const PageSources &Page, const FormPackage &Form, const std::vector<uint8_t> &Strings);
std::string GenerateHeader(const PageSources &Page, const FormPackage &Form, const StringTable &Table);

// The bytes of an array: the UINT32 length prefix and the package.
std::vector<uint8_t> WithLengthPrefix(const std::vector<uint8_t> &Package);

}  // namespace hiic
