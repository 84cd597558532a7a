// The file that carries non-volatile variables from one simulated boot to the next.
//
// Layout (all integers little-endian):
//   header   8 bytes "HOSTVARS", UINT32 version (1), UINT32 variable count
//   variable EFI_GUID (16 bytes: Data1, Data2, Data3, Data4[8]), UINT32 attributes, UINT32 name length in
//            CHAR16 units without terminator, UINT32 data size in bytes, the name (UTF-16LE), the data
// Volatile variables are not written. Reading checks every length against the bytes that remain.
#include <host/VariableStore.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace host {
namespace {

constexpr char kMagic[8] = {'H', 'O', 'S', 'T', 'V', 'A', 'R', 'S'};
constexpr UINT32 kVersion = 1;

void PutU32(std::vector<uint8_t> &Out, UINT32 Value) {
  for (int Shift = 0; Shift < 32; Shift += 8) Out.push_back(static_cast<uint8_t>(Value >> Shift));
}

void PutU16(std::vector<uint8_t> &Out, UINT16 Value) {
  Out.push_back(static_cast<uint8_t>(Value));
  Out.push_back(static_cast<uint8_t>(Value >> 8));
}

// A cursor over bytes read from outside: every read is checked against the end.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> Bytes) : mBytes(Bytes) {}
  bool Take(std::span<const uint8_t> &Out, size_t Count) {
    if (Count > mBytes.size() - mOffset) return false;
    Out = mBytes.subspan(mOffset, Count);
    mOffset += Count;
    return true;
  }
  bool U32(UINT32 &Value) {
    std::span<const uint8_t> Raw;
    if (!Take(Raw, 4)) return false;
    Value = Raw[0] | Raw[1] << 8 | Raw[2] << 16 | static_cast<UINT32>(Raw[3]) << 24;
    return true;
  }
  bool U16(UINT16 &Value) {
    std::span<const uint8_t> Raw;
    if (!Take(Raw, 2)) return false;
    Value = static_cast<UINT16>(Raw[0] | Raw[1] << 8);
    return true;
  }
  bool AtEnd() const { return mOffset == mBytes.size(); }

 private:
  std::span<const uint8_t> mBytes;
  size_t mOffset = 0;
};

bool ReadVariable(Reader &In, Variable &Out) {
  UINT32 NameLength = 0, DataSize = 0;
  std::span<const uint8_t> Raw;
  if (!In.U32(Out.Guid.Data1) || !In.U16(Out.Guid.Data2) || !In.U16(Out.Guid.Data3) || !In.Take(Raw, 8)) {
    return false;
  }
  std::memcpy(Out.Guid.Data4, Raw.data(), 8);
  if (!In.U32(Out.Attributes) || !In.U32(NameLength) || !In.U32(DataSize)) return false;
  if (!In.Take(Raw, static_cast<size_t>(NameLength) * 2)) return false;
  Out.Name.clear();
  for (size_t I = 0; I < Raw.size(); I += 2) Out.Name.push_back(static_cast<char16_t>(Raw[I] | Raw[I + 1] << 8));
  if (!In.Take(Raw, DataSize)) return false;
  Out.Data.assign(Raw.begin(), Raw.end());
  return true;
}

// What SetVariable could have left behind: a non-volatile variable with a proper name, a valid attribute set and
// data, named once.
bool IsStorable(const Variable &V, const std::vector<Variable> &Earlier) {
  constexpr UINT32 kStorable = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  if (V.Name.empty() || V.Name.find(u'\0') != std::u16string::npos || V.Data.empty()) return false;
  if ((V.Attributes & ~kStorable) != 0 || (V.Attributes & EFI_VARIABLE_NON_VOLATILE) == 0 ||
      (V.Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) {
    return false;
  }
  for (const Variable &E : Earlier) {
    if (E.Name == V.Name && E.Guid == V.Guid) return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> VariableStore::Serialize() const {
  std::vector<uint8_t> Out(std::begin(kMagic), std::end(kMagic));
  PutU32(Out, kVersion);
  UINT32 Count = 0;
  for (const Variable &V : mVariables) Count += (V.Attributes & EFI_VARIABLE_NON_VOLATILE) != 0;
  PutU32(Out, Count);
  for (const Variable &V : mVariables) {
    if ((V.Attributes & EFI_VARIABLE_NON_VOLATILE) == 0) continue;
    PutU32(Out, V.Guid.Data1);
    PutU16(Out, V.Guid.Data2);
    PutU16(Out, V.Guid.Data3);
    Out.insert(Out.end(), std::begin(V.Guid.Data4), std::end(V.Guid.Data4));
    PutU32(Out, V.Attributes);
    PutU32(Out, static_cast<UINT32>(V.Name.size()));
    PutU32(Out, static_cast<UINT32>(V.Data.size()));
    for (char16_t C : V.Name) PutU16(Out, C);
    Out.insert(Out.end(), V.Data.begin(), V.Data.end());
  }
  return Out;
}

// A file another boot wrote is outside data: a malformed one is refused whole and the store is left alone.
EFI_STATUS VariableStore::Deserialize(std::span<const uint8_t> Bytes) {
  Reader In(Bytes);
  std::span<const uint8_t> Magic;
  UINT32 Version = 0, Count = 0;
  if (!In.Take(Magic, sizeof(kMagic)) || std::memcmp(Magic.data(), kMagic, sizeof(kMagic)) != 0 ||
      !In.U32(Version) || Version != kVersion || !In.U32(Count)) {
    return EFI_VOLUME_CORRUPTED;
  }
  std::vector<Variable> Loaded;
  for (UINT32 I = 0; I < Count; I++) {
    Variable V;
    if (!ReadVariable(In, V) || !IsStorable(V, Loaded)) return EFI_VOLUME_CORRUPTED;
    Loaded.push_back(std::move(V));
  }
  if (!In.AtEnd()) return EFI_VOLUME_CORRUPTED;
  mVariables = std::move(Loaded);
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::Save(const std::filesystem::path &Path) const {
  std::vector<uint8_t> Bytes = Serialize();
  std::ofstream File(Path, std::ios::binary | std::ios::trunc);
  File.write(reinterpret_cast<const char *>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  return File.good() ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS VariableStore::Load(const std::filesystem::path &Path) {
  std::ifstream File(Path, std::ios::binary);
  if (!File) return EFI_NOT_FOUND;
  std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
  if (File.bad()) return EFI_DEVICE_ERROR;
  return Deserialize(Bytes);
}

}  // namespace host
