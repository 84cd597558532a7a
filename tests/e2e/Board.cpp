#include "Board.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "Process.h"
#include "VariableStore.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

std::string ReadFile(const fs::path &File) {
  std::ifstream Input(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(Input), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path &File, std::string_view Bytes) {
  std::ofstream Output(File, std::ios::binary | std::ios::trunc);
  Output.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

std::string CurrentTestName() {
  const ::testing::TestInfo *Info = ::testing::UnitTest::GetInstance()->current_test_info();
  return Info != nullptr ? Info->name() : "NoTest";
}

std::string HexText(const std::vector<uint8_t> &Data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string Text;
  for (uint8_t Byte : Data) {
    Text.push_back(kDigits[Byte >> 4]);
    Text.push_back(kDigits[Byte & 0xF]);
  }
  return Text;
}

int HexDigit(char Character) {
  if (Character >= '0' && Character <= '9') return Character - '0';
  if (Character >= 'a' && Character <= 'f') return Character - 'a' + 10;
  if (Character >= 'A' && Character <= 'F') return Character - 'A' + 10;
  return -1;
}

}  // namespace

fs::path SourceDir() { return ZUL_E2E_SOURCE_DIR; }
fs::path BuildDir() { return ZUL_E2E_BUILD_DIR; }

::testing::AssertionResult BootResult::Finished() const {
  if (Status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "boot " << Number << ": run-board ended with status " << Status;
}

void PrintTo(const StoredVariable &Variable, std::ostream *Stream) {
  *Stream << "attributes=0x" << std::hex << Variable.Attributes << std::dec << " data=" << HexText(Variable.Data);
}

Board::Board()
    : TestName(CurrentTestName()), Work(BuildDir() / "e2e" / TestName),
      ArtifactsDir(BuildDir() / "e2e-artifacts" / TestName) {
  std::error_code Ignored;
  fs::remove_all(Work, Ignored);
  fs::remove_all(ArtifactsDir, Ignored);
  fs::create_directories(Work);
  fs::create_directories(ArtifactsDir);
}

BootResult Board::Boot(std::string_view Scenario, const BootOptions &Options) {
  ++Boots;
  const std::string Number = std::to_string(Boots);
  const fs::path ScenarioFile = Path("scenario-" + Number + ".txt");
  WriteFile(ScenarioFile, Scenario);
  std::vector<std::string> Arguments = {"--headless", "--scenario", ScenarioFile.string(), "--timeout",
                                        std::to_string(Options.TimeoutSeconds)};
  if (Options.Keys) {
    const fs::path KeysFile = Path("keys-" + Number + ".txt");
    WriteFile(KeysFile, *Options.Keys);
    Arguments.insert(Arguments.end(), {"--keys", KeysFile.string()});
  }
  for (const std::string &Disk : Options.Disks) Arguments.insert(Arguments.end(), {"--disk", Disk});
  for (const std::string &File : Options.EspFiles) Arguments.insert(Arguments.end(), {"--esp-file", File});

  BootResult Result = RunBoard(std::move(Arguments));
  KeepArtifacts("boot" + Number + "-");
  std::cout << "--- report of boot " << Number << " ---\n" << Result.Report << std::flush;
  return Result;
}

BootResult Board::Tour() {
  ++Boots;
  BootResult Result = RunBoard({"--tour"});
  KeepArtifacts("");
  std::cout << Result.Report << std::flush;
  return Result;
}

BootResult Board::RunBoard(std::vector<std::string> Arguments) {
  std::vector<std::string> Command = {(SourceDir() / "platform" / "vboard" / "run-board").string(), "--build",
                                      BuildDir().string(), "--work", Work.string()};
  Command.insert(Command.end(), Arguments.begin(), Arguments.end());
  ProcessResult Run = RunProcess(Command, /*MergeStandardError=*/true);
  std::cout << Run.Output << std::flush;
  return BootResult{.Number = Boots, .Status = Run.Status, .Report = Report()};
}

// The tour's pictures keep their names (they are the ones a newcomer looks at); a test's boots are numbered.
void Board::KeepArtifacts(std::string_view Prefix) const {
  std::error_code Ignored;
  const fs::path Shots = Path("shots");
  if (fs::is_directory(Shots)) {
    for (const fs::directory_entry &Shot : fs::directory_iterator(Shots)) {
      fs::copy_file(Shot.path(), ArtifactsDir / (std::string(Prefix) + Shot.path().filename().string()),
                    fs::copy_options::overwrite_existing, Ignored);
    }
  }
  if (Prefix.empty()) return;
  for (const char *Log : {"report.txt", "serial.log", "session.log"}) {
    if (fs::exists(Path(Log))) {
      fs::copy_file(Path(Log), ArtifactsDir / (std::string(Prefix) + Log), fs::copy_options::overwrite_existing,
                    Ignored);
    }
  }
}

std::string Board::Report() const { return ReadFile(Path("report.txt")); }

std::string Board::Screen(std::string_view Shot) const {
  const fs::path File = Path("shots") / (std::string(Shot) + ".txt");
  if (!fs::exists(File)) ADD_FAILURE() << "no console text for the screenshot " << Shot << " (" << File << ")";
  return ReadFile(File);
}

VariableMap Board::Variables() const {
  const fs::path File = Path("vars.fd");
  if (!fs::exists(File)) {
    ADD_FAILURE() << "no VARS file " << File;
    return {};
  }
  const std::string Bytes = ReadFile(File);
  const varstore::Store Store = varstore::ReadStore(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(Bytes.data()), Bytes.size()));
  if (!Store.Error.empty()) ADD_FAILURE() << File << ": " << Store.Error;
  VariableMap Variables;
  for (const varstore::Variable &Variable : Store.Variables) {
    Variables[{varstore::PrintableName(Variable.Name), varstore::FormatGuid(Variable.VendorGuid)}] =
        StoredVariable{.Attributes = Variable.Attributes, .Data = Variable.Data};
  }
  return Variables;
}

VariableMap Board::VariablesOrEmpty() const { return fs::exists(Path("vars.fd")) ? Variables() : VariableMap{}; }

std::optional<StoredVariable> Board::Variable(const std::string &Name, const std::string &Guid) const {
  VariableMap All = Variables();
  auto Found = All.find({Name, Guid});
  if (Found == All.end()) return std::nullopt;
  return Found->second;
}

std::vector<std::string> Lines(std::string_view Text) {
  std::vector<std::string> Result;
  while (!Text.empty()) {
    size_t End = Text.find('\n');
    std::string_view Line = Text.substr(0, End);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    Result.emplace_back(Line);
    if (End == std::string_view::npos) break;
    Text.remove_prefix(End + 1);
  }
  return Result;
}

std::vector<std::string> ReportLines(std::string_view Report, std::string_view Command) {
  std::vector<std::string> Result;
  for (std::string &Line : Lines(Report)) {
    if (std::string_view(Line).substr(0, Line.find(' ')) == Command) Result.push_back(std::move(Line));
  }
  return Result;
}

std::vector<uint8_t> Bytes(std::string_view Hex) {
  std::vector<uint8_t> Result;
  for (size_t Index = 0; Index + 1 < Hex.size(); Index += 2) {
    Result.push_back(static_cast<uint8_t>(HexDigit(Hex[Index]) * 16 + HexDigit(Hex[Index + 1])));
  }
  return Result;
}

}  // namespace e2e
