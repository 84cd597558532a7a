// hiic: compiles a page's form set source and string source into the C++ arrays HiiAddPackages takes.
//
//   hiic --name <Prefix> --form <page.vfr> --strings <page.uni> --out-source <x.cpp> --out-header <x.h>
//        [--depfile <x.d>]
//
// Output is written only when compilation succeeds; errors name file and line and the exit status is 1.
#include <fstream>
#include <iostream>
#include <map>

#include "CodeWriter.h"

namespace {

void WriteFile(const std::string &Path, const std::string &Text) {
  std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
  Stream << Text;
  if (!Stream) {
    throw std::runtime_error("cannot write '" + Path + "'");
  }
}

std::string EscapeForMake(const std::string &Path) {
  std::string Out;
  for (char C : Path) {
    if (C == ' ') {
      Out += '\\';
    }
    Out += C;
  }
  return Out;
}

}  // namespace

int main(int Argc, char **Argv) {
  std::map<std::string, std::string> Options;
  for (int I = 1; I + 1 < Argc; I += 2) {
    Options[Argv[I]] = Argv[I + 1];
  }
  for (const char *Required : {"--name", "--form", "--strings", "--out-source", "--out-header"}) {
    if (Options.count(Required) == 0 || Argc % 2 == 0) {
      std::cerr << "usage: hiic --name <Prefix> --form <file> --strings <file> --out-source <file> "
                   "--out-header <file> [--depfile <file>]\n";
      return 2;
    }
  }
  try {
    hiic::PageSources Page;
    Page.Name = Options["--name"];
    Page.FormFile = Options["--form"];
    Page.StringFile = Options["--strings"];
    std::string HeaderPath = Options["--out-header"];
    auto Slash = HeaderPath.find_last_of('/');
    Page.HeaderName = Slash == std::string::npos ? HeaderPath : HeaderPath.substr(Slash + 1);

    hiic::StringTable Strings = hiic::ReadStringSource(Page.StringFile);
    std::vector<std::string> Included;
    hiic::FormPackage Form = hiic::CompileForm(hiic::TokenizeFile(Page.FormFile, &Included), Strings);
    std::vector<uint8_t> StringPackage = hiic::BuildStringPackage(Strings);

    WriteFile(Options["--out-source"], hiic::GenerateSource(Page, Form, StringPackage));
    WriteFile(HeaderPath, hiic::GenerateHeader(Page, Form, Strings));
    if (Options.count("--depfile") != 0) {
      std::string Rule = EscapeForMake(Options["--out-source"]) + ":";
      for (const std::string &Path : Included) {
        Rule += " " + EscapeForMake(Path);
      }
      WriteFile(Options["--depfile"], Rule + "\n");
    }
  } catch (const std::exception &Error) {
    std::cerr << Error.what() << "\n";
    return 1;
  }
  return 0;
}
