// The form compiler: a VFR-like form set source, the page's string table, and out comes the form package
// (package header and IFR) as EDK II's VFR compiler lays it out.
//
// Understood: typedef struct (packed storage layouts, also from #included headers), formset (guid, title,
// help, classguid), defaultstore, varstore, efivarstore, form, subtitle, text, goto, action, oneof/option,
// numeric, time, default, label, suppressif, grayoutif, disableif with TRUE, FALSE, numbers, ==, !=, NOT, AND,
// OR, ideqval, ideqvallist, ideqid and questionref. Questions are named in conditions by their storage
// (Store.Field) or by their name = attribute, before or after the condition.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "StringSource.h"
#include "Tokenizer.h"

namespace hiic {

struct CompiledQuestion {
  uint16_t QuestionId = 0;
  std::string Name;  // from name =, may be empty
  SourceLocation Where;
};

struct FormPackage {
  std::vector<uint8_t> Bytes;  // EFI_HII_PACKAGE_HEADER (type forms) and the IFR
  std::vector<CompiledQuestion> Questions;
};

FormPackage CompileForm(const std::vector<Token> &Tokens, const StringTable &Strings);

}  // namespace hiic
