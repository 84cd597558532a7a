// One instance of a driver built for the host: a shared object that exports only _ModuleEntryPoint, loaded from
// a private copy of its bytes with local symbols. The dynamic loader hands back the same instance for the same
// file name, so every load writes the bytes to a new temporary file first: each image gets its own globals, as
// two loads of one driver on firmware do. The temporary file is removed as soon as it is mapped.
#pragma once
#include <uefi/Uefi.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace host {

class HostImage {
 public:
  // nullptr with Error set when the bytes are not a loadable host image or have no entry point.
  static std::unique_ptr<HostImage> Load(std::span<const uint8_t> Bytes, const std::string &Name, std::string &Error);
  static bool LooksLikeHostImage(std::span<const uint8_t> Bytes);  // ELF magic

  ~HostImage();
  HostImage(const HostImage &) = delete;
  HostImage &operator=(const HostImage &) = delete;

  EFI_IMAGE_ENTRY_POINT Entry() const { return mEntry; }
  VOID *Base() const { return reinterpret_cast<VOID *>(mBase); }
  size_t Size() const { return mSize; }
  bool Contains(const void *Address) const {
    auto Value = reinterpret_cast<uintptr_t>(Address);
    return Value >= mBase && Value - mBase < mSize;
  }
  const std::string &Name() const { return mName; }
  // Leaves the object mapped when the image is dropped: something still points into it.
  void KeepMapped() { mKeepMapped = true; }

 private:
  HostImage() = default;

  void *mHandle = nullptr;
  EFI_IMAGE_ENTRY_POINT mEntry = nullptr;
  uintptr_t mBase = 0;
  size_t mSize = 0;
  std::string mName;
  bool mKeepMapped = false;
};

}  // namespace host
