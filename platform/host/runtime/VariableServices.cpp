// The EFIAPI variable services of the runtime services table. Drivers hold only the table, so the thunks reach
// the store that was bound (or made active) most recently.
#include <host/VariableStore.h>

namespace host {
namespace {

VariableStore *mActiveStore = nullptr;

EFIAPI EFI_STATUS GetVariableThunk(CHAR16 *Name, EFI_GUID *Guid, UINT32 *Attributes, UINTN *DataSize, VOID *Data) {
  if (mActiveStore == nullptr) return EFI_DEVICE_ERROR;
  return mActiveStore->GetVariable(Name, Guid, Attributes, DataSize, Data);
}

EFIAPI EFI_STATUS GetNextVariableNameThunk(UINTN *NameSize, CHAR16 *Name, EFI_GUID *Guid) {
  if (mActiveStore == nullptr) return EFI_DEVICE_ERROR;
  return mActiveStore->GetNextVariableName(NameSize, Name, Guid);
}

EFIAPI EFI_STATUS SetVariableThunk(CHAR16 *Name, EFI_GUID *Guid, UINT32 Attributes, UINTN DataSize, VOID *Data) {
  if (mActiveStore == nullptr) return EFI_DEVICE_ERROR;
  return mActiveStore->SetVariable(Name, Guid, Attributes, DataSize, Data);
}

EFIAPI EFI_STATUS QueryVariableInfoThunk(UINT32 Attributes, UINT64 *MaximumStorageSize,
                                         UINT64 *RemainingStorageSize, UINT64 *MaximumVariableSize) {
  if (mActiveStore == nullptr) return EFI_DEVICE_ERROR;
  return mActiveStore->QueryVariableInfo(Attributes, MaximumStorageSize, RemainingStorageSize, MaximumVariableSize);
}

}  // namespace

VariableStore::~VariableStore() {
  if (mActiveStore == this) mActiveStore = nullptr;
}

void VariableStore::Bind(EFI_RUNTIME_SERVICES &Services) {
  Services.GetVariable = GetVariableThunk;
  Services.GetNextVariableName = GetNextVariableNameThunk;
  Services.SetVariable = SetVariableThunk;
  Services.QueryVariableInfo = QueryVariableInfoThunk;
  MakeActive();
}

void VariableStore::MakeActive() { mActiveStore = this; }

VariableStore *VariableStore::Active() { return mActiveStore; }

}  // namespace host
