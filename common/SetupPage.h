// The setup page skeleton shared by the page drivers (ZulBoot, RescueSetup, PeripheralSetup, WakeAlarmSetup).
//
// A page is one HII form set whose settings form one buffer varstore; the varstore's bytes live in a UEFI variable
// of the same name and GUID. The skeleton creates a handle carrying the page device path and the page's config
// access protocol, registers the form and string packages on it and loads the settings (stored ones, or the form's
// standard defaults). The config access members move settings between the form browser, the driver's buffer and
// the variable.
//
// A driver supplies only data and its own callbacks: it defines mSetupPageConstants (below). Everything else,
// including the record global and the page device path, lives in common/, which each image links on its own.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Protocol/HiiConfigAccess.h>
#include <uefi/Protocol/HiiConfigRouting.h>
#include <uefi/Protocol/HiiDatabase.h>

// The platform protocol whose installation asks the drivers for their setup pages. The skeleton only tests for it
// and waits for it; it never calls through it.
#define PAGE_INSTALL_TRIGGER_GUID \
  {0xe7a97370, 0x00ff, 0x4bba, {0xbb, 0xa0, 0xd0, 0xbc, 0x20, 0x0c, 0xce, 0x98}}
inline EFI_GUID gPageInstallTriggerGuid = PAGE_INSTALL_TRIGGER_GUID;

// Attributes of every page variable: non-volatile, boot-service and runtime access.
#define SETUP_PAGE_VARIABLE_ATTRIBUTES \
  (EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS)

#define SETUP_PAGE_PRIVATE_SIGNATURE SIGNATURE_32('O', 'S', 'E', 'T')

// One page's private record: allocated zero-filled at installation and kept for the whole boot. The config access
// protocol installed on DriverHandle is the ConfigAccess member, so its operations find the record from This.
typedef struct {
  UINTN Signature;
  EFI_HANDLE DriverHandle;
  EFI_HII_HANDLE HiiHandle;
  EFI_HII_CONFIG_ACCESS_PROTOCOL ConfigAccess;
  EFI_HII_CONFIG_ROUTING_PROTOCOL *HiiConfigRouting;
  CHAR16 *VariableName;
  EFI_GUID VariableGuid;
  UINTN VariableSize;
  UINT8 *VariableBuffer;
  EFI_GUID FormSetGuid;
  UINT16 FormId;
  UINT16 VarStoreId;
} SetupPagePrivate;

#define SETUP_PAGE_FROM_CONFIG_ACCESS(This) BASE_CR(This, SetupPagePrivate, ConfigAccess)

// Driver-specific step between the package registration and the settings load; gets the record's HiiHandle field.
typedef EFI_STATUS (*SETUP_PAGE_PREPARE)(IN EFI_HII_HANDLE *HiiHandle);
// Driver-specific work after a page installed by OnPageInstallEvent succeeded.
typedef VOID (*SETUP_PAGE_INSTALLED)(IN SetupPagePrivate *Private);

// The constants of one page. Each page driver defines exactly one, as a constant table:
//   constexpr SETUP_PAGE_CONSTANTS mSetupPageConstants = {...};
typedef struct {
  const CHAR16 *VariableName;                 // variable and varstore name
  EFI_GUID VariableGuid;                      // variable vendor GUID
  EFI_GUID FormSetGuid;                       // form set GUID (also the package list GUID)
  UINTN VariableSize;                         // varstore size in bytes
  UINT16 FormId;
  UINT16 VarStoreId;
  const VOID *FormPackage;                    // IFR package as the form compiler emits it (UINT32 length first)
  const VOID *StringPackage;                  // string package, same framing
  EFI_HII_ACCESS_FORM_CALLBACK PageCallback;  // the page's Callback
  SETUP_PAGE_PREPARE PreparePage;             // NULL when the page has no preparation step
  SETUP_PAGE_INSTALLED PageInstalled;         // NULL when nothing follows OnPageInstallEvent's installation
} SETUP_PAGE_CONSTANTS;

extern const SETUP_PAGE_CONSTANTS mSetupPageConstants;

// The driver's page record; written only by InstallSetupPage (and RemoveSetupPage), and only ever pointing at a
// record whose fields are all filled in.
extern SetupPagePrivate *mSetupPagePrivate;

// Builds the page record, installs the page device path and the config access protocol on a new handle, registers
// the packages, runs PreparePage and loads the settings. When Attempt is given it receives the record that was
// built, complete or not, as long as something of it is installed (NULL otherwise), so a caller that must not
// leave interfaces behind can hand it to RemoveSetupPage.
EFI_STATUS InstallSetupPage(IN CONST EFI_GUID *FormSetGuid, OUT SetupPagePrivate **Attempt = NULL);

// Removes what InstallSetupPage installed for Private (package list, protocols) and frees the record. Used by a
// driver whose failing entry point lets the firmware unload the image. Returns the first failure; on failure the
// record stays, with whatever is still installed.
EFI_STATUS RemoveSetupPage(IN SetupPagePrivate *Private);

// Creates the page-install event and installs the page at once when the trigger protocol is already present,
// else registers for its installation.
EFI_STATUS RegisterPageInstallNotify(OUT EFI_EVENT *Event, OUT VOID **Registration);
VOID EFIAPI OnPageInstallEvent(IN EFI_EVENT Event, IN VOID *Context);

// Default-settings reset: on a boot in BOOT_WITH_DEFAULT_SETTINGS mode, deletes the page variable when the
// variable-write protocol is installed. Returns the status of the protocol-notify registration (EFI_SUCCESS on
// any other boot mode, where nothing is created).
EFI_STATUS ArmDefaultSettingsReset(VOID);
VOID EFIAPI OnVariableWriteReady(IN EFI_EVENT Event, IN VOID *Context);

// Settings exchange (config access members and the load at installation).
EFI_STATUS EFIAPI PageExtractConfig(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, IN CONST EFI_STRING Request,
                                    OUT EFI_STRING *Progress, OUT EFI_STRING *Results);
EFI_STATUS EFIAPI PageRouteConfig(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, IN CONST EFI_STRING Configuration,
                                  OUT EFI_STRING *Progress);
EFI_STATUS LoadPageSettings(VOID);

// The argument check every PageCallback starts with: ActionRequest is required, and Value too except for the
// form-open and form-close actions.
BOOLEAN PageCallbackArgumentsValid(IN EFI_BROWSER_ACTION Action, IN CONST EFI_IFR_TYPE_VALUE *Value,
                                   IN CONST EFI_BROWSER_ACTION_REQUEST *ActionRequest);
