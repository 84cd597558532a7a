// Opcode builders of UefiHiiLib: the bytes each one appends, byte for byte as EDK II's library builds them.
#include <Library/HiiLib.h>
#include <lib/UefiHiiLib/InternalHiiLib.h>

#include <vector>

#include "FakeBootServices.h"

namespace {

using Bytes = std::vector<uint8_t>;

class HiiOpCodes : public BootServicesTest {
 protected:
  void SetUp() override {
    BootServicesTest::SetUp();
    Handle = HiiAllocateOpCodeHandle();
    ASSERT_NE(Handle, nullptr);
  }
  void TearDown() override {
    HiiFreeOpCodeHandle(Handle);
    BootServicesTest::TearDown();
  }
  Bytes Contents(VOID *OpCodeHandle) const {
    auto *Buffer = static_cast<HII_LIB_OPCODE_BUFFER *>(OpCodeHandle);
    return Bytes(Buffer->Buffer, Buffer->Buffer + Buffer->Position);
  }
  VOID *Handle = nullptr;
};

TEST_F(HiiOpCodes, OptionsAndDefaultsCarryOnlyTheirValueWidth) {
  HiiCreateOneOfOptionOpCode(Handle, 0x1B, EFI_IFR_OPTION_DEFAULT | EFI_IFR_OPTION_DEFAULT_MFG | 0x01,
                             EFI_IFR_TYPE_NUM_SIZE_32, 0x0000000100004001ULL);
  HiiCreateOneOfOptionOpCode(Handle, 0x1C, 0, EFI_IFR_TYPE_NUM_SIZE_16, 0xFFFF);
  HiiCreateOneOfOptionOpCode(Handle, 0x1D, 0, EFI_IFR_TYPE_NUM_SIZE_8, 0x1FF);
  HiiCreateDefaultOpCode(Handle, EFI_HII_DEFAULT_CLASS_MANUFACTURING, EFI_IFR_TYPE_NUM_SIZE_16, 0x1234);
  HiiCreateDefaultOpCode(Handle, 0, EFI_IFR_TYPE_TIME, 0x0A0B0C);
  EXPECT_EQ(Contents(Handle), (Bytes{
                                  // option, flags masked to the two default bits, UINT32 value
                                  0x09, 0x0A, 0x1B, 0x00, 0x30, 0x02, 0x01, 0x40, 0x00, 0x00,
                                  0x09, 0x08, 0x1C, 0x00, 0x00, 0x01, 0xFF, 0xFF,
                                  0x09, 0x07, 0x1D, 0x00, 0x00, 0x00, 0xFF,
                                  // defaults
                                  0x5B, 0x07, 0x01, 0x00, 0x01, 0x34, 0x12,
                                  0x5B, 0x08, 0x00, 0x00, 0x05, 0x0C, 0x0B, 0x0A,
                              }));
  EXPECT_EQ(HiiCreateDefaultOpCode(Handle, 0, EFI_IFR_TYPE_OTHER, 0), nullptr);
}

TEST_F(HiiOpCodes, OneOfIsFollowedByItsOptionsDefaultsAndEnd) {
  VOID *Options = HiiAllocateOpCodeHandle();
  VOID *Defaults = HiiAllocateOpCodeHandle();
  HiiCreateOneOfOptionOpCode(Options, 27, EFI_IFR_OPTION_DEFAULT | EFI_IFR_OPTION_DEFAULT_MFG,
                             EFI_IFR_TYPE_NUM_SIZE_32, 0);
  HiiCreateDefaultOpCode(Defaults, 0, EFI_IFR_TYPE_NUM_SIZE_32, 0);
  HiiCreateEndOpCode(Handle);  // something before, so the returned pointer is not the buffer start
  UINT8 *OneOf = HiiCreateOneOfOpCode(Handle, 0xC004, 0xC000, 3, 23, 24,
                                      EFI_IFR_FLAG_CALLBACK | EFI_IFR_FLAG_RESET_REQUIRED, EFI_IFR_NUMERIC_SIZE_4,
                                      Options, Defaults);
  auto *Buffer = static_cast<HII_LIB_OPCODE_BUFFER *>(Handle);
  EXPECT_EQ(OneOf, Buffer->Buffer + 2);
  EXPECT_EQ(Contents(Handle),
            (Bytes{0x29, 0x02,
                   // one-of 0xC004, prompt 23, help 24, varstore 0xC000 offset 3, flags 0x14, size 4, no range
                   0x05, 0x9A, 0x17, 0x00, 0x18, 0x00, 0x04, 0xC0, 0x00, 0xC0, 0x03, 0x00, 0x14, 0x02,
                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0x09, 0x0A, 0x1B, 0x00, 0x30, 0x02, 0x00, 0x00, 0x00, 0x00,
                   0x5B, 0x09, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
                   0x29, 0x02}));
  HiiFreeOpCodeHandle(Options);
  HiiFreeOpCodeHandle(Defaults);
  EXPECT_EQ(HiiCreateOneOfOpCode(Handle, 1, 1, 0, 0, 0, 0, 0, nullptr, nullptr), nullptr);
}

TEST_F(HiiOpCodes, NumericCarriesTheRangeOfItsSize) {
  HiiCreateNumericOpCode(Handle, 0xD060, 0xD020, 9, 0x30, 27, EFI_IFR_FLAG_RESET_REQUIRED,
                         EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_DEC, 0, 9, 1, nullptr);
  HiiCreateNumericOpCode(Handle, 2, 3, 4, 0, 0, 0, EFI_IFR_NUMERIC_SIZE_2, 0x100, 0x2000, 0x10, nullptr);
  EXPECT_EQ(Contents(Handle), (Bytes{0x07, 0x91, 0x30, 0x00, 0x1B, 0x00, 0x60, 0xD0, 0x20, 0xD0, 0x09, 0x00,
                                     0x10, 0x10, 0x00, 0x09, 0x01, 0x29, 0x02,
                                     0x07, 0x94, 0, 0, 0, 0, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x01,
                                     0x00, 0x01, 0x00, 0x20, 0x10, 0x00, 0x29, 0x02}));
}

TEST_F(HiiOpCodes, LabelsAreGuidOpCodesFilledInPlace) {
  auto *Label = reinterpret_cast<EFI_IFR_GUID_LABEL *>(
      HiiCreateGuidOpCode(Handle, &gEfiIfrTianoGuid, nullptr, sizeof(EFI_IFR_GUID_LABEL)));
  ASSERT_NE(Label, nullptr);
  Label->ExtendOpCode = EFI_IFR_EXTEND_OP_LABEL;
  Label->Number = 0xC080;
  EFI_IFR_GUID_LABEL Template = {};
  Template.Guid = gEfiIfrTianoGuid;
  Template.Number = 0xD024;
  HiiCreateGuidOpCode(Handle, &gEfiIfrTianoGuid, &Template, sizeof(Template));
  Bytes Guid = {0x35, 0x17, 0x0b, 0x0f, 0xa0, 0x87, 0x93, 0x41, 0xb2, 0x66, 0x53, 0x8c, 0x38, 0xaf, 0x48, 0xce};
  Bytes Expected = {0x5F, 0x15};
  Expected.insert(Expected.end(), Guid.begin(), Guid.end());
  Expected.insert(Expected.end(), {0x00, 0x80, 0xC0, 0x5F, 0x15});
  Expected.insert(Expected.end(), Guid.begin(), Guid.end());
  Expected.insert(Expected.end(), {0x00, 0x24, 0xD0});
  EXPECT_EQ(Contents(Handle), Expected);
  EXPECT_EQ(HiiCreateGuidOpCode(Handle, &gEfiIfrTianoGuid, nullptr, 4), nullptr);
}

TEST_F(HiiOpCodes, StatementsAndRawBytes) {
  HiiCreateSubTitleOpCode(Handle, 2, 0, 0, 1);
  HiiCreateTextOpCode(Handle, 17, 0, 18);
  UINT8 Raw[] = {0x29, 0x02};
  HiiCreateRawOpCodes(Handle, Raw, sizeof(Raw));
  EXPECT_EQ(Contents(Handle), (Bytes{0x02, 0x87, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0x08, 0x11, 0x00, 0x00, 0x00,
                                     0x12, 0x00, 0x29, 0x02}));
}

TEST_F(HiiOpCodes, BufferGrowsPastItsFirstAllocationWithoutLosingBytes) {
  for (UINT16 Index = 0; Index < 200; Index++) {
    ASSERT_NE(HiiCreateOneOfOptionOpCode(Handle, Index, 0, EFI_IFR_TYPE_NUM_SIZE_16, Index), nullptr);
  }
  Bytes All = Contents(Handle);
  ASSERT_EQ(All.size(), 200u * 8);
  for (UINT16 Index = 0; Index < 200; Index++) {
    EXPECT_EQ(All[Index * 8 + 2], static_cast<uint8_t>(Index));
    EXPECT_EQ(All[Index * 8 + 6], static_cast<uint8_t>(Index));
  }
}

TEST_F(HiiOpCodes, FailedGrowthReturnsNullAndKeepsWhatWasBuilt) {
  HiiCreateEndOpCode(Handle);
  Fake.FailAfter = 0;
  for (int Index = 0; Index < 100; Index++) {
    if (HiiCreateOneOfOptionOpCode(Handle, 1, 0, EFI_IFR_TYPE_NUM_SIZE_64, 1) == nullptr) {
      break;
    }
  }
  EXPECT_EQ(HiiCreateOneOfOptionOpCode(Handle, 1, 0, EFI_IFR_TYPE_NUM_SIZE_64, 1), nullptr);
  Bytes All = Contents(Handle);
  EXPECT_EQ(All[0], 0x29);
  EXPECT_EQ(All.size() % 14, 2u);
  Fake.FailAfter = MAX_UINTN;
}

}  // namespace
