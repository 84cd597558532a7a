// The IFR walker of HiiValidateSettings.
#include "HiiIfrValidate.h"

#include <Library/BaseMemoryLib.h>

namespace {

// Calls Visit(Ifr, Offset, Header) for every opcode of every form package; stops with FALSE at the first
// malformed package or opcode, or when Visit returns FALSE.
template <typename Visitor>
bool ForEachFormOpCode(const ByteSpan &PackageList, Visitor &&Visit) {
  UINT32 ListLength = 0;
  if (!PackageList.Read(OFFSET_OF(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), &ListLength) ||
      ListLength < sizeof(EFI_HII_PACKAGE_LIST_HEADER) || ListLength > PackageList.Size()) {
    return false;
  }
  UINTN Offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  while (Offset < ListLength) {
    EFI_HII_PACKAGE_HEADER Package;
    ByteSpan Ifr;
    if (!PackageList.Read(Offset, &Package) || Package.Length < sizeof(Package) ||
        !PackageList.Subspan(Offset, Package.Length, &Ifr) || Offset + Package.Length > ListLength) {
      return false;
    }
    Offset += Package.Length;
    if (Package.Type == EFI_HII_PACKAGE_END) {
      break;
    }
    if (Package.Type != EFI_HII_PACKAGE_FORMS) {
      continue;
    }
    for (UINTN At = sizeof(EFI_HII_PACKAGE_HEADER); At < Ifr.Size();) {
      EFI_IFR_OP_HEADER Header;
      if (!Ifr.Read(At, &Header) || Header.Length < sizeof(Header) || !Ifr.Contains(At, Header.Length)) {
        return false;
      }
      if (!Visit(ByteSpan(Ifr.Data() + At, Header.Length), Header)) {
        return false;
      }
      At += Header.Length;
    }
  }
  return true;
}

// Compares the null-terminated ASCII name that starts at NameOffset of OpCode with Name.
bool NameMatches(const ByteSpan &OpCode, UINTN NameOffset, CONST CHAR16 *Name) {
  UINTN Index = 0;
  for (;; Index++) {
    UINT8 Char = 0;
    if (!OpCode.Read(NameOffset + Index, &Char)) {
      return false;
    }
    if (Char != Name[Index]) {
      return false;
    }
    if (Char == 0) {
      return true;
    }
  }
}

UINTN WidthOfSizeFlags(UINT8 Flags) { return static_cast<UINTN>(1) << (Flags & EFI_IFR_NUMERIC_SIZE); }

UINT64 ReadLittleEndian(CONST UINT8 *Bytes, UINTN Width) {
  UINT64 Value = 0;
  for (UINTN Index = Width; Index > 0; Index--) {
    Value = (Value << 8) | Bytes[Index - 1];
  }
  return Value;
}

INT64 SignExtend(UINT64 Value, UINTN Width) {
  if (Width >= 8) {
    return static_cast<INT64>(Value);
  }
  UINTN Shift = 64 - 8 * Width;
  return static_cast<INT64>(Value << Shift) >> Shift;
}

// The state of one walk: where the storage is, and the one-of whose options are being looked at.
class BlockValidator {
 public:
  BlockValidator(EFI_VARSTORE_ID VarStoreId, CONST UINT8 *Block, CONST UINT8 *Covered, UINTN BlockSize)
      : mVarStoreId(VarStoreId), mBlock(Block), mCovered(Covered), mBlockSize(BlockSize) {}

  bool Visit(const ByteSpan &OpCode, const EFI_IFR_OP_HEADER &Header) {
    bool Valid = true;
    switch (Header.OpCode) {
      case EFI_IFR_ONE_OF_OP:
        Valid = BeginOneOf(OpCode);
        break;
      case EFI_IFR_ONE_OF_OPTION_OP:
        Valid = VisitOption(OpCode);
        break;
      case EFI_IFR_NUMERIC_OP:
        Valid = CheckNumeric(OpCode);
        break;
      case EFI_IFR_CHECKBOX_OP:
        Valid = CheckCheckBox(OpCode);
        break;
      case EFI_IFR_END_OP:
        Valid = EndScope();
        break;
      default:
        break;
    }
    if (Header.Scope != 0) {
      mDepth++;
    }
    return Valid;
  }

  // A one-of still open when the IFR ends had no END: malformed.
  bool Finished() const { return !mOneOf.Active; }

 private:
  struct OneOfCheck {
    bool Active = false;
    bool Matched = false;
    UINTN Depth = 0;  // scope depth outside the one-of
    UINTN Width = 0;
    UINT64 Value = 0;
  };

  // The stored value of the question in OpCode when it belongs to this varstore and its bytes are covered.
  bool StoredValue(const ByteSpan &OpCode, UINTN Width, UINT64 *Value) const {
    EFI_IFR_QUESTION_HEADER Question;
    if (!OpCode.Read(sizeof(EFI_IFR_OP_HEADER), &Question) || Question.VarStoreId != mVarStoreId) {
      return false;
    }
    UINTN Offset = Question.VarStoreInfo.VarOffset;
    if (Offset > mBlockSize || Width > mBlockSize - Offset) {
      return false;
    }
    for (UINTN Index = 0; Index < Width; Index++) {
      if (mCovered[Offset + Index] == 0) {
        return false;
      }
    }
    *Value = ReadLittleEndian(mBlock + Offset, Width);
    return true;
  }

  bool BeginOneOf(const ByteSpan &OpCode) {
    UINT8 Flags = 0;
    if (mOneOf.Active || !OpCode.Read(OFFSET_OF(EFI_IFR_ONE_OF, Flags), &Flags)) {
      return false;
    }
    UINTN Width = WidthOfSizeFlags(Flags);
    UINT64 Value = 0;
    EFI_IFR_OP_HEADER Header;
    OpCode.Read(0, &Header);
    if (Header.Scope != 0 && StoredValue(OpCode, Width, &Value)) {
      mOneOf = {true, false, mDepth, Width, Value};
    }
    return true;
  }

  bool VisitOption(const ByteSpan &OpCode) {
    if (!mOneOf.Active) {
      return true;
    }
    UINT8 Type = 0;
    if (!OpCode.Read(OFFSET_OF(EFI_IFR_ONE_OF_OPTION, Type), &Type)) {
      return false;
    }
    if (Type > EFI_IFR_TYPE_NUM_SIZE_64) {
      return true;  // not a number: cannot be the stored value
    }
    UINTN Width = static_cast<UINTN>(1) << Type;
    const UINT8 *Bytes = OpCode.At(OFFSET_OF(EFI_IFR_ONE_OF_OPTION, Value), Width);
    if (Bytes == nullptr) {
      return false;
    }
    UINT64 Option = ReadLittleEndian(Bytes, Width);
    UINT64 Mask = mOneOf.Width >= 8 ? MAX_UINT64 : ((static_cast<UINT64>(1) << (8 * mOneOf.Width)) - 1);
    if ((Option & Mask) == mOneOf.Value) {
      mOneOf.Matched = true;
    }
    return true;
  }

  bool CheckNumeric(const ByteSpan &OpCode) {
    UINT8 Flags = 0;
    if (!OpCode.Read(OFFSET_OF(EFI_IFR_NUMERIC, Flags), &Flags)) {
      return false;
    }
    UINTN Width = WidthOfSizeFlags(Flags);
    UINT64 Value = 0;
    if (!StoredValue(OpCode, Width, &Value)) {
      return true;
    }
    const UINT8 *Range = OpCode.At(OFFSET_OF(EFI_IFR_NUMERIC, data), 2 * Width);
    if (Range == nullptr) {
      return false;
    }
    UINT64 Minimum = ReadLittleEndian(Range, Width);
    UINT64 Maximum = ReadLittleEndian(Range + Width, Width);
    if ((Flags & EFI_IFR_DISPLAY) == EFI_IFR_DISPLAY_INT_DEC) {
      INT64 Signed = SignExtend(Value, Width);
      return Signed >= SignExtend(Minimum, Width) && Signed <= SignExtend(Maximum, Width);
    }
    return Value >= Minimum && Value <= Maximum;
  }

  bool CheckCheckBox(const ByteSpan &OpCode) {
    UINT64 Value = 0;
    return !StoredValue(OpCode, 1, &Value) || Value <= 1;
  }

  bool EndScope() {
    if (mDepth == 0) {
      return false;
    }
    mDepth--;
    if (mOneOf.Active && mDepth == mOneOf.Depth) {
      mOneOf.Active = false;
      return mOneOf.Matched;
    }
    return true;
  }

  EFI_VARSTORE_ID mVarStoreId;
  CONST UINT8 *mBlock;
  CONST UINT8 *mCovered;
  UINTN mBlockSize;
  UINTN mDepth = 0;
  OneOfCheck mOneOf;
};

}  // namespace

BOOLEAN InternalHiiFindVarStore(const ByteSpan &PackageList, CONST EFI_GUID *Guid, CONST CHAR16 *Name,
                                HII_VARSTORE_MATCH *Match) {
  bool Found = false;
  ForEachFormOpCode(PackageList, [&](const ByteSpan &OpCode, const EFI_IFR_OP_HEADER &Header) {
    EFI_GUID StoreGuid;
    EFI_VARSTORE_ID Id = 0;
    UINT16 Size = 0;
    UINTN NameOffset = 0;
    if (Header.OpCode == EFI_IFR_VARSTORE_OP) {
      NameOffset = OFFSET_OF(EFI_IFR_VARSTORE, Name);
      if (!OpCode.Read(OFFSET_OF(EFI_IFR_VARSTORE, Guid), &StoreGuid) ||
          !OpCode.Read(OFFSET_OF(EFI_IFR_VARSTORE, VarStoreId), &Id) ||
          !OpCode.Read(OFFSET_OF(EFI_IFR_VARSTORE, Size), &Size)) {
        return false;
      }
    } else if (Header.OpCode == EFI_IFR_VARSTORE_EFI_OP) {
      NameOffset = OFFSET_OF(EFI_IFR_VARSTORE_EFI, Name);
      if (!OpCode.Read(OFFSET_OF(EFI_IFR_VARSTORE_EFI, Guid), &StoreGuid) ||
          !OpCode.Read(OFFSET_OF(EFI_IFR_VARSTORE_EFI, VarStoreId), &Id) ||
          !OpCode.Read(OFFSET_OF(EFI_IFR_VARSTORE_EFI, Size), &Size)) {
        return false;
      }
    } else {
      return true;
    }
    if (CompareGuid(&StoreGuid, Guid) && NameMatches(OpCode, NameOffset, Name)) {
      Match->VarStoreId = Id;
      Match->Size = Size;
      Found = true;
      return false;  // stop at the first match
    }
    return true;
  });
  return Found ? TRUE : FALSE;
}

BOOLEAN InternalHiiValidateBlock(const ByteSpan &PackageList, EFI_VARSTORE_ID VarStoreId, CONST UINT8 *Block,
                                 CONST UINT8 *Covered, UINTN BlockSize) {
  BlockValidator Validator(VarStoreId, Block, Covered, BlockSize);
  bool Walked = ForEachFormOpCode(PackageList, [&](const ByteSpan &OpCode, const EFI_IFR_OP_HEADER &Header) {
    return Validator.Visit(OpCode, Header);
  });
  return Walked && Validator.Finished() ? TRUE : FALSE;
}
