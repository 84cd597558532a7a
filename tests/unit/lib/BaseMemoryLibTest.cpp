// BaseMemoryLib: overlapping copies in both directions, fills, comparisons as unsigned bytes, GUID helpers.
#include <Library/BaseMemoryLib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CopyMem, HandlesOverlapInBothDirections) {
  struct Case {
    UINTN Destination;
    UINTN Source;
    UINTN Length;
    std::string Expected;
  };
  const Case Cases[] = {
      {2, 0, 6, "ababcdefij"},  // destination after source: must copy backwards
      {0, 2, 6, "cdefghghij"},  // destination before source
      {0, 0, 10, "abcdefghij"},
      {3, 1, 0, "abcdefghij"},
      {5, 0, 5, "abcdeabcde"},
  };
  for (const Case &C : Cases) {
    char Buffer[11] = "abcdefghij";
    EXPECT_EQ(CopyMem(Buffer + C.Destination, Buffer + C.Source, C.Length), Buffer + C.Destination);
    EXPECT_EQ(std::string(Buffer), C.Expected) << C.Destination << "<-" << C.Source << " x" << C.Length;
  }
}

TEST(SetMem, FillsExactlyTheRange) {
  UINT8 Buffer[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  SetMem(Buffer + 2, 3, 0x7E);
  EXPECT_EQ(CompareMem(Buffer, "\x01\x01\x7e\x7e\x7e\x01\x01\x01", 8), 0);
  ZeroMem(Buffer, 4);
  EXPECT_EQ(CompareMem(Buffer, "\x00\x00\x00\x00\x7e\x01\x01\x01", 8), 0);
  EXPECT_FALSE(IsZeroBuffer(Buffer, 8));
  EXPECT_TRUE(IsZeroBuffer(Buffer, 4));

  UINT16 Words[4] = {};
  SetMem16(Words, 6, 0x2020);
  EXPECT_EQ(Words[2], 0x2020);
  EXPECT_EQ(Words[3], 0);
  UINT32 Longs[3] = {};
  SetMem32(Longs, 8, 0xDEADBEEF);
  EXPECT_EQ(Longs[1], 0xDEADBEEFu);
  EXPECT_EQ(Longs[2], 0u);
}

TEST(CompareMem, ComparesUnsignedBytes) {
  EXPECT_EQ(CompareMem("abc", "abc", 3), 0);
  EXPECT_EQ(CompareMem("abc", "abd", 2), 0);
  EXPECT_LT(CompareMem("abc", "abd", 3), 0);
  EXPECT_GT(CompareMem("\x80", "\x01", 1), 0);  // 0x80 is larger, not negative
  EXPECT_EQ(CompareMem("\x80", "\x01", 1), 0x7F);
  EXPECT_EQ(CompareMem(nullptr, nullptr, 0), 0);
}

TEST(ScanMem8, FindsTheFirstMatch) {
  const char *Text = "KEY=VALUE=X";
  EXPECT_EQ(ScanMem8(Text, 11, '='), Text + 3);
  EXPECT_EQ(ScanMem8(Text, 3, '='), nullptr);
}

TEST(Guids, CompareCopyAndZero) {
  const EFI_GUID A = {0xE7A97370, 0x00FF, 0x4BBA, {0xBB, 0xA0, 0xD0, 0xBC, 0x20, 0x0C, 0xCE, 0x98}};
  EFI_GUID B{};
  EXPECT_TRUE(IsZeroGuid(&B));
  EXPECT_FALSE(CompareGuid(&A, &B));
  EXPECT_EQ(CopyGuid(&B, &A), &B);
  EXPECT_TRUE(CompareGuid(&A, &B));
  B.Data4[7] ^= 1;
  EXPECT_FALSE(CompareGuid(&A, &B));
  EXPECT_FALSE(IsZeroGuid(&B));
}

}  // namespace
