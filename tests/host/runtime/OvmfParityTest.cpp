// The host model's variable services answer the shim's variable case table exactly as OVMF did
// (OvmfVariableResults.h: observed with Debian's ovmf 2022.11). One failure per case that differs, named by case.
#include "OvmfVariableResults.h"
#include "VariableProbeCases.h"
#include "VariableServicesFixture.h"

#include <iomanip>
#include <sstream>
#include <string>

namespace host::test {
namespace {

static_assert(kSuccess == EFI_SUCCESS && kInvalidParameter == EFI_INVALID_PARAMETER &&
              kUnsupported == EFI_UNSUPPORTED && kBufferTooSmall == EFI_BUFFER_TOO_SMALL &&
              kNotFound == EFI_NOT_FOUND && kWriteProtected == EFI_WRITE_PROTECTED &&
              kSecurityViolation == EFI_SECURITY_VIOLATION);

struct ModelResult {
  std::string Case;
  EFI_STATUS Status;
  uint64_t Size;
  uint64_t Attributes;
};

VOID Collect(const VariableProbeResult &Result, VOID *Context) {
  static_cast<std::vector<ModelResult> *>(Context)->push_back(
      {Result.Case, Result.Status, Result.Size, Result.Attributes});
}

std::string Describe(EFI_STATUS Status, uint64_t Size, uint64_t Attributes) {
  std::ostringstream Text;
  Text << "status=0x" << std::hex << std::uppercase << Status << std::dec << " size=" << Size << " attributes=0x"
       << std::hex << Attributes;
  return Text.str();
}

// The model's default store sizes are OVMF's, so the store and variable size cases run on a default store.
class OvmfParityTest : public VariableServicesTest {
 protected:
  std::vector<ModelResult> RunProbe(UINTN *LeftOver) {
    std::vector<ModelResult> Results;
    RunVariableProbe(mServices, Collect, &Results, LeftOver);
    return Results;
  }
};

TEST_F(OvmfParityTest, EveryCaseAnswersAsOvmfDid) {
  UINTN LeftOver = 99;
  std::vector<ModelResult> Results = RunProbe(&LeftOver);
  ASSERT_EQ(Results.size(), std::size(kOvmfResults)) << "the case table and the OVMF results are out of step";
  for (size_t Index = 0; Index < Results.size(); Index++) {
    const ModelResult &Model = Results[Index];
    const OvmfVariableResult &Ovmf = kOvmfResults[Index];
    ASSERT_EQ(Model.Case, Ovmf.Case) << "case " << Index;
    EXPECT_EQ(Describe(Model.Status, Model.Size, Model.Attributes), Describe(Ovmf.Status, Ovmf.Size, Ovmf.Attributes))
        << "case " << Model.Case;
  }
  EXPECT_EQ(LeftOver, 0u) << mStore.Dump();
}

// The runtime table: the four variables are made at boot time, then the store enters runtime as
// ExitBootServices makes the firmware's do, and the cases run in order on what the previous ones left.
TEST_F(OvmfParityTest, AfterExitBootServicesEveryCaseAnswersAsOvmfDid) {
  struct Run {
    VariableStore *Store;
    std::vector<ModelResult> Results;
  } Run{&mStore, {}};
  auto EnterRuntime = [](VOID *Context) -> EFI_STATUS {
    static_cast<struct Run *>(Context)->Store->EnterRuntime();
    return EFI_SUCCESS;
  };
  auto Collect = [](const VariableProbeResult &Result, VOID *Context) {
    static_cast<struct Run *>(Context)->Results.push_back(
        {Result.Case, Result.Status, Result.Size, Result.Attributes});
  };
  UINTN LeftOver = 99;
  ASSERT_EQ(RunVariableRuntimeProbe(mServices, EnterRuntime, Collect, &Run, &LeftOver), EFI_SUCCESS);
  ASSERT_TRUE(mStore.AtRuntime());
  ASSERT_EQ(Run.Results.size(), std::size(kOvmfRuntimeResults));
  for (size_t Index = 0; Index < Run.Results.size(); Index++) {
    const ModelResult &Model = Run.Results[Index];
    const OvmfVariableResult &Ovmf = kOvmfRuntimeResults[Index];
    ASSERT_EQ(Model.Case, Ovmf.Case) << "case " << Index;
    EXPECT_EQ(Describe(Model.Status, Model.Size, Model.Attributes), Describe(Ovmf.Status, Ovmf.Size, Ovmf.Attributes))
        << "case " << Model.Case;
  }
  // The volatile runtime variable cannot be deleted at runtime and stays visible, as on OVMF.
  EXPECT_EQ(LeftOver, 1u) << mStore.Dump();
}

// The probe leaves the model as it found it, as it does the firmware: variables of other vendors untouched.
TEST_F(OvmfParityTest, ProbeLeavesOtherVariablesAlone) {
  ASSERT_EQ(SetVariable(u"BootSetting", kNvBs, {1, 2, 3}), EFI_SUCCESS);
  ASSERT_EQ(SetVariable(u"Session", kBs, {4}), EFI_SUCCESS);
  UINTN LeftOver = 99;
  RunProbe(&LeftOver);
  EXPECT_EQ(LeftOver, 0u);
  EXPECT_EQ(ReadBack(u"BootSetting"), (Bytes{1, 2, 3}));
  EXPECT_EQ(ReadBack(u"Session"), (Bytes{4}));
  EXPECT_EQ(mStore.List().size(), 2u) << mStore.Dump();
}

}  // namespace
}  // namespace host::test
