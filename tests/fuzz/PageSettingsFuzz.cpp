// The settings exchange of a setup page as the browser and the config routing reach it: arbitrary config request
// and response strings into PageExtractConfig and PageRouteConfig of an installed page on the host model, directly
// and through the model's config routing. Whatever the strings, the page never writes past its buffer, never
// grows its size, writes its variable only with that size, and answers only with statuses the config access
// contract names, with Progress inside the caller's string.
#include "common/SetupPage.h"

#include <Library/BaseLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiDriverEntryPoint.h>
#include <host/Platform.h>
#include <host/hii/HiiProvider.h>

#include "FrameworkPageConfig.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Check(bool Condition) {
  if (!Condition) std::abort();
}

const EFI_GUID kPageGuid = FRAMEWORK_PAGE_GUID;
constexpr UINT32 kPageAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr size_t kPageSize = sizeof(FRAMEWORK_PAGE_CONFIG);

bool ContractStatus(EFI_STATUS Status) {
  return Status == EFI_SUCCESS || Status == EFI_INVALID_PARAMETER || Status == EFI_NOT_FOUND ||
         Status == EFI_OUT_OF_RESOURCES || Status == EFI_DEVICE_ERROR || Status == EFI_ACCESS_DENIED;
}

// What the page holds before a call, to compare with after it.
struct PageState {
  UINTN Size;
  Bytes Buffer;  // all of it: the bytes past VariableSize are never touched by any exchange
};

PageState Snapshot(const SetupPagePrivate *Page) {
  return {Page->VariableSize, Bytes(Page->VariableBuffer, Page->VariableBuffer + kPageSize)};
}

Bytes BufferOf(const SetupPagePrivate *Page) { return Bytes(Page->VariableBuffer, Page->VariableBuffer + kPageSize); }

class Session {
 public:
  // Control bit 0: a stored variable of 2 bytes before installation (the page keeps the shorter size).
  explicit Session(uint8_t Control) {
    Check(ProcessLibraryConstructorList(Board.FirmwareImage(), Board.SystemTable()) == EFI_SUCCESS);
    if ((Control & 1) != 0) {
      Check(Board.Variables().Set(u"FrameworkPage", kPageGuid, kPageAttributes, Bytes{0x02, 0x09}) == EFI_SUCCESS);
    }
    mSetupPagePrivate = nullptr;
    EFI_STATUS Status = EFI_NOT_STARTED;
    Board.RunBoot([&] {
      EFI_GUID Guid = kPageGuid;
      Status = InstallSetupPage(&Guid);
    });
    // A shorter stored variable shrinks the page and fails the validation of its settings; the page stays.
    Check(Status == ((Control & 1) != 0 ? EFI_NOT_FOUND : EFI_SUCCESS) && mSetupPagePrivate != nullptr);
    Page = mSetupPagePrivate;
    Board.RunBoot([&] {
      CHAR16 *Built = HiiConstructConfigHdr(&Page->VariableGuid, Page->VariableName, Page->DriverHandle);
      Header = Built;
      FreePool(Built);
    });
    Check(Page->VariableSize == ((Control & 1) != 0 ? 2 : kPageSize));
  }

  // The page's invariants after one exchange.
  void CheckPage(const PageState &Before, uint64_t WritesBefore) {
    Check(Page->VariableSize == Before.Size);
    Check(std::equal(Before.Buffer.begin() + static_cast<std::ptrdiff_t>(Before.Size), Before.Buffer.end(),
                     Page->VariableBuffer + Page->VariableSize));
    if (Board.Variables().Writes(u"FrameworkPage") != WritesBefore) {
      auto Stored = Board.Variables().Get(u"FrameworkPage", kPageGuid);
      Check(Stored && Stored->Attributes == kPageAttributes && Stored->Data.size() == Page->VariableSize);
      Check(std::memcmp(Stored->Data.data(), Page->VariableBuffer, Page->VariableSize) == 0);
    }
  }

  void Extract(std::u16string Request, bool NullRequest) {
    const PageState Before = Snapshot(Page);
    const uint64_t Writes = Board.Variables().Writes(u"FrameworkPage");
    EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = &Page->ConfigAccess;
    EFI_STRING Progress = nullptr;
    EFI_STRING Results = nullptr;
    EFI_STATUS Status = EFI_NOT_STARTED;
    CHAR16 *Text = NullRequest ? nullptr : Request.data();
    Board.RunBoot([&] {
      Status = Access->ExtractConfig(Access, Text, &Progress, &Results);
      if (Results != nullptr) {
        if (!EFI_ERROR(Status)) Check(StrnCmp(Results, u"GUID=", 5) == 0);
        FreePool(Results);
      }
    });
    Check(ContractStatus(Status));
    if (NullRequest) {
      Check(Status != EFI_SUCCESS || Progress == nullptr);
    } else {
      Check(Progress >= Text && Progress <= Text + Request.size());
      // A request without blocks is answered for the whole buffer, with Progress at its end.
      if (Request.find(u"OFFSET") == std::u16string::npos && Status != EFI_INVALID_PARAMETER) {
        Check(Progress == Text + Request.size());
      }
    }
    // Extracting never changes the buffer and never stores anything.
    Check(BufferOf(Page) == Before.Buffer);
    Check(Board.Variables().Writes(u"FrameworkPage") == Writes);
    CheckPage(Before, Writes);
  }

  void Route(std::u16string Config) {
    const PageState Before = Snapshot(Page);
    const uint64_t Writes = Board.Variables().Writes(u"FrameworkPage");
    EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = &Page->ConfigAccess;
    EFI_STRING Progress = nullptr;
    EFI_STATUS Status = EFI_NOT_STARTED;
    Board.RunBoot([&] { Status = Access->RouteConfig(Access, Config.data(), &Progress); });
    Check(ContractStatus(Status));
    Check(Progress >= Config.data() && Progress <= Config.data() + Config.size());
    // A configuration of another varstore leaves buffer and variable alone, with Progress at its start.
    if (Status == EFI_NOT_FOUND) {
      Check(Progress == Config.data() && BufferOf(Page) == Before.Buffer);
      Check(Board.Variables().Writes(u"FrameworkPage") == Writes);
    }
    // Every successful routing stores the buffer, and has read the whole configuration.
    if (Status == EFI_SUCCESS) {
      Check(Board.Variables().Writes(u"FrameworkPage") == Writes + 1);
      Check(Progress == Config.data() + Config.size());
    }
    CheckPage(Before, Writes);
  }

  // The same strings through the model's config routing, which finds the page by the header.
  void ThroughRouting(const std::u16string &Request, const std::u16string &Config) {
    const PageState Before = Snapshot(Page);
    const uint64_t Writes = Board.Variables().Writes(u"FrameworkPage");
    host::hii::RoutingResult Extracted;
    host::hii::RoutingResult Routed;
    Board.RunBoot([&] {
      Extracted = Hii.Routing().ExtractConfig(Request);
      Routed = Hii.Routing().RouteConfig(Config);
    });
    Check(Extracted.Progress <= Request.size() && Routed.Progress <= Config.size());
    CheckPage(Before, Writes);
  }

  host::Platform Board;
  host::HiiProvider &Hii = Board.Emplace<host::HiiProvider>();
  SetupPagePrivate *Page = nullptr;
  std::u16string Header;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 1) return 0;
  // Control byte, then the request up to the first NUL, then the configuration up to the next (one character per
  // byte: the strings are null-terminated, so neither holds a NUL).
  const uint8_t Control = Data[0];
  const uint8_t *End = Data + Size;
  const uint8_t *Split = static_cast<const uint8_t *>(std::memchr(Data + 1, 0, Size - 1));
  if (Split == nullptr) Split = End;
  const uint8_t *ConfigStart = Split == End ? End : Split + 1;
  const uint8_t *ConfigEnd = static_cast<const uint8_t *>(std::memchr(ConfigStart, 0, static_cast<size_t>(End - ConfigStart)));
  const std::u16string RequestText(Data + 1, Split);
  const std::u16string ConfigText(ConfigStart, ConfigEnd == nullptr ? End : ConfigEnd);

  Session Page(Control);
  // Bits 1 and 2 put the page's own header in front, so that the exchange gets past the header at once.
  const std::u16string Request = ((Control & 2) != 0 ? Page.Header : u"") + RequestText;
  const std::u16string Config = ((Control & 4) != 0 ? Page.Header : u"") + ConfigText;
  Page.Extract(Request, (Control & 8) != 0 && RequestText.empty());
  Page.Route(Config);
  Page.Extract(Request, false);
  if ((Control & 16) != 0) Page.ThroughRouting(Request, Config);
  Check(Page.Board.Violations().empty());
  return 0;
}
