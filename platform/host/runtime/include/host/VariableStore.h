// The host model's UEFI variable store: GetVariable, SetVariable, GetNextVariableName and QueryVariableInfo with
// the semantics real firmware has, plus what tests need around them (counters, injected write failures, a file
// that carries the non-volatile variables from one simulated boot to the next).
#pragma once
#include <uefi/Uefi.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Variable {
  std::u16string Name;
  EFI_GUID Guid;
  UINT32 Attributes;
  std::vector<uint8_t> Data;
};

// Sizes of the two stores (non-volatile and volatile). A variable occupies kVariableHeaderSize plus its name
// (with terminator) plus its data, each padded to 4 bytes, as in an EDK II authenticated variable store; the
// per-variable limits count the three without padding. The defaults are what OVMF
// (Debian's 2022.11, 4 MiB flash) reports through QueryVariableInfo: a 256 KiB variable area less its firmware
// volume header (72) and store header (28), a 512 KiB volatile store less its header, 0x8400 bytes per
// non-volatile variable and 256 KiB per volatile one.
struct VariableStoreLimits {
  UINT64 NonVolatileSize = 0x40000 - 72 - 28;
  UINT64 VolatileSize = 0x80000 - 28;
  UINT64 MaxVariableSize = 0x8400;  // header + name + data of one non-volatile variable
  UINT64 MaxVolatileVariableSize = 0x40000;  // the same for a volatile variable
};

class VariableStore {
 public:
  static constexpr UINT64 kVariableHeaderSize = 60;

  explicit VariableStore(VariableStoreLimits Limits = {});
  ~VariableStore();
  VariableStore(const VariableStore &) = delete;
  VariableStore &operator=(const VariableStore &) = delete;

  // Fills the variable services of Services with thunks that reach this store, and makes it the active one.
  void Bind(EFI_RUNTIME_SERVICES &Services);
  void MakeActive();
  static VariableStore *Active();

  // After ExitBootServices only runtime-access variables exist for the services, volatile ones are read-only and
  // only non-volatile runtime-access variables may be created or changed.
  void EnterRuntime() { mAtRuntime = true; }
  bool AtRuntime() const { return mAtRuntime; }

  // Store sizes; changing them keeps every variable (a store may then be over-full and refuse all growth).
  void SetLimits(VariableStoreLimits Limits) { mLimits = Limits; }
  const VariableStoreLimits &Limits() const { return mLimits; }

  // The services themselves, with UEFI semantics. The EFIAPI thunks call these and count the call.
  EFI_STATUS GetVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *DataSize, VOID *Data);
  EFI_STATUS SetVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 Attributes, UINTN DataSize,
                         const VOID *Data);
  EFI_STATUS GetNextVariableName(UINTN *NameSize, CHAR16 *Name, EFI_GUID *Guid);
  EFI_STATUS QueryVariableInfo(UINT32 Attributes, UINT64 *MaximumStorageSize, UINT64 *RemainingStorageSize,
                               UINT64 *MaximumVariableSize);

  // Test API: direct access that follows the same rules but neither counts nor fails on purpose.
  EFI_STATUS Set(std::u16string_view Name, const EFI_GUID &Guid, UINT32 Attributes, std::span<const uint8_t> Data);
  std::optional<Variable> Get(std::u16string_view Name, const EFI_GUID &Guid) const;
  bool Contains(std::u16string_view Name, const EFI_GUID &Guid) const;
  bool Erase(std::u16string_view Name, const EFI_GUID &Guid);
  const std::vector<Variable> &List() const { return mVariables; }  // in the order last written
  void Clear();
  std::string Dump() const;  // one line per variable, for failure messages

  // Counters of calls made through the services (GetVariable = read, SetVariable = write), whatever the result.
  uint64_t Reads() const { return mReads; }
  uint64_t Writes() const { return mWrites; }
  uint64_t Reads(std::u16string_view Name) const;
  uint64_t Writes(std::u16string_view Name) const;
  uint64_t Changes() const { return mChanges; }  // writes that changed the store
  void ResetCounters();

  // Fault injection. A write is a SetVariable call that passed its parameter checks and would touch the store;
  // a failing write returns EFI_DEVICE_ERROR and leaves the store as it was.
  void FailWrite(uint64_t Nth);  // 1 = the next write
  void FailWritesOf(std::u16string_view Name);
  void ClearFaults();

  // Persistence of the non-volatile variables (volatile ones live for one boot). Format: docs/host-model-runtime.md.
  EFI_STATUS Save(const std::filesystem::path &Path) const;
  EFI_STATUS Load(const std::filesystem::path &Path);  // replaces every variable; store unchanged on error
  std::vector<uint8_t> Serialize() const;
  EFI_STATUS Deserialize(std::span<const uint8_t> Bytes);

 private:
  struct Usage {
    UINT64 NonVolatile = 0;
    UINT64 Volatile = 0;
  };
  EFI_STATUS Update(std::u16string_view Name, const EFI_GUID &Guid, UINT32 Attributes,
                    std::span<const uint8_t> Data, bool FromService);
  EFI_STATUS CheckAttributes(UINT32 Attributes) const;
  EFI_STATUS CheckRoom(const Variable *Existing, std::u16string_view Name, UINT32 Attributes,
                       UINT64 NewDataSize) const;
  bool WriteShallFail(std::u16string_view Name);
  bool Visible(const Variable &V) const;
  std::vector<const Variable *> EnumerationOrder() const;
  std::vector<Variable>::iterator Find(std::u16string_view Name, const EFI_GUID &Guid);
  std::vector<Variable>::const_iterator Find(std::u16string_view Name, const EFI_GUID &Guid) const;
  Usage Used() const;

  VariableStoreLimits mLimits;
  std::vector<Variable> mVariables;
  uint64_t mReads = 0;
  uint64_t mWrites = 0;
  uint64_t mChanges = 0;
  std::map<std::u16string, uint64_t, std::less<>> mReadsByName;
  std::map<std::u16string, uint64_t, std::less<>> mWritesByName;
  uint64_t mWritesUntilFailure = 0;  // 0 = no failure pending
  std::vector<std::u16string> mFailingNames;
  bool mAtRuntime = false;
};

// Size of one variable as its store's limit counts it: header + name with terminator + data.
UINT64 VariableSize(std::u16string_view Name, UINT64 DataSize);
// Room one variable takes in its store: the same with name and data each padded to a multiple of 4 bytes.
UINT64 VariableFootprint(std::u16string_view Name, UINT64 DataSize);

}  // namespace host
