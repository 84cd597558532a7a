// The form browser's uncommitted copy of a varstore, read and written through EFI_FORM_BROWSER2_PROTOCOL.
// BrowserCallback as EDK II's UefiHiiLib does: results carry no <ConfigHdr>, so a template header is put in
// front before the config routing converts between strings and bytes.
#include <Library/PoolOwner.h>
#include <Library/PrintLib.h>

#include "InternalHiiLib.h"

namespace {

// A header with every field present but meaningless: ConfigToBlock and BlockToConfig only need its shape.
constexpr CHAR16 mConfigHdrTemplate[] = u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00";
constexpr UINTN kTemplateLength = ARRAY_SIZE(mConfigHdrTemplate) - 1;

// Reads the browser's results for the varstore (a pool string, empty when the browser has none to give).
CHAR16 *RetrieveBrowserResults(EFI_FORM_BROWSER2_PROTOCOL *Browser, CONST EFI_GUID *VariableGuid,
                               CONST CHAR16 *VariableName) {
  UINTN Size = 0;
  CHAR16 Probe = 0;
  EFI_STATUS Status = Browser->BrowserCallback(Browser, &Size, &Probe, TRUE, VariableGuid, VariableName);
  if (!EFI_ERROR(Status)) {
    return static_cast<CHAR16 *>(AllocateZeroPool(sizeof(CHAR16)));
  }
  if (Status != EFI_BUFFER_TOO_SMALL || Size == 0) {
    return nullptr;
  }
  // One spare character keeps the result terminated whatever the browser wrote.
  PoolOwner<CHAR16> Results(static_cast<CHAR16 *>(AllocateZeroPool(Size + sizeof(CHAR16))));
  if (!Results) {
    return nullptr;
  }
  Status = Browser->BrowserCallback(Browser, &Size, Results.Get(), TRUE, VariableGuid, VariableName);
  if (EFI_ERROR(Status)) {
    return nullptr;
  }
  return Results.Release();
}

}  // namespace

BOOLEAN EFIAPI HiiGetBrowserData(IN CONST EFI_GUID *VariableGuid OPTIONAL, IN CONST CHAR16 *VariableName OPTIONAL,
                                 IN UINTN BufferSize, OUT UINT8 *Buffer) {
  auto *Browser = InternalHiiProtocol<EFI_FORM_BROWSER2_PROTOCOL>();
  auto *Routing = InternalHiiProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL>();
  if (Browser == nullptr || Routing == nullptr || Buffer == nullptr) {
    return FALSE;
  }
  PoolOwner<CHAR16> Results(RetrieveBrowserResults(Browser, VariableGuid, VariableName));
  if (!Results) {
    return FALSE;
  }
  // <ConfigResp> = template header '&' results
  UINTN Size = (kTemplateLength + 1 + StrLen(Results.Get()) + 1) * sizeof(CHAR16);
  PoolOwner<CHAR16> ConfigResp(static_cast<CHAR16 *>(AllocateZeroPool(Size)));
  if (!ConfigResp) {
    return FALSE;
  }
  UnicodeSPrint(ConfigResp.Get(), Size, u"%s&%s", mConfigHdrTemplate, Results.Get());
  EFI_STRING Progress = nullptr;
  EFI_STATUS Status = Routing->ConfigToBlock(Routing, ConfigResp.Get(), Buffer, &BufferSize, &Progress);
  return EFI_ERROR(Status) ? FALSE : TRUE;
}

BOOLEAN EFIAPI HiiSetBrowserData(IN CONST EFI_GUID *VariableGuid OPTIONAL, IN CONST CHAR16 *VariableName OPTIONAL,
                                 IN UINTN BufferSize, IN CONST UINT8 *Buffer,
                                 IN CONST CHAR16 *RequestElement OPTIONAL) {
  auto *Browser = InternalHiiProtocol<EFI_FORM_BROWSER2_PROTOCOL>();
  auto *Routing = InternalHiiProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL>();
  if (Browser == nullptr || Routing == nullptr || Buffer == nullptr) {
    return FALSE;
  }
  // <ConfigRequest> = template header, then RequestElement or one element covering the whole buffer.
  UINTN Size;
  PoolOwner<CHAR16> Request;
  if (RequestElement == nullptr) {
    Size = (kTemplateLength + 32 + 1) * sizeof(CHAR16);
    Request.Reset(static_cast<CHAR16 *>(AllocateZeroPool(Size)));
    if (Request) {
      UnicodeSPrint(Request.Get(), Size, u"%s&OFFSET=0&WIDTH=%016LX", mConfigHdrTemplate,
                    static_cast<UINT64>(BufferSize));
    }
  } else {
    Size = (kTemplateLength + StrLen(RequestElement) + 1) * sizeof(CHAR16);
    Request.Reset(static_cast<CHAR16 *>(AllocateZeroPool(Size)));
    if (Request) {
      UnicodeSPrint(Request.Get(), Size, u"%s%s", mConfigHdrTemplate, RequestElement);
    }
  }
  if (!Request) {
    return FALSE;
  }
  EFI_STRING Progress = nullptr;
  EFI_STRING ConfigResp = nullptr;
  EFI_STATUS Status = Routing->BlockToConfig(Routing, Request.Get(), Buffer, BufferSize, &ConfigResp, &Progress);
  if (EFI_ERROR(Status) || ConfigResp == nullptr) {
    return FALSE;
  }
  PoolOwner<CHAR16> Response(ConfigResp);
  // The browser takes the response without its header.
  if (StrLen(Response.Get()) <= kTemplateLength) {
    return FALSE;
  }
  CHAR16 *Body = Response.Get() + kTemplateLength + 1;
  UINTN BodySize = StrSize(Body);
  Status = Browser->BrowserCallback(Browser, &BodySize, Body, FALSE, VariableGuid, VariableName);
  return EFI_ERROR(Status) ? FALSE : TRUE;
}
