// The variable-service case table. Each case starts and ends with none of the probe's variables present, so the
// cases are independent of each other and of what the firmware stores itself.
#include "VariableProbeCases.h"

namespace {

constexpr UINT32 kNv = EFI_VARIABLE_NON_VOLATILE;
constexpr UINT32 kBs = EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32 kRt = EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kAppend = EFI_VARIABLE_APPEND_WRITE;
constexpr UINT32 kNvBsRt = kNv | kBs | kRt;
constexpr UINT32 kBsRt = kBs | kRt;

// The size of one variable (header + name with terminator + data) that the large-variable cases aim at, and the
// header of an authenticated variable that counts against it.
constexpr UINTN kVariableLimit = 0x8400;
constexpr UINTN kHeaderSize = 60;

constexpr UINTN kNameChars = 32;
constexpr UINTN kScratchBytes = kVariableLimit + 16;
constexpr UINTN kMaxEnumerated = 4096;  // bound on a walk of GetNextVariableName

const CHAR16 kAlpha[] = u"VpAlpha";
const CHAR16 kBeta[] = u"VpBeta";
const CHAR16 kLonger[] = u"VpLongerName";
const CHAR16 kMissing[] = u"VpMissing";
const CHAR16 kBig[] = u"VpBig";
const CHAR16 kVolatile[] = u"VpVolatile";
const CHAR16 kBootOnly[] = u"VpBootOnly";
const CHAR16 kRuntime[] = u"VpRuntime";
const CHAR16 kVolatileRuntime[] = u"VpVolatileRt";
const CHAR16 kVolatileBoot[] = u"VpVolatileBs";
const CHAR16 kLate[] = u"VpLate";
const CHAR16 *const kProbeNames[] = {kAlpha,    kBeta,    kLonger,          kMissing,      kBig,
                                     kVolatile, kBootOnly, kRuntime, kVolatileRuntime, kVolatileBoot, kLate};

// Data for writes; a static buffer because the large cases need more than a firmware stack should hold.
UINT8 mScratch[kScratchBytes];

BOOLEAN SameGuid(const EFI_GUID &Left, const EFI_GUID &Right) {
  const UINT8 *A = reinterpret_cast<const UINT8 *>(&Left);
  const UINT8 *B = reinterpret_cast<const UINT8 *>(&Right);
  for (UINTN Index = 0; Index < sizeof(EFI_GUID); Index++) {
    if (A[Index] != B[Index]) return FALSE;
  }
  return TRUE;
}

BOOLEAN SameName(const CHAR16 *Left, const CHAR16 *Right) {
  UINTN Index = 0;
  for (; Left[Index] != 0 && Left[Index] == Right[Index]; Index++) {
  }
  return Left[Index] == Right[Index];
}

// Fills the scratch buffer with a pattern that differs per Seed, so a rewrite with another seed changes data.
const VOID *Pattern(UINTN Size, UINT8 Seed) {
  for (UINTN Index = 0; Index < Size && Index < kScratchBytes; Index++) {
    mScratch[Index] = static_cast<UINT8>(Index * 7 + Seed);
  }
  return mScratch;
}

// The services take non-const names and GUIDs; the probe passes copies.
class Probe {
 public:
  explicit Probe(EFI_RUNTIME_SERVICES &Services) : mServices(Services), mGuid(gVariableProbeGuid) {}

  EFI_STATUS Set(const CHAR16 *Name, UINT32 Attributes, UINTN Size, const VOID *Data) {
    return Set(Name, mGuid, Attributes, Size, Data);
  }

  EFI_STATUS Set(const CHAR16 *Name, EFI_GUID Guid, UINT32 Attributes, UINTN Size, const VOID *Data) {
    CHAR16 Copy[kNameChars];
    CopyName(Name, Copy);
    return mServices.SetVariable(Copy, &Guid, Attributes, Size, const_cast<VOID *>(Data));
  }

  // A variable with Size bytes of pattern Seed.
  EFI_STATUS Create(const CHAR16 *Name, UINT32 Attributes, UINTN Size, UINT8 Seed = 1) {
    return Set(Name, Attributes, Size, Pattern(Size, Seed));
  }

  EFI_STATUS Get(const CHAR16 *Name, UINT32 *Attributes, UINTN *Size, VOID *Data) {
    CHAR16 Copy[kNameChars];
    CopyName(Name, Copy);
    EFI_GUID Guid = mGuid;
    return mServices.GetVariable(Copy, &Guid, Attributes, Size, Data);
  }

  EFI_STATUS Next(UINTN *NameSize, CHAR16 *Name, EFI_GUID *Guid) {
    return mServices.GetNextVariableName(NameSize, Name, Guid);
  }

  EFI_STATUS Query(UINT32 Attributes, UINT64 *Storage, UINT64 *Remaining, UINT64 *Maximum) {
    return mServices.QueryVariableInfo(Attributes, Storage, Remaining, Maximum);
  }

  // What a GetVariable finds now: size and attributes, both 0 when the variable does not exist.
  VOID Observe(const CHAR16 *Name, VariableProbeResult &Result) {
    UINTN Size = kScratchBytes;
    UINT32 Attributes = 0;
    if (Get(Name, &Attributes, &Size, mScratch) == EFI_SUCCESS) {
      Result.Size = Size;
      Result.Attributes = Attributes;
    } else {
      Result.Size = 0;
      Result.Attributes = 0;
    }
  }

  VOID RemoveAll() {
    for (const CHAR16 *Name : kProbeNames) Set(Name, 0, 0, nullptr);
  }

  // Position of Name among the probe's variables in the order GetNextVariableName gives them (Count receives how
  // many there are); the position is Count when Name is not among them.
  UINTN PositionOf(const CHAR16 *Name, UINTN *Count) {
    CHAR16 Current[256] = {0};
    EFI_GUID Guid = {};
    UINTN Position = 0;
    UINTN Found = MAX_UINTN;
    for (UINTN Step = 0; Step < kMaxEnumerated; Step++) {
      UINTN Size = sizeof(Current);
      if (Next(&Size, Current, &Guid) != EFI_SUCCESS) break;
      if (!SameGuid(Guid, mGuid)) continue;
      if (Name != nullptr && Found == MAX_UINTN && SameName(Current, Name)) Found = Position;
      Position++;
    }
    *Count = Position;
    return Found == MAX_UINTN ? Position : Found;
  }

 private:
  static VOID CopyName(const CHAR16 *Name, CHAR16 *Copy) {
    UINTN Index = 0;
    for (; Name[Index] != 0 && Index + 1 < kNameChars; Index++) Copy[Index] = Name[Index];
    Copy[Index] = 0;
  }

  EFI_RUNTIME_SERVICES &mServices;
  EFI_GUID mGuid;
};

using CaseFunction = VOID (*)(Probe &P, VariableProbeResult &R);

struct ProbeCase {
  const CHAR8 *Name;
  CaseFunction Run;
};

// --- SetVariable: attributes of a new variable. Size/Attributes: what GetVariable finds afterwards.
VOID SetNew(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kAlpha, kNvBsRt, 4);
  P.Observe(kAlpha, R);
}
VOID SetRuntimeWithoutBootService(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kAlpha, kNv | kRt, 4);
  P.Observe(kAlpha, R);
}
VOID SetRuntimeOnly(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kAlpha, kRt, 4);
  P.Observe(kAlpha, R);
}
VOID SetNoAccess(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kAlpha, kNv, 4);
  P.Observe(kAlpha, R);
}
VOID SetNoAccessSizeZero(Probe &P, VariableProbeResult &R) {
  R.Status = P.Set(kAlpha, kNv, 0, nullptr);
  P.Observe(kAlpha, R);
}
VOID SetAppendOnly(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kAlpha, kAppend, 2);
  P.Observe(kAlpha, R);
}
VOID SetUndefinedAttribute(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kAlpha, kNvBsRt | 0x100, 4);
  P.Observe(kAlpha, R);
}
VOID SetCountAuthenticated(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kAlpha, kNvBsRt | EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS, 4);
  P.Observe(kAlpha, R);
}
VOID SetTimeAuthenticated(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kAlpha, kNvBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, 4);
  P.Observe(kAlpha, R);
}
VOID SetHardwareErrorRecord(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kAlpha, kNvBsRt | EFI_VARIABLE_HARDWARE_ERROR_RECORD, 4);
  P.Observe(kAlpha, R);
}
VOID SetEmptyName(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(u"", kNvBsRt, 4);
  P.Observe(u"", R);
}
VOID SetSizeWithoutData(Probe &P, VariableProbeResult &R) {
  R.Status = P.Set(kAlpha, kNvBsRt, 4, nullptr);
  P.Observe(kAlpha, R);
}

// --- Deletion.
VOID DeleteSizeZero(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Set(kAlpha, kNvBsRt, 0, nullptr);
  P.Observe(kAlpha, R);
}
VOID DeleteAttributesZero(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Set(kAlpha, 0, 0, nullptr);
  P.Observe(kAlpha, R);
}
VOID DeleteAttributesZeroWithData(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Create(kAlpha, 0, 4, 2);
  P.Observe(kAlpha, R);
}
VOID DeleteNoAccess(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Set(kAlpha, kNv, 0, nullptr);
  P.Observe(kAlpha, R);
}
VOID DeleteVolatile(Probe &P, VariableProbeResult &R) {
  P.Create(kVolatile, kBsRt, 4);
  R.Status = P.Set(kVolatile, 0, 0, nullptr);
  P.Observe(kVolatile, R);
}
VOID DeleteMissing(Probe &P, VariableProbeResult &R) {
  R.Status = P.Set(kMissing, kNvBsRt, 0, nullptr);
  P.Observe(kMissing, R);
}
VOID DeleteMissingAttributesZero(Probe &P, VariableProbeResult &R) {
  R.Status = P.Set(kMissing, 0, 0, nullptr);
  P.Observe(kMissing, R);
}

VOID DeleteMissingAttributesZeroWithData(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kMissing, 0, 4);
  P.Observe(kMissing, R);
}

// --- An existing variable written with other attributes.
VOID ChangeAttributesWithData(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Create(kAlpha, kNv | kBs, 2, 2);
  P.Observe(kAlpha, R);
}
VOID ChangeAttributesSizeZero(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Set(kAlpha, kNv | kBs, 0, nullptr);
  P.Observe(kAlpha, R);
}
VOID ChangeToVolatile(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Create(kAlpha, kBsRt, 2, 2);
  P.Observe(kAlpha, R);
}
VOID ChangeToNoAccessWithData(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Create(kAlpha, kNv, 2, 2);
  P.Observe(kAlpha, R);
}

// --- APPEND_WRITE.
VOID AppendExisting(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Create(kAlpha, kNvBsRt | kAppend, 2, 2);
  P.Observe(kAlpha, R);
}
VOID AppendMissing(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kAlpha, kNvBsRt | kAppend, 2, 2);
  P.Observe(kAlpha, R);
}
VOID AppendZeroExisting(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Set(kAlpha, kNvBsRt | kAppend, 0, nullptr);
  P.Observe(kAlpha, R);
}
VOID AppendZeroMissing(Probe &P, VariableProbeResult &R) {
  R.Status = P.Set(kAlpha, kNvBsRt | kAppend, 0, nullptr);
  P.Observe(kAlpha, R);
}
VOID AppendOtherAttributes(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Create(kAlpha, kNv | kBs | kAppend, 2, 2);
  P.Observe(kAlpha, R);
}

// --- Rewrites. Identical data: Size = bytes of the non-volatile store the write used up (0: nothing written).
VOID RewriteIdentical(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  UINT64 Storage = 0, Before = 0, After = 0, Maximum = 0;
  P.Query(kNvBsRt, &Storage, &Before, &Maximum);
  R.Status = P.Create(kAlpha, kNvBsRt, 4);
  P.Query(kNvBsRt, &Storage, &After, &Maximum);
  R.Size = Before - After;
  UINT32 Attributes = 0;
  UINTN Size = kScratchBytes;
  P.Get(kAlpha, &Attributes, &Size, mScratch);
  R.Attributes = Attributes;
}
VOID RewriteOtherData(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Create(kAlpha, kNvBsRt, 3, 2);
  P.Observe(kAlpha, R);
}

// --- Store accounting: Size = bytes of the store's remaining size a write used up (or, for a deletion, gave
// back), as QueryVariableInfo reports it; Attributes = the store's maximum variable size afterwards.
UINT64 Remaining(Probe &P, UINT32 Attributes, UINT64 *Maximum) {
  UINT64 Storage = 0, Left = 0;
  P.Query(Attributes, &Storage, &Left, Maximum);
  return Left;
}
VOID UsedByCreate(Probe &P, VariableProbeResult &R, UINT32 Attributes, const CHAR16 *Name, UINTN Size) {
  UINT64 Maximum = 0;
  UINT64 Before = Remaining(P, Attributes, &Maximum);
  R.Status = P.Create(Name, Attributes, Size);
  R.Size = Before - Remaining(P, Attributes, &Maximum);
  R.Attributes = Maximum;
}
VOID UsedByCreateOdd(Probe &P, VariableProbeResult &R) { UsedByCreate(P, R, kNvBsRt, kAlpha, 3); }
VOID UsedByCreateOddName(Probe &P, VariableProbeResult &R) { UsedByCreate(P, R, kNvBsRt, kBeta, 4); }
VOID UsedByCreateVolatile(Probe &P, VariableProbeResult &R) { UsedByCreate(P, R, kBsRt, kVolatile, 3); }
VOID UsedByUpdate(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  UINT64 Maximum = 0;
  UINT64 Before = Remaining(P, kNvBsRt, &Maximum);
  R.Status = P.Create(kAlpha, kNvBsRt, 9, 2);
  R.Size = Before - Remaining(P, kNvBsRt, &Maximum);
  R.Attributes = Maximum;
}
VOID FreedByDelete(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  UINT64 Maximum = 0;
  UINT64 Before = Remaining(P, kNvBsRt, &Maximum);
  R.Status = P.Set(kAlpha, 0, 0, nullptr);
  R.Size = Remaining(P, kNvBsRt, &Maximum) - Before;
  R.Attributes = Maximum;
}

// --- GetVariable of a 4-byte variable with attributes 7. Size: *DataSize afterwards; Attributes: what the call
// wrote to the attributes argument (0 if nothing).
VOID GetCall(Probe &P, VariableProbeResult &R, const CHAR16 *Name, UINTN Size, BOOLEAN WithData) {
  P.Create(kAlpha, kNvBsRt, 4);
  UINT32 Attributes = 0;
  R.Status = P.Get(Name, &Attributes, &Size, WithData ? mScratch : nullptr);
  R.Size = Size;
  R.Attributes = Attributes;
}
VOID GetExact(Probe &P, VariableProbeResult &R) { GetCall(P, R, kAlpha, 4, TRUE); }
VOID GetLarger(Probe &P, VariableProbeResult &R) { GetCall(P, R, kAlpha, 16, TRUE); }
VOID GetTooSmall(Probe &P, VariableProbeResult &R) { GetCall(P, R, kAlpha, 2, TRUE); }
VOID GetNullDataSizeZero(Probe &P, VariableProbeResult &R) { GetCall(P, R, kAlpha, 0, FALSE); }
VOID GetNullDataSizeFits(Probe &P, VariableProbeResult &R) { GetCall(P, R, kAlpha, 4, FALSE); }
VOID GetEmptyName(Probe &P, VariableProbeResult &R) { GetCall(P, R, u"", 16, TRUE); }
VOID GetMissing(Probe &P, VariableProbeResult &R) { GetCall(P, R, kMissing, 16, TRUE); }
VOID GetWithoutAttributes(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  UINTN Size = 16;
  R.Status = P.Get(kAlpha, nullptr, &Size, mScratch);
  R.Size = Size;
}

// --- GetNextVariableName from "VpAlpha" when "VpLongerName" (26 bytes) was created right after it.
// Size: *VariableNameSize afterwards; Attributes: 1 when the name buffer still holds the name passed in.
VOID NextCall(Probe &P, VariableProbeResult &R, const CHAR16 *From, EFI_GUID Guid, UINTN NameSize) {
  P.Create(kAlpha, kNvBsRt, 4);
  P.Create(kLonger, kNvBsRt, 4);
  CHAR16 Name[kNameChars] = {0};
  UINTN Index = 0;
  for (; From[Index] != 0 && Index + 1 < kNameChars; Index++) Name[Index] = From[Index];
  R.Status = P.Next(&NameSize, Name, &Guid);
  R.Size = NameSize;
  R.Attributes = SameName(Name, From) ? 1 : 0;
}
VOID NextTooSmall(Probe &P, VariableProbeResult &R) { NextCall(P, R, kAlpha, gVariableProbeGuid, 16); }
VOID NextFits(Probe &P, VariableProbeResult &R) { NextCall(P, R, kAlpha, gVariableProbeGuid, 26); }
VOID NextUnknownName(Probe &P, VariableProbeResult &R) { NextCall(P, R, kMissing, gVariableProbeGuid, 64); }
VOID NextUnknownGuid(Probe &P, VariableProbeResult &R) {
  EFI_GUID Other = gVariableProbeGuid;
  Other.Data4[7] ^= 0xFF;
  NextCall(P, R, kAlpha, Other, 64);
}
VOID NextUnterminated(Probe &P, VariableProbeResult &R) { NextCall(P, R, kAlpha, gVariableProbeGuid, 4); }
VOID NextSizeZero(Probe &P, VariableProbeResult &R) { NextCall(P, R, u"", gVariableProbeGuid, 0); }

// --- Enumeration order among the probe's variables. Size: position of the variable named; Attributes: count.
VOID OrderAfterUpdate(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  P.Create(kBeta, kNvBsRt, 4);
  R.Status = P.Create(kAlpha, kNvBsRt, 2, 2);
  UINTN Count = 0;
  R.Size = P.PositionOf(kAlpha, &Count);
  R.Attributes = Count;
}
VOID OrderVolatileAfterNonVolatile(Probe &P, VariableProbeResult &R) {
  P.Create(kAlpha, kNvBsRt, 4);
  R.Status = P.Create(kVolatile, kBsRt, 4);
  UINTN Count = 0;
  R.Size = P.PositionOf(kVolatile, &Count);
  R.Attributes = Count;
}

// --- QueryVariableInfo. Size: the maximum variable size or the store size, as the case name says.
VOID QueryCall(Probe &P, VariableProbeResult &R, UINT32 Attributes, BOOLEAN StoreSize) {
  UINT64 Storage = 0, Remaining = 0, Maximum = 0;
  R.Status = P.Query(Attributes, &Storage, &Remaining, &Maximum);
  R.Size = StoreSize ? Storage : Maximum;
}
VOID QueryNonVolatile(Probe &P, VariableProbeResult &R) { QueryCall(P, R, kNvBsRt, FALSE); }
VOID QueryNonVolatileStore(Probe &P, VariableProbeResult &R) { QueryCall(P, R, kNvBsRt, TRUE); }
VOID QueryBootServiceNonVolatile(Probe &P, VariableProbeResult &R) { QueryCall(P, R, kNv | kBs, FALSE); }
VOID QueryVolatile(Probe &P, VariableProbeResult &R) { QueryCall(P, R, kBsRt, FALSE); }
VOID QueryVolatileStore(Probe &P, VariableProbeResult &R) { QueryCall(P, R, kBsRt, TRUE); }
VOID QueryZero(Probe &P, VariableProbeResult &R) { QueryCall(P, R, 0, FALSE); }
VOID QueryRuntimeOnly(Probe &P, VariableProbeResult &R) { QueryCall(P, R, kRt, FALSE); }
VOID QueryNoAccess(Probe &P, VariableProbeResult &R) { QueryCall(P, R, kNv, FALSE); }

// --- Large variables: header + name + data exactly at the limit, one byte over, and data alone at the limit.
VOID SizeCall(Probe &P, VariableProbeResult &R, UINT32 Attributes, UINTN DataSize) {
  R.Status = P.Create(kBig, Attributes, DataSize, 3);
  P.Observe(kBig, R);
}
constexpr UINTN kBigDataAtLimit = kVariableLimit - kHeaderSize - sizeof(kBig);
VOID SizeAtLimit(Probe &P, VariableProbeResult &R) { SizeCall(P, R, kNvBsRt, kBigDataAtLimit); }
// "VpBeta" (14 bytes) and data of a size that is no multiple of 4: at the limit only if padding is not counted.
VOID SizeAtLimitUnaligned(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kBeta, kNvBsRt, kVariableLimit - kHeaderSize - sizeof(kBeta), 3);
  P.Observe(kBeta, R);
}
VOID SizeOverLimit(Probe &P, VariableProbeResult &R) { SizeCall(P, R, kNvBsRt, kBigDataAtLimit + 1); }
VOID SizeDataAtLimit(Probe &P, VariableProbeResult &R) { SizeCall(P, R, kNvBsRt, kVariableLimit); }
VOID SizeAtLimitVolatile(Probe &P, VariableProbeResult &R) { SizeCall(P, R, kBsRt, kBigDataAtLimit); }
VOID SizeOverLimitVolatile(Probe &P, VariableProbeResult &R) { SizeCall(P, R, kBsRt, kBigDataAtLimit + 1); }
VOID AppendOverLimit(Probe &P, VariableProbeResult &R) {
  P.Create(kBig, kNvBsRt, kBigDataAtLimit, 3);
  R.Status = P.Create(kBig, kNvBsRt | kAppend, 1, 4);
  P.Observe(kBig, R);
}

constexpr ProbeCase kCases[] = {
    {"set-new", SetNew},
    {"set-rt-without-bs", SetRuntimeWithoutBootService},
    {"set-rt-only", SetRuntimeOnly},
    {"set-no-access", SetNoAccess},
    {"set-no-access-size0", SetNoAccessSizeZero},
    {"set-append-only", SetAppendOnly},
    {"set-undefined-attribute", SetUndefinedAttribute},
    {"set-count-authenticated", SetCountAuthenticated},
    {"set-time-authenticated", SetTimeAuthenticated},
    {"set-hardware-error-record", SetHardwareErrorRecord},
    {"set-empty-name", SetEmptyName},
    {"set-size-without-data", SetSizeWithoutData},
    {"delete-size0", DeleteSizeZero},
    {"delete-attributes0", DeleteAttributesZero},
    {"delete-attributes0-with-data", DeleteAttributesZeroWithData},
    {"delete-no-access", DeleteNoAccess},
    {"delete-volatile", DeleteVolatile},
    {"delete-missing", DeleteMissing},
    {"delete-missing-attributes0", DeleteMissingAttributesZero},
    {"delete-missing-attributes0-with-data", DeleteMissingAttributesZeroWithData},
    {"change-attributes-with-data", ChangeAttributesWithData},
    {"change-attributes-size0", ChangeAttributesSizeZero},
    {"change-to-volatile", ChangeToVolatile},
    {"change-to-no-access-with-data", ChangeToNoAccessWithData},
    {"append-existing", AppendExisting},
    {"append-missing", AppendMissing},
    {"append-zero-existing", AppendZeroExisting},
    {"append-zero-missing", AppendZeroMissing},
    {"append-other-attributes", AppendOtherAttributes},
    {"rewrite-identical", RewriteIdentical},
    {"rewrite-other-data", RewriteOtherData},
    {"used-by-create-odd", UsedByCreateOdd},
    {"used-by-create-odd-name", UsedByCreateOddName},
    {"used-by-create-volatile", UsedByCreateVolatile},
    {"used-by-update", UsedByUpdate},
    {"freed-by-delete", FreedByDelete},
    {"get-exact", GetExact},
    {"get-larger", GetLarger},
    {"get-too-small", GetTooSmall},
    {"get-null-data-size0", GetNullDataSizeZero},
    {"get-null-data-size-fits", GetNullDataSizeFits},
    {"get-empty-name", GetEmptyName},
    {"get-missing", GetMissing},
    {"get-without-attributes", GetWithoutAttributes},
    {"next-too-small", NextTooSmall},
    {"next-fits", NextFits},
    {"next-unknown-name", NextUnknownName},
    {"next-unknown-guid", NextUnknownGuid},
    {"next-unterminated", NextUnterminated},
    {"next-size0", NextSizeZero},
    {"order-after-update", OrderAfterUpdate},
    {"order-volatile-after-nv", OrderVolatileAfterNonVolatile},
    {"query-nv-max", QueryNonVolatile},
    {"query-nv-store", QueryNonVolatileStore},
    {"query-nv-bs-max", QueryBootServiceNonVolatile},
    {"query-volatile-max", QueryVolatile},
    {"query-volatile-store", QueryVolatileStore},
    {"query-0", QueryZero},
    {"query-rt-only", QueryRuntimeOnly},
    {"query-no-access", QueryNoAccess},
    {"size-at-limit", SizeAtLimit},
    {"size-at-limit-unaligned", SizeAtLimitUnaligned},
    {"size-over-limit", SizeOverLimit},
    {"size-data-at-limit", SizeDataAtLimit},
    {"size-at-limit-volatile", SizeAtLimitVolatile},
    {"size-over-limit-volatile", SizeOverLimitVolatile},
    {"append-over-limit", AppendOverLimit},
};

}  // namespace

UINTN VariableProbeCaseCount() { return sizeof(kCases) / sizeof(kCases[0]); }

VOID RunVariableProbe(EFI_RUNTIME_SERVICES &Services, VariableProbeSink Sink, VOID *Context, UINTN *LeftOver) {
  Probe P(Services);
  for (const ProbeCase &Case : kCases) {
    P.RemoveAll();
    VariableProbeResult Result = {Case.Name, EFI_SUCCESS, 0, 0};
    Case.Run(P, Result);
    P.RemoveAll();
    Sink(Result, Context);
  }
  P.PositionOf(nullptr, LeftOver);
}

// --- After ExitBootServices. The cases share the four variables made before it and run in table order.
namespace {

VOID RuntimeGet(Probe &P, VariableProbeResult &R, const CHAR16 *Name) {
  UINT32 Attributes = 0;
  UINTN Size = 16;
  R.Status = P.Get(Name, &Attributes, &Size, mScratch);
  R.Size = Size;
  R.Attributes = Attributes;
}
VOID RtGetBootOnly(Probe &P, VariableProbeResult &R) { RuntimeGet(P, R, kBootOnly); }
VOID RtGetRuntime(Probe &P, VariableProbeResult &R) { RuntimeGet(P, R, kRuntime); }
VOID RtGetVolatileRuntime(Probe &P, VariableProbeResult &R) { RuntimeGet(P, R, kVolatileRuntime); }
VOID RtGetVolatileBoot(Probe &P, VariableProbeResult &R) { RuntimeGet(P, R, kVolatileBoot); }
// Size: how many of the probe's variables GetNextVariableName shows.
VOID RtEnumerate(Probe &P, VariableProbeResult &R) {
  UINTN Count = 0;
  P.PositionOf(nullptr, &Count);
  R.Size = Count;
}
// Size: *VariableNameSize afterwards; Attributes: 1 when the name buffer still holds the name passed in.
VOID RtNextFromBootOnly(Probe &P, VariableProbeResult &R) {
  CHAR16 Name[kNameChars] = u"VpBootOnly";
  EFI_GUID Guid = gVariableProbeGuid;
  UINTN Size = sizeof(Name);
  R.Status = P.Next(&Size, Name, &Guid);
  R.Size = Size;
  R.Attributes = SameName(Name, kBootOnly) ? 1 : 0;
}
// Writes: Size/Attributes are what GetVariable finds afterwards (0 and 0 for nothing visible).
VOID RtSetBootOnly(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kBootOnly, kNv | kBs, 2, 2);
  P.Observe(kBootOnly, R);
}
VOID RtDeleteBootOnly(Probe &P, VariableProbeResult &R) {
  R.Status = P.Set(kBootOnly, 0, 0, nullptr);
  P.Observe(kBootOnly, R);
}
VOID RtSetVolatileRuntime(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kVolatileRuntime, kBsRt, 2, 2);
  P.Observe(kVolatileRuntime, R);
}
VOID RtDeleteVolatileRuntime(Probe &P, VariableProbeResult &R) {
  R.Status = P.Set(kVolatileRuntime, 0, 0, nullptr);
  P.Observe(kVolatileRuntime, R);
}
VOID RtCreateVolatile(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kLate, kBsRt, 2);
  P.Observe(kLate, R);
}
VOID RtCreateNonVolatileBootOnly(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kLate, kNv | kBs, 2);
  P.Observe(kLate, R);
}
VOID RtCreateNonVolatileRuntime(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kLate, kNvBsRt, 2);
  P.Observe(kLate, R);
}
VOID RtUpdateNonVolatileRuntime(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kLate, kNvBsRt, 3, 2);
  P.Observe(kLate, R);
}
VOID RtAppendNonVolatileRuntime(Probe &P, VariableProbeResult &R) {
  R.Status = P.Create(kLate, kNvBsRt | kAppend, 1, 3);
  P.Observe(kLate, R);
}
VOID RtDeleteNonVolatileRuntime(Probe &P, VariableProbeResult &R) {
  R.Status = P.Set(kLate, 0, 0, nullptr);
  P.Observe(kLate, R);
}
VOID RtDeleteRuntimeSizeZero(Probe &P, VariableProbeResult &R) {
  R.Status = P.Set(kRuntime, kNvBsRt, 0, nullptr);
  P.Observe(kRuntime, R);
}
VOID RtQueryNonVolatileBootOnly(Probe &P, VariableProbeResult &R) { QueryCall(P, R, kNv | kBs, FALSE); }
VOID RtQueryNonVolatileRuntime(Probe &P, VariableProbeResult &R) { QueryCall(P, R, kNvBsRt, FALSE); }
VOID RtQueryVolatileRuntime(Probe &P, VariableProbeResult &R) { QueryCall(P, R, kBsRt, FALSE); }

constexpr ProbeCase kRuntimeCases[] = {
    {"rt-get-boot-only", RtGetBootOnly},
    {"rt-get-runtime", RtGetRuntime},
    {"rt-get-volatile-runtime", RtGetVolatileRuntime},
    {"rt-get-volatile-boot", RtGetVolatileBoot},
    {"rt-enumerate", RtEnumerate},
    {"rt-next-from-boot-only", RtNextFromBootOnly},
    {"rt-set-boot-only", RtSetBootOnly},
    {"rt-delete-boot-only", RtDeleteBootOnly},
    {"rt-set-volatile-runtime", RtSetVolatileRuntime},
    {"rt-delete-volatile-runtime", RtDeleteVolatileRuntime},
    {"rt-create-volatile", RtCreateVolatile},
    {"rt-create-nv-boot-only", RtCreateNonVolatileBootOnly},
    {"rt-create-nv-runtime", RtCreateNonVolatileRuntime},
    {"rt-update-nv-runtime", RtUpdateNonVolatileRuntime},
    {"rt-append-nv-runtime", RtAppendNonVolatileRuntime},
    {"rt-delete-nv-runtime", RtDeleteNonVolatileRuntime},
    {"rt-delete-runtime-size0", RtDeleteRuntimeSizeZero},
    {"rt-query-nv-boot-only", RtQueryNonVolatileBootOnly},
    {"rt-query-nv-runtime", RtQueryNonVolatileRuntime},
    {"rt-query-volatile-runtime", RtQueryVolatileRuntime},
};

}  // namespace

UINTN VariableRuntimeProbeCaseCount() { return sizeof(kRuntimeCases) / sizeof(kRuntimeCases[0]); }

EFI_STATUS RunVariableRuntimeProbe(EFI_RUNTIME_SERVICES &Services, VariableProbeHook EnterRuntime,
                                   VariableProbeSink Sink, VOID *Context, UINTN *LeftOver) {
  Probe P(Services);
  P.RemoveAll();
  P.Create(kBootOnly, kNv | kBs, 4);
  P.Create(kRuntime, kNvBsRt, 4);
  P.Create(kVolatileRuntime, kBsRt, 4);
  P.Create(kVolatileBoot, kBs, 4);
  EFI_STATUS Status = EnterRuntime(Context);
  if (EFI_ERROR(Status)) return Status;
  for (const ProbeCase &Case : kRuntimeCases) {
    VariableProbeResult Result = {Case.Name, EFI_SUCCESS, 0, 0};
    Case.Run(P, Result);
    Sink(Result, Context);
  }
  P.PositionOf(nullptr, LeftOver);
  return EFI_SUCCESS;
}
