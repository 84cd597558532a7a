// Closes an opened file when the operation that opened it ends.
#pragma once
#include <uefi/Uefi.h>
#include <uefi/Protocol/SimpleFileSystem.h>

class FileOwner {
 public:
  FileOwner() = default;
  FileOwner(const FileOwner &) = delete;
  FileOwner &operator=(const FileOwner &) = delete;
  ~FileOwner() {
    if (mFile != nullptr) mFile->Close(mFile);
  }
  EFI_FILE_PROTOCOL **Receive() { return &mFile; }
  EFI_FILE_PROTOCOL *Get() const { return mFile; }

 private:
  EFI_FILE_PROTOCOL *mFile = nullptr;
};
