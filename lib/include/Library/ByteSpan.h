// ByteSpan: a read-only view of bytes that knows its end. Every parser of data from outside the driver (load
// options, device paths, GPT, firmware volumes, configuration files, IFR) reads through one, so a length field
// can never move a read past the bytes that were actually read. Reads copy, so packed and unaligned fields are
// fine. MutableByteSpan adds bounded writes for buffers the driver rewrites.
#pragma once
#include <uefi/UefiBaseType.h>

class ByteSpan {
 public:
  static constexpr UINTN NotFound = MAX_UINTN;

  constexpr ByteSpan() = default;
  constexpr ByteSpan(const VOID *Data, UINTN Size)
      : mData(static_cast<const UINT8 *>(Data)), mSize(Data == nullptr ? 0 : Size) {}

  constexpr const UINT8 *Data() const { return mData; }
  constexpr UINTN Size() const { return mSize; }
  constexpr bool IsEmpty() const { return mSize == 0; }

  // Whether [Offset, Offset + Length) lies inside the span (overflow-safe).
  constexpr bool Contains(UINTN Offset, UINTN Length) const { return Offset <= mSize && Length <= mSize - Offset; }

  // The bytes [Offset, Offset + Length), or FALSE when they are not all inside.
  bool Subspan(UINTN Offset, UINTN Length, ByteSpan *Out) const {
    if (!Contains(Offset, Length)) {
      return false;
    }
    *Out = ByteSpan(mData + Offset, Length);
    return true;
  }

  // The bytes from Offset to the end (empty when Offset is at or past the end).
  ByteSpan From(UINTN Offset) const {
    if (Offset >= mSize) {
      return ByteSpan();
    }
    return ByteSpan(mData + Offset, mSize - Offset);
  }

  // Pointer to Length bytes at Offset, or NULL when they are not all inside.
  const UINT8 *At(UINTN Offset, UINTN Length) const { return Contains(Offset, Length) ? mData + Offset : nullptr; }

  // Copies a T stored at Offset (little-endian, any alignment); FALSE and *Value untouched when it does not fit.
  template <typename T>
  bool Read(UINTN Offset, T *Value) const {
    if (!Contains(Offset, sizeof(T))) {
      return false;
    }
    __builtin_memcpy(Value, mData + Offset, sizeof(T));
    return true;
  }

  // Offset of the first occurrence of Pattern at or after Start, or NotFound. An empty pattern is not found.
  UINTN Find(const VOID *Pattern, UINTN PatternSize, UINTN Start = 0) const {
    if (PatternSize == 0 || Pattern == nullptr || PatternSize > mSize) {
      return NotFound;
    }
    const auto *Bytes = static_cast<const UINT8 *>(Pattern);
    for (UINTN Offset = Start; Offset <= mSize - PatternSize; Offset++) {
      UINTN Matched = 0;
      while (Matched < PatternSize && mData[Offset + Matched] == Bytes[Matched]) {
        Matched++;
      }
      if (Matched == PatternSize) {
        return Offset;
      }
    }
    return NotFound;
  }

 private:
  const UINT8 *mData = nullptr;
  UINTN mSize = 0;
};

class MutableByteSpan {
 public:
  constexpr MutableByteSpan() = default;
  constexpr MutableByteSpan(VOID *Data, UINTN Size)
      : mData(static_cast<UINT8 *>(Data)), mSize(Data == nullptr ? 0 : Size) {}

  constexpr UINT8 *Data() const { return mData; }
  constexpr UINTN Size() const { return mSize; }
  constexpr operator ByteSpan() const { return ByteSpan(mData, mSize); }

  constexpr bool Contains(UINTN Offset, UINTN Length) const { return Offset <= mSize && Length <= mSize - Offset; }

  template <typename T>
  bool Read(UINTN Offset, T *Value) const {
    return ByteSpan(*this).Read(Offset, Value);
  }

  // Stores Value at Offset (little-endian, any alignment); FALSE and nothing written when it does not fit.
  template <typename T>
  bool Write(UINTN Offset, const T &Value) const {
    if (!Contains(Offset, sizeof(T))) {
      return false;
    }
    __builtin_memcpy(mData + Offset, &Value, sizeof(T));
    return true;
  }

  UINT8 *At(UINTN Offset, UINTN Length) const { return Contains(Offset, Length) ? mData + Offset : nullptr; }

 private:
  UINT8 *mData = nullptr;
  UINTN mSize = 0;
};
