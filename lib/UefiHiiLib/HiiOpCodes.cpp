// Opcode handles and the IFR opcode builders, byte for byte as EDK II's UefiHiiLib builds them, so that forms
// updated at run time look the same on the host model and on firmware.
#include "InternalHiiLib.h"

namespace {

// Initial size of a handle's buffer, and the extra room taken whenever it has to grow.
constexpr UINTN kOpCodeAllocationSize = 0x200;

// Bytes of an EFI_IFR_TYPE_VALUE for the types a default or an option can carry (EFI_IFR_TYPE_NUM_SIZE_8 ..
// EFI_IFR_TYPE_STRING).
constexpr UINT8 mHiiDefaultTypeToWidth[] = {1, 2, 4, 8, 1, 3, 4, 2};

// IFR opcode lengths are 7 bits wide.
constexpr UINTN kMaxOpCodeLength = 0x7F;

UINT8 *GrowOpCodeHandle(VOID *OpCodeHandle, UINTN Size) {
  auto *Handle = static_cast<HII_LIB_OPCODE_BUFFER *>(OpCodeHandle);
  if (Handle == nullptr) {
    return nullptr;
  }
  if (Size > Handle->BufferSize - Handle->Position) {
    UINTN NewSize = Handle->BufferSize + kOpCodeAllocationSize + Size;
    auto *Buffer = static_cast<UINT8 *>(ReallocatePool(Handle->BufferSize, NewSize, Handle->Buffer));
    if (Buffer == nullptr) {
      return nullptr;
    }
    Handle->Buffer = Buffer;
    Handle->BufferSize = NewSize;
  }
  UINT8 *Position = Handle->Buffer + Handle->Position;
  Handle->Position += Size;
  return Position;
}

// Appends OpCodeSize bytes of Template followed by ExtensionSize zero bytes, with the header set to OpCode,
// the total length and Scope.
UINT8 *CreateOpCodeExtended(VOID *OpCodeHandle, CONST VOID *Template, UINT8 OpCode, UINTN OpCodeSize,
                            UINTN ExtensionSize, UINT8 Scope) {
  if (OpCodeSize < sizeof(EFI_IFR_OP_HEADER) || OpCodeSize + ExtensionSize > kMaxOpCodeLength) {
    return nullptr;
  }
  UINT8 *Buffer = GrowOpCodeHandle(OpCodeHandle, OpCodeSize + ExtensionSize);
  if (Buffer == nullptr) {
    return nullptr;
  }
  CopyMem(Buffer, Template, OpCodeSize);
  ZeroMem(Buffer + OpCodeSize, ExtensionSize);
  EFI_IFR_OP_HEADER Header = {};
  Header.OpCode = OpCode;
  Header.Length = static_cast<UINT8>(OpCodeSize + ExtensionSize);
  Header.Scope = Scope != 0 ? 1 : 0;
  CopyMem(Buffer, &Header, sizeof(Header));
  return Buffer;
}

UINT8 *CreateOpCode(VOID *OpCodeHandle, CONST VOID *Template, UINT8 OpCode, UINTN OpCodeSize) {
  return CreateOpCodeExtended(OpCodeHandle, Template, OpCode, OpCodeSize, 0, 0);
}

UINT8 *AppendOpCodes(VOID *OpCodeHandle, VOID *RawOpCodeHandle) {
  auto *Raw = static_cast<HII_LIB_OPCODE_BUFFER *>(RawOpCodeHandle);
  if (Raw == nullptr) {
    return nullptr;
  }
  return HiiCreateRawOpCodes(OpCodeHandle, Raw->Buffer, Raw->Position);
}

UINTN HandlePosition(VOID *OpCodeHandle) { return static_cast<HII_LIB_OPCODE_BUFFER *>(OpCodeHandle)->Position; }

UINT8 *HandleBuffer(VOID *OpCodeHandle) { return static_cast<HII_LIB_OPCODE_BUFFER *>(OpCodeHandle)->Buffer; }

EFI_IFR_QUESTION_HEADER MakeQuestionHeader(EFI_QUESTION_ID QuestionId, EFI_VARSTORE_ID VarStoreId, UINT16 VarOffset,
                                           EFI_STRING_ID Prompt, EFI_STRING_ID Help, UINT8 QuestionFlags) {
  EFI_IFR_QUESTION_HEADER Question = {};
  Question.Header.Prompt = Prompt;
  Question.Header.Help = Help;
  Question.QuestionId = QuestionId;
  Question.VarStoreId = VarStoreId;
  Question.VarStoreInfo.VarOffset = VarOffset;
  Question.Flags = QuestionFlags;
  return Question;
}

// Bytes of the min/max/step triple of a numeric or one-of question of the given size flag.
UINTN MinMaxStepSize(UINT8 NumericFlags) {
  switch (NumericFlags & EFI_IFR_NUMERIC_SIZE) {
    case EFI_IFR_NUMERIC_SIZE_1:
      return 3 * sizeof(UINT8);
    case EFI_IFR_NUMERIC_SIZE_2:
      return 3 * sizeof(UINT16);
    case EFI_IFR_NUMERIC_SIZE_4:
      return 3 * sizeof(UINT32);
    default:
      return 3 * sizeof(UINT64);
  }
}

// The question opcode of a numeric/one-of, then Middle and Defaults, then END; returns the question opcode.
UINT8 *CreateScopedQuestion(VOID *OpCodeHandle, CONST VOID *Template, UINT8 OpCode, UINTN OpCodeSize,
                            VOID *Middle, VOID *Defaults) {
  if (OpCodeHandle == nullptr) {
    return nullptr;
  }
  UINTN Position = HandlePosition(OpCodeHandle);
  if (CreateOpCodeExtended(OpCodeHandle, Template, OpCode, OpCodeSize, 0, 1) == nullptr) {
    return nullptr;
  }
  if (Middle != nullptr && AppendOpCodes(OpCodeHandle, Middle) == nullptr) {
    return nullptr;
  }
  if (Defaults != nullptr && AppendOpCodes(OpCodeHandle, Defaults) == nullptr) {
    return nullptr;
  }
  if (HiiCreateEndOpCode(OpCodeHandle) == nullptr) {
    return nullptr;
  }
  return HandleBuffer(OpCodeHandle) + Position;
}

}  // namespace

VOID *EFIAPI HiiAllocateOpCodeHandle(VOID) {
  auto *Handle = static_cast<HII_LIB_OPCODE_BUFFER *>(AllocatePool(sizeof(HII_LIB_OPCODE_BUFFER)));
  if (Handle == nullptr) {
    return nullptr;
  }
  Handle->Buffer = static_cast<UINT8 *>(AllocatePool(kOpCodeAllocationSize));
  if (Handle->Buffer == nullptr) {
    FreePool(Handle);
    return nullptr;
  }
  Handle->BufferSize = kOpCodeAllocationSize;
  Handle->Position = 0;
  return Handle;
}

VOID EFIAPI HiiFreeOpCodeHandle(VOID *OpCodeHandle) {
  auto *Handle = static_cast<HII_LIB_OPCODE_BUFFER *>(OpCodeHandle);
  if (Handle == nullptr) {
    return;
  }
  if (Handle->Buffer != nullptr) {
    FreePool(Handle->Buffer);
  }
  FreePool(Handle);
}

UINT8 *EFIAPI HiiCreateRawOpCodes(IN VOID *OpCodeHandle, IN UINT8 *RawBuffer, IN UINTN RawBufferSize) {
  if (RawBuffer == nullptr && RawBufferSize != 0) {
    return nullptr;
  }
  UINT8 *Buffer = GrowOpCodeHandle(OpCodeHandle, RawBufferSize);
  if (Buffer == nullptr) {
    return nullptr;
  }
  if (RawBufferSize != 0) {
    CopyMem(Buffer, RawBuffer, RawBufferSize);
  }
  return Buffer;
}

UINT8 *EFIAPI HiiCreateEndOpCode(IN VOID *OpCodeHandle) {
  EFI_IFR_END OpCode = {};
  return CreateOpCode(OpCodeHandle, &OpCode, EFI_IFR_END_OP, sizeof(OpCode));
}

UINT8 *EFIAPI HiiCreateGuidOpCode(IN VOID *OpCodeHandle, IN CONST EFI_GUID *Guid, IN CONST VOID *GuidOpCode OPTIONAL,
                                  IN UINTN OpCodeSize) {
  if (Guid == nullptr || OpCodeSize < sizeof(EFI_IFR_GUID)) {
    return nullptr;
  }
  EFI_IFR_GUID OpCode = {};
  CopyMem(&OpCode.Guid, Guid, sizeof(EFI_GUID));
  UINT8 *Buffer = CreateOpCodeExtended(OpCodeHandle, &OpCode, EFI_IFR_GUID_OP, sizeof(OpCode),
                                       OpCodeSize - sizeof(OpCode), 0);
  if (Buffer != nullptr && GuidOpCode != nullptr) {
    // Everything after the header comes from the caller's template, the GUID included.
    CopyMem(Buffer + sizeof(EFI_IFR_OP_HEADER), static_cast<CONST UINT8 *>(GuidOpCode) + sizeof(EFI_IFR_OP_HEADER),
            OpCodeSize - sizeof(EFI_IFR_OP_HEADER));
  }
  return Buffer;
}

UINT8 *EFIAPI HiiCreateOneOfOptionOpCode(IN VOID *OpCodeHandle, IN UINT16 StringId, IN UINT8 Flags, IN UINT8 Type,
                                         IN UINT64 Value) {
  if (Type >= ARRAY_SIZE(mHiiDefaultTypeToWidth)) {
    return nullptr;
  }
  EFI_IFR_ONE_OF_OPTION OpCode = {};
  OpCode.Option = StringId;
  OpCode.Flags = static_cast<UINT8>(Flags & (EFI_IFR_OPTION_DEFAULT | EFI_IFR_OPTION_DEFAULT_MFG));
  OpCode.Type = Type;
  CopyMem(&OpCode.Value, &Value, mHiiDefaultTypeToWidth[Type]);
  return CreateOpCode(OpCodeHandle, &OpCode, EFI_IFR_ONE_OF_OPTION_OP,
                      OFFSET_OF(EFI_IFR_ONE_OF_OPTION, Value) + mHiiDefaultTypeToWidth[Type]);
}

UINT8 *EFIAPI HiiCreateDefaultOpCode(IN VOID *OpCodeHandle, IN UINT16 DefaultId, IN UINT8 Type, IN UINT64 Value) {
  if (Type >= ARRAY_SIZE(mHiiDefaultTypeToWidth)) {
    return nullptr;
  }
  EFI_IFR_DEFAULT OpCode = {};
  OpCode.Type = Type;
  OpCode.DefaultId = DefaultId;
  CopyMem(&OpCode.Value, &Value, mHiiDefaultTypeToWidth[Type]);
  return CreateOpCode(OpCodeHandle, &OpCode, EFI_IFR_DEFAULT_OP,
                      OFFSET_OF(EFI_IFR_DEFAULT, Value) + mHiiDefaultTypeToWidth[Type]);
}

UINT8 *EFIAPI HiiCreateSubTitleOpCode(IN VOID *OpCodeHandle, IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help,
                                      IN UINT8 Flags, IN UINT8 Scope) {
  EFI_IFR_SUBTITLE OpCode = {};
  OpCode.Statement.Prompt = Prompt;
  OpCode.Statement.Help = Help;
  OpCode.Flags = Flags;
  return CreateOpCodeExtended(OpCodeHandle, &OpCode, EFI_IFR_SUBTITLE_OP, sizeof(OpCode), 0, Scope);
}

UINT8 *EFIAPI HiiCreateTextOpCode(IN VOID *OpCodeHandle, IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help,
                                  IN EFI_STRING_ID TextTwo) {
  EFI_IFR_TEXT OpCode = {};
  OpCode.Statement.Prompt = Prompt;
  OpCode.Statement.Help = Help;
  OpCode.TextTwo = TextTwo;
  return CreateOpCode(OpCodeHandle, &OpCode, EFI_IFR_TEXT_OP, sizeof(OpCode));
}

UINT8 *EFIAPI HiiCreateOneOfOpCode(IN VOID *OpCodeHandle, IN EFI_QUESTION_ID QuestionId,
                                   IN EFI_VARSTORE_ID VarStoreId, IN UINT16 VarOffset, IN EFI_STRING_ID Prompt,
                                   IN EFI_STRING_ID Help, IN UINT8 QuestionFlags, IN UINT8 OneOfFlags,
                                   IN VOID *OptionsOpCodeHandle, IN VOID *DefaultsOpCodeHandle OPTIONAL) {
  if (OptionsOpCodeHandle == nullptr) {
    return nullptr;
  }
  EFI_IFR_ONE_OF OpCode = {};
  OpCode.Question = MakeQuestionHeader(QuestionId, VarStoreId, VarOffset, Prompt, Help, QuestionFlags);
  OpCode.Flags = OneOfFlags;
  // A one-of carries no range: its min/max/step bytes stay zero.
  return CreateScopedQuestion(OpCodeHandle, &OpCode, EFI_IFR_ONE_OF_OP,
                              OFFSET_OF(EFI_IFR_ONE_OF, data) + MinMaxStepSize(OneOfFlags), OptionsOpCodeHandle,
                              DefaultsOpCodeHandle);
}

UINT8 *EFIAPI HiiCreateNumericOpCode(IN VOID *OpCodeHandle, IN EFI_QUESTION_ID QuestionId,
                                     IN EFI_VARSTORE_ID VarStoreId, IN UINT16 VarOffset, IN EFI_STRING_ID Prompt,
                                     IN EFI_STRING_ID Help, IN UINT8 QuestionFlags, IN UINT8 NumericFlags,
                                     IN UINT64 Minimum, IN UINT64 Maximum, IN UINT64 Step,
                                     IN VOID *DefaultsOpCodeHandle OPTIONAL) {
  EFI_IFR_NUMERIC OpCode = {};
  OpCode.Question = MakeQuestionHeader(QuestionId, VarStoreId, VarOffset, Prompt, Help, QuestionFlags);
  OpCode.Flags = NumericFlags;
  switch (NumericFlags & EFI_IFR_NUMERIC_SIZE) {
    case EFI_IFR_NUMERIC_SIZE_1:
      OpCode.data.u8 = {static_cast<UINT8>(Minimum), static_cast<UINT8>(Maximum), static_cast<UINT8>(Step)};
      break;
    case EFI_IFR_NUMERIC_SIZE_2:
      OpCode.data.u16 = {static_cast<UINT16>(Minimum), static_cast<UINT16>(Maximum), static_cast<UINT16>(Step)};
      break;
    case EFI_IFR_NUMERIC_SIZE_4:
      OpCode.data.u32 = {static_cast<UINT32>(Minimum), static_cast<UINT32>(Maximum), static_cast<UINT32>(Step)};
      break;
    default:
      OpCode.data.u64 = {Minimum, Maximum, Step};
      break;
  }
  return CreateScopedQuestion(OpCodeHandle, &OpCode, EFI_IFR_NUMERIC_OP,
                              OFFSET_OF(EFI_IFR_NUMERIC, data) + MinMaxStepSize(NumericFlags), nullptr,
                              DefaultsOpCodeHandle);
}
