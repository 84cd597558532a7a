// BaseLib's CRC-32, 64-bit helpers, unaligned access and linked lists.
#include <Library/BaseLib.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CalculateCrc32, MatchesTheUefiCrc) {
  EXPECT_EQ(CalculateCrc32("123456789", 9), 0xCBF43926u);  // the standard check value
  EXPECT_EQ(CalculateCrc32("", 0), 0u);
  const UINT8 Zeros[32] = {};
  EXPECT_EQ(CalculateCrc32(Zeros, sizeof(Zeros)), 0x190A55ADu);
  // A header CRC is computed with the CRC field zeroed; changing any byte changes it.
  std::vector<UINT8> Header(92, 0x5A);
  const UINT32 Before = CalculateCrc32(Header.data(), Header.size());
  Header[91] ^= 1;
  EXPECT_NE(CalculateCrc32(Header.data(), Header.size()), Before);
}

TEST(Arithmetic, ShiftsAndDivisionsAreDefinedForEveryCount) {
  EXPECT_EQ(LShiftU64(1, 63), 0x8000000000000000ULL);
  EXPECT_EQ(LShiftU64(1, 64), 0u);
  EXPECT_EQ(RShiftU64(0x8000000000000000ULL, 63), 1u);
  EXPECT_EQ(RShiftU64(MAX_UINT64, 64), 0u);
  EXPECT_EQ(RShiftU64((UINT64)3 << 30, 30), 3u);  // partition byte size to GiB
  UINT32 Remainder = 0;
  EXPECT_EQ(DivU64x32Remainder(8 * 1024 * 1024 + 5, 1024, &Remainder), 8192u);
  EXPECT_EQ(Remainder, 5u);
  EXPECT_EQ(DivU64x32(10, 0), 0u);
  EXPECT_EQ(MultU64x32(0x100000000ULL, 512), 0x20000000000ULL);
}

TEST(Unaligned, ReadsAndWritesAtAnyOffset) {
  UINT8 Bytes[16] = {};
  WriteUnaligned32(reinterpret_cast<UINT32 *>(Bytes + 1), 0x11223344);
  EXPECT_EQ(Bytes[1], 0x44);
  EXPECT_EQ(Bytes[4], 0x11);
  EXPECT_EQ(ReadUnaligned32(reinterpret_cast<const UINT32 *>(Bytes + 1)), 0x11223344u);
  WriteUnaligned64(reinterpret_cast<UINT64 *>(Bytes + 3), 0x0102030405060708ULL);
  EXPECT_EQ(ReadUnaligned64(reinterpret_cast<const UINT64 *>(Bytes + 3)), 0x0102030405060708ULL);
  WriteUnaligned16(reinterpret_cast<UINT16 *>(Bytes + 13), 0xBEEF);
  EXPECT_EQ(ReadUnaligned16(reinterpret_cast<const UINT16 *>(Bytes + 13)), 0xBEEF);
}

struct Item {
  int Value;
  LIST_ENTRY Link;
};

std::vector<int> Walk(LIST_ENTRY *Head) {
  std::vector<int> Values;
  for (LIST_ENTRY *Node = GetFirstNode(Head); !IsNull(Head, Node); Node = GetNextNode(Head, Node)) {
    Values.push_back(BASE_CR(Node, Item, Link)->Value);
  }
  return Values;
}

TEST(LinkedList, KeepsInsertionOrderAndUnlinks) {
  LIST_ENTRY Head;
  InitializeListHead(&Head);
  EXPECT_TRUE(IsListEmpty(&Head));
  Item A{1, {}}, B{2, {}}, C{3, {}};
  InsertTailList(&Head, &A.Link);
  InsertTailList(&Head, &B.Link);
  InsertHeadList(&Head, &C.Link);
  EXPECT_EQ(Walk(&Head), (std::vector<int>{3, 1, 2}));
  EXPECT_TRUE(IsNodeAtEnd(&Head, &B.Link));
  EXPECT_FALSE(IsNodeAtEnd(&Head, &A.Link));
  EXPECT_EQ(RemoveEntryList(&A.Link), &B.Link);
  EXPECT_EQ(Walk(&Head), (std::vector<int>{3, 2}));
  RemoveEntryList(&C.Link);
  RemoveEntryList(&B.Link);
  EXPECT_TRUE(IsListEmpty(&Head));
}

TEST(LinkedList, StaticHeadNeedsNoConstructor) {
  static LIST_ENTRY Head = INITIALIZE_LIST_HEAD_VARIABLE(Head);
  EXPECT_TRUE(IsListEmpty(&Head));
}

}  // namespace
