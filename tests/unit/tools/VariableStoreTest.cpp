// The VARS file reader against hand-built stores: which variables count as live, both header layouts, and
// damaged files that must end in an error message rather than a read past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VariableStore.h"

namespace {

using varstore::Guid;

constexpr Guid kWakeGuid = {0x16, 0x37, 0xA5, 0x74, 0x54, 0xBF, 0x03, 0x4F,
                            0xBF, 0x02, 0x6B, 0xA5, 0xF3, 0x6E, 0xD3, 0x41};  // 74A53716-BF54-4F03-BF02-6BA5F36ED341
constexpr Guid kOtherGuid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

constexpr uint8_t kAdded = 0x3F;
constexpr uint8_t kDeleted = 0x3F & 0xFD;
constexpr uint8_t kInTransition = 0x3F & 0xFE;
constexpr uint8_t kHeaderOnly = 0x7F;

// Builds a VARS file image: firmware volume header (72 bytes), variable store header, variables, erased rest.
class StoreBuilder {
 public:
  explicit StoreBuilder(bool Authenticated = true, size_t VolumeSize = 4096) : mAuthenticated(Authenticated) {
    mBytes.assign(VolumeSize, 0xFF);
    std::memset(mBytes.data(), 0, 72);
    Put64(32, VolumeSize);
    std::memcpy(&mBytes[40], "_FVH", 4);
    Put16(48, 72);
    const Guid Signature = Authenticated ? Guid{0x78, 0x2C, 0xF3, 0xAA, 0x7B, 0x94, 0x9A, 0x43, 0xA1, 0x80, 0x2E,
                                                0x14, 0x4E, 0xC3, 0x77, 0x92}
                                         : Guid{0x16, 0x36, 0xCF, 0xDD, 0x75, 0x32, 0x64, 0x41, 0x98, 0xB6, 0xFE,
                                                0x85, 0x70, 0x7F, 0xFE, 0x7D};
    std::memcpy(&mBytes[72], Signature.data(), 16);
    Put32(72 + 16, static_cast<uint32_t>(VolumeSize - 72));
    mBytes[72 + 20] = 0x5A;
    mBytes[72 + 21] = 0xFE;
    std::memset(&mBytes[72 + 22], 0, 6);
    mNext = 100;
  }

  // Appends a variable; returns its header offset.
  size_t Add(const std::u16string &Name, const Guid &Vendor, uint32_t Attributes, std::vector<uint8_t> Data,
             uint8_t State = kAdded) {
    const size_t HeaderSize = mAuthenticated ? 60 : 32;
    const size_t Offset = mNext;
    const uint32_t NameSize = static_cast<uint32_t>((Name.size() + 1) * 2);
    std::memset(&mBytes[Offset], 0, HeaderSize);
    Put16(Offset, 0x55AA);
    mBytes[Offset + 2] = State;
    Put32(Offset + 4, Attributes);
    Put32(Offset + (mAuthenticated ? 36 : 8), NameSize);
    Put32(Offset + (mAuthenticated ? 40 : 12), static_cast<uint32_t>(Data.size()));
    std::memcpy(&mBytes[Offset + (mAuthenticated ? 44 : 16)], Vendor.data(), 16);
    size_t At = Offset + HeaderSize;
    for (char16_t Character : Name) Put16(At, Character), At += 2;
    Put16(At, 0), At += 2;
    if (!Data.empty()) std::memcpy(&mBytes[At], Data.data(), Data.size());
    mNext = (At + Data.size() + 3) & ~size_t{3};
    return Offset;
  }

  void Put16(size_t At, uint32_t Value) { for (int I = 0; I < 2; I++) mBytes[At + I] = uint8_t(Value >> (8 * I)); }
  void Put32(size_t At, uint32_t Value) { for (int I = 0; I < 4; I++) mBytes[At + I] = uint8_t(Value >> (8 * I)); }
  void Put64(size_t At, uint64_t Value) { for (int I = 0; I < 8; I++) mBytes[At + I] = uint8_t(Value >> (8 * I)); }

  std::vector<uint8_t> mBytes;
  bool mAuthenticated;
  size_t mNext;
};

std::vector<std::string> Names(const varstore::Store &Store) {
  std::vector<std::string> Result;
  for (const auto &Variable : Store.Variables) Result.push_back(varstore::PrintableName(Variable.Name));
  return Result;
}

TEST(VariableStore, ReadsNameGuidAttributesAndDataOfLiveVariables) {
  for (bool Authenticated : {true, false}) {
    SCOPED_TRACE(Authenticated ? "authenticated headers" : "plain headers");
    StoreBuilder Builder(Authenticated);
    Builder.Add(u"WakeAlarmSetup", kWakeGuid, 7, {0, 0, 0, 0, 1});
    Builder.Add(u"Odd", kOtherGuid, 3, {0xAB});  // 1-byte data: the next header starts at the 4-byte boundary
    Builder.Add(u"Empty", kOtherGuid, 7, {});
    varstore::Store Store = varstore::ReadStore(Builder.mBytes);
    EXPECT_EQ(Store.Error, "");
    EXPECT_EQ(Store.Authenticated, Authenticated);
    ASSERT_EQ(Names(Store), (std::vector<std::string>{"WakeAlarmSetup", "Odd", "Empty"}));
    EXPECT_EQ(Store.Variables[0].VendorGuid, kWakeGuid);
    EXPECT_EQ(Store.Variables[0].Attributes, 7u);
    EXPECT_EQ(Store.Variables[0].Data, (std::vector<uint8_t>{0, 0, 0, 0, 1}));
    EXPECT_EQ(Store.Variables[1].Data, (std::vector<uint8_t>{0xAB}));
    EXPECT_TRUE(Store.Variables[2].Data.empty());
  }
}

TEST(VariableStore, KeepsOnlyTheLiveCopyOfEachVariable) {
  StoreBuilder Builder;
  Builder.Add(u"Replaced", kWakeGuid, 7, {1}, kDeleted);
  Builder.Add(u"Replaced", kWakeGuid, 7, {2}, kInTransition);  // superseded by the added copy below
  Builder.Add(u"HalfWritten", kWakeGuid, 7, {3}, kHeaderOnly);
  Builder.Add(u"Interrupted", kWakeGuid, 7, {4}, kInTransition);  // no added copy: still the live one
  Builder.Add(u"Replaced", kWakeGuid, 7, {5}, kAdded);
  Builder.Add(u"Replaced", kOtherGuid, 7, {6}, kAdded);  // same name, other GUID: a different variable
  varstore::Store Store = varstore::ReadStore(Builder.mBytes);
  EXPECT_EQ(Store.Error, "");
  ASSERT_EQ(Names(Store), (std::vector<std::string>{"Interrupted", "Replaced", "Replaced"}));
  EXPECT_EQ(Store.Variables[0].Data, std::vector<uint8_t>{4});
  EXPECT_EQ(Store.Variables[1].Data, std::vector<uint8_t>{5});
  EXPECT_EQ(Store.Variables[2].VendorGuid, kOtherGuid);
}

struct DamageCase {
  const char *What;
  void (*Damage)(StoreBuilder &Builder, size_t SecondVariable);
  size_t VariablesKept;
};

const DamageCase kDamageCases[] = {
    {"no volume signature", [](StoreBuilder &B, size_t) { B.mBytes[40] = 'X'; }, 0},
    {"volume longer than the file", [](StoreBuilder &B, size_t) { B.Put64(32, B.mBytes.size() + 1); }, 0},
    {"header length past the volume", [](StoreBuilder &B, size_t) { B.Put16(48, 0xFFF0); }, 0},
    {"unknown store signature", [](StoreBuilder &B, size_t) { B.mBytes[72] ^= 1; }, 0},
    {"store not formatted", [](StoreBuilder &B, size_t) { B.mBytes[92] = 0xFF; }, 0},
    {"store size past the volume", [](StoreBuilder &B, size_t) { B.Put32(88, 0xFFFFFFFF); }, 0},
    {"name size past the store", [](StoreBuilder &B, size_t Second) { B.Put32(Second + 36, 0xFFFFFFF0); }, 1},
    {"data size past the store", [](StoreBuilder &B, size_t Second) { B.Put32(Second + 40, 0x7FFFFFFF); }, 1},
    {"header cut by the store end", [](StoreBuilder &B, size_t Second) { B.Put32(88, uint32_t(Second + 30 - 72)); }, 1},
};

TEST(VariableStore, DamagedStoresEndInAnErrorAndKeepWhatCameBefore) {
  for (const DamageCase &Case : kDamageCases) {
    SCOPED_TRACE(Case.What);
    StoreBuilder Builder;
    Builder.Add(u"First", kWakeGuid, 7, {1, 2});
    size_t Second = Builder.Add(u"Second", kWakeGuid, 7, {3});
    Case.Damage(Builder, Second);
    varstore::Store Store = varstore::ReadStore(Builder.mBytes);
    EXPECT_NE(Store.Error, "");
    EXPECT_EQ(Store.Variables.size(), Case.VariablesKept);
  }
}

TEST(VariableStore, TruncatedFilesNeverReadPastTheirEnd) {
  StoreBuilder Builder;
  Builder.Add(u"First", kWakeGuid, 7, {1, 2});
  for (size_t Length = 0; Length < 200; Length++) {
    // A heap copy of exactly Length bytes, so AddressSanitizer sees any read beyond it.
    std::vector<uint8_t> Cut(Builder.mBytes.begin(), Builder.mBytes.begin() + Length);
    varstore::Store Store = varstore::ReadStore(Cut);
    EXPECT_NE(Store.Error, "") << Length;
  }
}

TEST(VariableStore, GuidTextRoundTripsInRegistryFormat) {
  EXPECT_EQ(varstore::FormatGuid(kWakeGuid), "74A53716-BF54-4F03-BF02-6BA5F36ED341");
  Guid Parsed{};
  ASSERT_TRUE(varstore::ParseGuidText("{74a53716-bf54-4f03-bf02-6ba5f36ed341}", Parsed));
  EXPECT_EQ(Parsed, kWakeGuid);
  for (const char *Bad : {"74A53716-BF54-4F03-BF02-6BA5F36ED34", "74A53716+BF54-4F03-BF02-6BA5F36ED341",
                          "74A53716-BF54-4F03-BF02-6BA5F36ED34G", ""}) {
    EXPECT_FALSE(varstore::ParseGuidText(Bad, Parsed)) << Bad;
  }
}

TEST(VariableStore, NamesPrintWithoutBlanksOrNonAscii) {
  EXPECT_EQ(varstore::PrintableName(u"Attempt 1"), "Attempt\\x201");
  EXPECT_EQ(varstore::PrintableName(u"a\\b"), "a\\x5Cb");
  EXPECT_EQ(varstore::PrintableName(u"\u00e9\u4e2d"), "\\xE9\\u4E2D");
}

}  // namespace
