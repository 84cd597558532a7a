// The string source of a page (a UNI-like file) and the string package built from it.
//
//   #langdef en-US "English"
//   #string STR_FORM_SET_TITLE  #language en-US  "RTC Wake Up"
//   #string STR_LONG_HELP       #language en-US  "first part, "
//                                                "continued on the next line"
//
// One language per package. String ID 1 is the language's printable name (the package header's LanguageName
// refers to it); the #string entries follow in source order from ID 2. Text is UTF-8 in the source and UCS-2 in
// the package; \n, \r, \t, \" and \\ are the escapes.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace hiic {

struct StringEntry {
  std::string Name;
  std::u16string Text;
  SourceLocation Where;
};

struct StringTable {
  std::string Language;          // "en-US"
  std::u16string LanguageName;   // "English", string ID 1
  std::vector<StringEntry> Strings;  // ID = index + 2

  // The ID of a named string, or 0 when there is none.
  uint16_t IdOf(const std::string &Name) const;
};

StringTable ParseStringSource(const std::string &Text, const std::string &File);
StringTable ReadStringSource(const std::string &Path);

// The string package (package header, string package header, one UCS-2 block per string, end block).
std::vector<uint8_t> BuildStringPackage(const StringTable &Table);

// UTF-8 to UCS-2; characters outside the basic multilingual plane are refused.
std::u16string Utf8ToUcs2(const std::string &Text, const SourceLocation &Where);

}  // namespace hiic
