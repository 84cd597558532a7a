// FixedList<T, Capacity>: a list with room for exactly Capacity items in place (no pool), for the fixed-size
// lists of the drivers (options per boot group, devices, menu rows). A full list refuses new items instead of
// writing past its end; out-of-range positions are refused the same way. T is a plain aggregate; a FixedList
// can be a module global without a static constructor.
#pragma once
#include <uefi/UefiBaseType.h>

template <typename T, UINTN Capacity>
class FixedList {
  static_assert(Capacity > 0, "a fixed list holds at least one item");

 public:
  static constexpr UINTN MaxCount = Capacity;

  constexpr UINTN Count() const { return mCount; }
  constexpr bool IsEmpty() const { return mCount == 0; }
  constexpr bool IsFull() const { return mCount == Capacity; }
  constexpr void Clear() { mCount = 0; }

  constexpr bool Append(const T &Item) {
    if (IsFull()) {
      return false;
    }
    mItems[mCount++] = Item;
    return true;
  }

  // Inserts before position Index (Index == Count() appends).
  constexpr bool InsertAt(UINTN Index, const T &Item) {
    if (IsFull() || Index > mCount) {
      return false;
    }
    for (UINTN I = mCount; I > Index; I--) {
      mItems[I] = mItems[I - 1];
    }
    mItems[Index] = Item;
    mCount++;
    return true;
  }

  constexpr bool RemoveAt(UINTN Index) {
    if (Index >= mCount) {
      return false;
    }
    for (UINTN I = Index; I + 1 < mCount; I++) {
      mItems[I] = mItems[I + 1];
    }
    mCount--;
    return true;
  }

  constexpr bool Swap(UINTN First, UINTN Second) {
    if (First >= mCount || Second >= mCount) {
      return false;
    }
    T Saved = mItems[First];
    mItems[First] = mItems[Second];
    mItems[Second] = Saved;
    return true;
  }

  // The item at Index, or NULL past the end.
  constexpr T *At(UINTN Index) { return Index < mCount ? &mItems[Index] : nullptr; }
  constexpr const T *At(UINTN Index) const { return Index < mCount ? &mItems[Index] : nullptr; }

  // Position of the first item equal to Item, or MAX_UINTN.
  constexpr UINTN IndexOf(const T &Item) const {
    for (UINTN I = 0; I < mCount; I++) {
      if (mItems[I] == Item) {
        return I;
      }
    }
    return MAX_UINTN;
  }

  constexpr T *begin() { return mItems; }
  constexpr T *end() { return mItems + mCount; }
  constexpr const T *begin() const { return mItems; }
  constexpr const T *end() const { return mItems + mCount; }

 private:
  T mItems[Capacity]{};
  UINTN mCount = 0;
};
