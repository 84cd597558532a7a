// The rules of the variable services: parameter and attribute checks, deletion, append, store size.
#include <host/VariableStore.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

constexpr UINT32 kAccessAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kKnownAttributes = EFI_VARIABLE_NON_VOLATILE | kAccessAttributes |
                                    EFI_VARIABLE_HARDWARE_ERROR_RECORD | EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS |
                                    EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_APPEND_WRITE;

bool IsNonVolatile(UINT32 Attributes) { return (Attributes & EFI_VARIABLE_NON_VOLATILE) != 0; }

std::span<const uint8_t> Bytes(const VOID *Data, UINTN Size) {
  return {static_cast<const uint8_t *>(Data), Data == nullptr ? 0 : Size};
}

std::string GuidText(const EFI_GUID &Guid) {
  char Text[40];
  std::snprintf(Text, sizeof(Text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", Guid.Data1, Guid.Data2,
                Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3], Guid.Data4[4],
                Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]);
  return Text;
}

}  // namespace

UINT64 VariableSize(std::u16string_view Name, UINT64 DataSize) {
  return VariableStore::kVariableHeaderSize + (Name.size() + 1) * sizeof(CHAR16) + DataSize;
}

// Name and data each start on a 4-byte boundary in an EDK II store, so each is padded to a multiple of 4.
UINT64 VariableFootprint(std::u16string_view Name, UINT64 DataSize) {
  auto Padded = [](UINT64 Size) { return (Size + 3) & ~UINT64{3}; };
  return VariableStore::kVariableHeaderSize + Padded((Name.size() + 1) * sizeof(CHAR16)) + Padded(DataSize);
}

VariableStore::VariableStore(VariableStoreLimits Limits) : mLimits(Limits) {}

std::vector<Variable>::iterator VariableStore::Find(std::u16string_view Name, const EFI_GUID &Guid) {
  return std::find_if(mVariables.begin(), mVariables.end(),
                      [&](const Variable &V) { return V.Name == Name && V.Guid == Guid; });
}

std::vector<Variable>::const_iterator VariableStore::Find(std::u16string_view Name, const EFI_GUID &Guid) const {
  return std::find_if(mVariables.begin(), mVariables.end(),
                      [&](const Variable &V) { return V.Name == Name && V.Guid == Guid; });
}

VariableStore::Usage VariableStore::Used() const {
  Usage Used;
  for (const Variable &V : mVariables) {
    UINT64 Footprint = VariableFootprint(V.Name, V.Data.size());
    (IsNonVolatile(V.Attributes) ? Used.NonVolatile : Used.Volatile) += Footprint;
  }
  return Used;
}

EFI_STATUS VariableStore::GetVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes,
                                      UINTN *DataSize, VOID *Data) {
  mReads++;
  if (Name == nullptr || Guid == nullptr || DataSize == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string_view NameText(Name);
  mReadsByName[std::u16string(NameText)]++;
  auto Found = Find(NameText, *Guid);
  if (NameText.empty() || Found == mVariables.end() || !Visible(*Found)) return EFI_NOT_FOUND;

  // Attributes are reported with EFI_BUFFER_TOO_SMALL too, so a caller can size and classify in one call.
  UINTN Needed = Found->Data.size();
  if (*DataSize < Needed) {
    *DataSize = Needed;
    if (Attributes != nullptr) *Attributes = Found->Attributes;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Data == nullptr) return EFI_INVALID_PARAMETER;
  std::memcpy(Data, Found->Data.data(), Needed);
  *DataSize = Needed;
  if (Attributes != nullptr) *Attributes = Found->Attributes;
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::SetVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 Attributes, UINTN DataSize,
                                      const VOID *Data) {
  mWrites++;
  if (Name == nullptr || Guid == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string_view NameText(Name);
  mWritesByName[std::u16string(NameText)]++;
  if (NameText.empty() || (DataSize != 0 && Data == nullptr)) return EFI_INVALID_PARAMETER;
  return Update(NameText, *Guid, Attributes, Bytes(Data, DataSize), true);
}

EFI_STATUS VariableStore::Set(std::u16string_view Name, const EFI_GUID &Guid, UINT32 Attributes,
                              std::span<const uint8_t> Data) {
  if (Name.empty()) return EFI_INVALID_PARAMETER;
  return Update(Name, Guid, Attributes, Data, false);
}

// Attribute combinations no variable may be written with. The model keeps no key database, so a time-based
// authenticated write cannot be verified and fails as a failed verification does; the older count-based
// authentication is deprecated and unsupported; there is no separate hardware error record store.
EFI_STATUS VariableStore::CheckAttributes(UINT32 Attributes) const {
  if ((Attributes & ~kKnownAttributes) != 0) return EFI_INVALID_PARAMETER;
  // Runtime access or non-volatile storage without boot-service access is refused, also for a variable that does
  // not exist and with size 0 (OVMF: EFI_INVALID_PARAMETER, not a deletion). Attributes 0 or APPEND_WRITE alone
  // are a deletion.
  if ((Attributes & (EFI_VARIABLE_RUNTIME_ACCESS | EFI_VARIABLE_NON_VOLATILE)) != 0 &&
      (Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) {
    return EFI_INVALID_PARAMETER;
  }
  if ((Attributes & EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS) != 0) return EFI_UNSUPPORTED;
  if ((Attributes & EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS) != 0) return EFI_SECURITY_VIOLATION;
  if ((Attributes & EFI_VARIABLE_HARDWARE_ERROR_RECORD) != 0) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::CheckRoom(const Variable *Existing, std::u16string_view Name, UINT32 Attributes,
                                    UINT64 NewDataSize) const {
  bool NonVolatile = IsNonVolatile(Attributes);
  if (VariableSize(Name, NewDataSize) > (NonVolatile ? mLimits.MaxVariableSize : mLimits.MaxVolatileVariableSize)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT64 Footprint = VariableFootprint(Name, NewDataSize);
  Usage InUse = Used();
  UINT64 Used = NonVolatile ? InUse.NonVolatile : InUse.Volatile;
  UINT64 Size = NonVolatile ? mLimits.NonVolatileSize : mLimits.VolatileSize;
  if (Existing != nullptr) Used -= VariableFootprint(Existing->Name, Existing->Data.size());
  return Used + Footprint > Size ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS VariableStore::Update(std::u16string_view Name, const EFI_GUID &Guid, UINT32 Attributes,
                                 std::span<const uint8_t> Data, bool FromService) {
  EFI_STATUS Status = CheckAttributes(Attributes);
  if (EFI_ERROR(Status)) return Status;

  auto Found = Find(Name, Guid);
  bool Exists = Found != mVariables.end();
  bool Append = (Attributes & EFI_VARIABLE_APPEND_WRITE) != 0;
  UINT32 Stored = Attributes & ~EFI_VARIABLE_APPEND_WRITE;
  bool Deletes = (!Append && Data.empty()) || (Attributes & kAccessAttributes) == 0;

  if (mAtRuntime && Exists && (Found->Attributes & EFI_VARIABLE_RUNTIME_ACCESS) == 0) return EFI_WRITE_PROTECTED;
  // An existing variable keeps its attributes: a write with other (non-zero) attributes is refused, even one
  // that would delete it, as EDK II's variable driver does.
  if (Exists && Attributes != 0 && Stored != Found->Attributes) return EFI_INVALID_PARAMETER;
  if (Append && Data.empty()) return EFI_SUCCESS;  // nothing to add, nothing deleted
  if (!Exists && Deletes) return EFI_NOT_FOUND;
  if (mAtRuntime && Exists && !IsNonVolatile(Found->Attributes)) return EFI_WRITE_PROTECTED;
  if (mAtRuntime && !Exists && (!IsNonVolatile(Stored) || (Stored & EFI_VARIABLE_RUNTIME_ACCESS) == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  if (Exists && !Deletes && !Append && std::ranges::equal(Found->Data, Data)) {
    return EFI_SUCCESS;  // same contents: the store is not written
  }

  if (!Deletes) {
    UINT64 NewSize = Data.size() + (Exists && Append ? Found->Data.size() : 0);
    Status = CheckRoom(Exists ? &*Found : nullptr, Name, Stored, NewSize);
    if (EFI_ERROR(Status)) return Status;
  }
  if (FromService && WriteShallFail(Name)) return EFI_DEVICE_ERROR;

  if (FromService) mChanges++;
  if (Deletes) {
    mVariables.erase(Found);
    return EFI_SUCCESS;
  }
  // A write that changes a variable stores it anew at the end of its store, as EDK II's variable driver writes a
  // new record and retires the old one: the variable moves to the end of the enumeration order.
  Variable Written{std::u16string(Name), Guid, Stored, {}};
  if (Exists) {
    Written.Data = std::move(Found->Data);
    mVariables.erase(Found);
  }
  if (!Append) Written.Data.clear();
  Written.Data.insert(Written.Data.end(), Data.begin(), Data.end());
  mVariables.push_back(std::move(Written));
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::GetNextVariableName(UINTN *NameSize, CHAR16 *Name, EFI_GUID *Guid) {
  if (NameSize == nullptr || Name == nullptr || Guid == nullptr) return EFI_INVALID_PARAMETER;
  // The caller's name must be terminated within the buffer it says it has.
  UINTN MaxLength = *NameSize / sizeof(CHAR16);
  UINTN Length = 0;
  while (Length < MaxLength && Name[Length] != 0) Length++;
  if (Length == MaxLength) return EFI_INVALID_PARAMETER;

  std::vector<const Variable *> Order = EnumerationOrder();
  auto Next = Order.begin();
  if (Length != 0) {
    std::u16string_view Current(Name, Length);
    auto At = std::find_if(Order.begin(), Order.end(),
                           [&](const Variable *V) { return V->Name == Current && V->Guid == *Guid; });
    if (At == Order.end()) return EFI_INVALID_PARAMETER;
    Next = std::next(At);
  }
  if (Next == Order.end()) return EFI_NOT_FOUND;

  const Variable &Found = **Next;
  UINTN Needed = (Found.Name.size() + 1) * sizeof(CHAR16);
  if (*NameSize < Needed) {
    *NameSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Name, Found.Name.c_str(), Needed);
  *Guid = Found.Guid;
  *NameSize = Needed;
  return EFI_SUCCESS;
}

// GetNextVariableName walks the volatile store, then the non-volatile one (EDK II's store order), each in the
// order its variables were last written; after ExitBootServices only runtime-access variables are in the walk.
std::vector<const Variable *> VariableStore::EnumerationOrder() const {
  std::vector<const Variable *> Order;
  for (bool NonVolatile : {false, true}) {
    for (const Variable &V : mVariables) {
      if (IsNonVolatile(V.Attributes) == NonVolatile && Visible(V)) Order.push_back(&V);
    }
  }
  return Order;
}

EFI_STATUS VariableStore::QueryVariableInfo(UINT32 Attributes, UINT64 *MaximumStorageSize,
                                            UINT64 *RemainingStorageSize, UINT64 *MaximumVariableSize) {
  if (MaximumStorageSize == nullptr || RemainingStorageSize == nullptr || MaximumVariableSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if ((Attributes & kAccessAttributes) == 0 || (Attributes & ~kKnownAttributes) != 0) return EFI_INVALID_PARAMETER;
  if ((Attributes & kAccessAttributes) == EFI_VARIABLE_RUNTIME_ACCESS) return EFI_INVALID_PARAMETER;
  if (mAtRuntime && (Attributes & EFI_VARIABLE_RUNTIME_ACCESS) == 0) return EFI_INVALID_PARAMETER;
  if ((Attributes & (EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_HARDWARE_ERROR_RECORD)) != 0) {
    return EFI_UNSUPPORTED;
  }
  Usage InUse = Used();
  bool NonVolatile = IsNonVolatile(Attributes);
  UINT64 Size = NonVolatile ? mLimits.NonVolatileSize : mLimits.VolatileSize;
  UINT64 Used = NonVolatile ? InUse.NonVolatile : InUse.Volatile;
  *MaximumStorageSize = Size;
  *RemainingStorageSize = Used > Size ? 0 : Size - Used;
  *MaximumVariableSize = (NonVolatile ? mLimits.MaxVariableSize : mLimits.MaxVolatileVariableSize) - kVariableHeaderSize;
  return EFI_SUCCESS;
}

std::optional<Variable> VariableStore::Get(std::u16string_view Name, const EFI_GUID &Guid) const {
  auto Found = Find(Name, Guid);
  if (Found == mVariables.end()) return std::nullopt;
  return *Found;
}

bool VariableStore::Contains(std::u16string_view Name, const EFI_GUID &Guid) const {
  return Find(Name, Guid) != mVariables.end();
}

bool VariableStore::Erase(std::u16string_view Name, const EFI_GUID &Guid) {
  auto Found = Find(Name, Guid);
  if (Found == mVariables.end()) return false;
  mVariables.erase(Found);
  return true;
}

void VariableStore::Clear() { mVariables.clear(); }

std::string VariableStore::Dump() const {
  std::string Text;
  for (const Variable &V : mVariables) {
    char Line[64];
    std::snprintf(Line, sizeof(Line), " attributes 0x%02x, %zu bytes\n", V.Attributes, V.Data.size());
    for (char16_t C : V.Name) Text += (C >= 0x20 && C < 0x7F) ? static_cast<char>(C) : '?';
    Text += " " + GuidText(V.Guid) + Line;
  }
  return Text;
}

uint64_t VariableStore::Reads(std::u16string_view Name) const {
  auto Found = mReadsByName.find(Name);
  return Found == mReadsByName.end() ? 0 : Found->second;
}

uint64_t VariableStore::Writes(std::u16string_view Name) const {
  auto Found = mWritesByName.find(Name);
  return Found == mWritesByName.end() ? 0 : Found->second;
}

void VariableStore::ResetCounters() {
  mReads = mWrites = mChanges = 0;
  mReadsByName.clear();
  mWritesByName.clear();
}

void VariableStore::FailWrite(uint64_t Nth) { mWritesUntilFailure = Nth; }

void VariableStore::FailWritesOf(std::u16string_view Name) { mFailingNames.emplace_back(Name); }

void VariableStore::ClearFaults() {
  mWritesUntilFailure = 0;
  mFailingNames.clear();
}

bool VariableStore::Visible(const Variable &V) const {
  return !mAtRuntime || (V.Attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0;
}

bool VariableStore::WriteShallFail(std::u16string_view Name) {
  bool Fails = std::ranges::find(mFailingNames, Name) != mFailingNames.end();
  if (mWritesUntilFailure != 0 && --mWritesUntilFailure == 0) Fails = true;
  return Fails;
}

}  // namespace host
