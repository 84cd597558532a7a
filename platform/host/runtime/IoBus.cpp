// The hardware bus: register and region lookup, little-endian composition of accesses, the access log.
#include <host/IoBus.h>

#include <stdexcept>

namespace host {
namespace {

UINT64 WidthMask(UINTN Width) { return Width >= 8 ? ~UINT64(0) : (UINT64(1) << (8 * Width)) - 1; }

template <typename Map>
auto EntryCovering(Map &Entries, UINT64 Address, UINT64 (*SizeOf)(const typename Map::mapped_type &)) {
  auto It = Entries.upper_bound(Address);
  if (It == Entries.begin()) return Entries.end();
  --It;
  return Address - It->first < SizeOf(It->second) ? It : Entries.end();
}

}  // namespace

bool IsValidIoWidth(UINTN Width) { return Width == 1 || Width == 2 || Width == 4 || Width == 8; }

IoBus::IoBus() : mInstance{{ProtocolRead, ProtocolWrite}, this} {}

EFIAPI UINT64 IoBus::ProtocolRead(HOST_IO_BUS_PROTOCOL *This, HOST_IO_SPACE Space, UINT64 Address, UINTN Width) {
  return reinterpret_cast<Instance *>(This)->Owner->Read(Space, Address, Width);
}

EFIAPI VOID IoBus::ProtocolWrite(HOST_IO_BUS_PROTOCOL *This, HOST_IO_SPACE Space, UINT64 Address, UINTN Width,
                                 UINT64 Value) {
  reinterpret_cast<Instance *>(This)->Owner->Write(Space, Address, Width, Value);
}

IoBus::Register &IoBus::PlaceRegister(HOST_IO_SPACE Space, UINT64 Address, UINTN Width) {
  if (!IsValidIoWidth(Width)) throw std::invalid_argument("register width must be 1, 2, 4 or 8");
  auto &Registers = SpaceOf(Space).Registers;
  auto Same = Registers.find(Address);
  if (Same != Registers.end() && Same->second.Width == Width) return Same->second;
  for (auto It = Registers.begin(); It != Registers.end();) {
    bool Overlaps = It->first < Address + Width && Address < It->first + It->second.Width;
    It = Overlaps ? Registers.erase(It) : std::next(It);
  }
  Register &New = Registers[Address];
  New.Width = Width;
  return New;
}

void IoBus::MapRegister(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, UINT64 Value) {
  Register &R = PlaceRegister(Space, Address, Width);
  R = Register{Width, Value & WidthMask(Width), false, {}, {}};
}

void IoBus::MapReadOnly(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, UINT64 Value) {
  Register &R = PlaceRegister(Space, Address, Width);
  R = Register{Width, Value & WidthMask(Width), true, {}, {}};
}

void IoBus::OnRead(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, ReadHandler Handler) {
  PlaceRegister(Space, Address, Width).OnRead = std::move(Handler);
}

void IoBus::OnWrite(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, WriteHandler Handler) {
  PlaceRegister(Space, Address, Width).OnWrite = std::move(Handler);
}

void IoBus::MapRam(HOST_IO_SPACE Space, UINT64 Base, UINT64 Size, UINT8 Fill) {
  if (Size == 0 || Base + Size < Base) throw std::invalid_argument("a RAM region needs a size and must not wrap");
  auto &Regions = SpaceOf(Space).Regions;
  for (auto It = Regions.begin(); It != Regions.end();) {
    bool Overlaps = It->first < Base + Size && Base < It->first + It->second.size();
    It = Overlaps ? Regions.erase(It) : std::next(It);
  }
  Regions[Base].assign(Size, Fill);
}

void IoBus::Unmap(HOST_IO_SPACE Space, UINT64 Address) {
  auto &S = SpaceOf(Space);
  auto R = EntryCovering(S.Registers, Address, +[](const Register &Reg) -> UINT64 { return Reg.Width; });
  if (R != S.Registers.end()) {
    S.Registers.erase(R);
    return;
  }
  auto G = EntryCovering(S.Regions, Address, +[](const std::vector<UINT8> &Bytes) -> UINT64 { return Bytes.size(); });
  if (G != S.Regions.end()) S.Regions.erase(G);
}

// One register is read once per access however many of its bytes the access covers, as the device sees a
// single bus cycle. Handlers are copied before they run so that a handler may reprogram the bus.
UINT64 IoBus::Compose(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, bool RunHandlers) const {
  const auto &S = SpaceOf(Space);
  auto ValueOf = [RunHandlers](const Register &R) {
    if (RunHandlers && R.OnRead) {
      ReadHandler Handler = R.OnRead;
      return Handler() & WidthMask(R.Width);
    }
    return R.Value;
  };
  auto Exact = S.Registers.find(Address);
  if (Exact != S.Registers.end() && Exact->second.Width == Width) return ValueOf(Exact->second);

  UINT64 Value = 0;
  bool Cached = false;
  UINT64 CachedBase = 0, CachedValue = 0;
  for (UINTN I = 0; I < Width; I++) {
    UINT64 ByteAddress = Address + I;
    UINT64 Byte = 0xFF;
    auto R = EntryCovering(S.Registers, ByteAddress, +[](const Register &Reg) -> UINT64 { return Reg.Width; });
    if (R != S.Registers.end()) {
      if (!Cached || CachedBase != R->first) {
        CachedBase = R->first;
        CachedValue = ValueOf(R->second);
        Cached = true;
      }
      Byte = (CachedValue >> (8 * (ByteAddress - R->first))) & 0xFF;
    } else {
      auto G = EntryCovering(S.Regions, ByteAddress,
                             +[](const std::vector<UINT8> &Bytes) -> UINT64 { return Bytes.size(); });
      if (G != S.Regions.end()) Byte = G->second[ByteAddress - G->first];
    }
    Value |= Byte << (8 * I);
  }
  return Value;
}

UINT64 IoBus::Read(HOST_IO_SPACE Space, UINT64 Address, UINTN Width) {
  UINT64 Value = IsValidIoWidth(Width) ? Compose(Space, Address, Width, true) : ~UINT64(0);
  mLog.push_back(IoAccess{Space, false, Address, Width, Value});
  return Value;
}

UINT64 IoBus::Peek(HOST_IO_SPACE Space, UINT64 Address, UINTN Width) const {
  return IsValidIoWidth(Width) ? Compose(Space, Address, Width, false) : ~UINT64(0);
}

// Each register the access covers takes the written bytes merged into its stored value; bytes of RAM regions
// are stored; bytes nothing covers are dropped.
void IoBus::Write(HOST_IO_SPACE Space, UINT64 Address, UINTN Width, UINT64 Value) {
  mLog.push_back(IoAccess{Space, true, Address, Width, IsValidIoWidth(Width) ? Value & WidthMask(Width) : Value});
  if (!IsValidIoWidth(Width)) return;
  auto &S = SpaceOf(Space);
  struct Touched {
    UINT64 Base;
    UINT64 Mask;
    UINT64 Bits;
  };
  std::vector<Touched> Registers;
  for (UINTN I = 0; I < Width; I++) {
    UINT64 ByteAddress = Address + I;
    UINT64 Byte = (Value >> (8 * I)) & 0xFF;
    auto R = EntryCovering(S.Registers, ByteAddress, +[](const Register &Reg) -> UINT64 { return Reg.Width; });
    if (R != S.Registers.end()) {
      if (Registers.empty() || Registers.back().Base != R->first) Registers.push_back({R->first, 0, 0});
      UINT64 Shift = 8 * (ByteAddress - R->first);
      Registers.back().Mask |= UINT64(0xFF) << Shift;
      Registers.back().Bits |= Byte << Shift;
      continue;
    }
    auto G = EntryCovering(S.Regions, ByteAddress,
                           +[](const std::vector<UINT8> &Bytes) -> UINT64 { return Bytes.size(); });
    if (G != S.Regions.end()) G->second[ByteAddress - G->first] = static_cast<UINT8>(Byte);
  }
  for (const Touched &T : Registers) {
    auto It = S.Registers.find(T.Base);
    if (It == S.Registers.end()) continue;  // an earlier handler unmapped it
    Register &R = It->second;
    UINT64 Merged = (R.Value & ~T.Mask) | T.Bits;
    if (!R.ReadOnly) R.Value = Merged;
    if (R.OnWrite) {
      WriteHandler Handler = R.OnWrite;
      Handler(Merged);
    }
  }
}

std::vector<IoAccess> IoBus::WritesTo(HOST_IO_SPACE Space, UINT64 Address) const {
  std::vector<IoAccess> Writes;
  for (const IoAccess &A : mLog) {
    if (A.IsWrite && A.Space == Space && A.Address == Address) Writes.push_back(A);
  }
  return Writes;
}

}  // namespace host
