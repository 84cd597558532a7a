#include <host/HostImage.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host {
namespace {

bool WriteAll(int Descriptor, std::span<const uint8_t> Bytes) {
  while (!Bytes.empty()) {
    ssize_t Written = ::write(Descriptor, Bytes.data(), Bytes.size());
    if (Written <= 0) {
      return false;
    }
    Bytes = Bytes.subspan(static_cast<size_t>(Written));
  }
  return true;
}

struct LoadRange {
  uintptr_t LoadAddress;
  uintptr_t Low = UINTPTR_MAX;
  uintptr_t High = 0;
};

// The span of the object's loadable segments, found by its load address.
int CollectRange(struct dl_phdr_info *Info, size_t, void *Data) {
  auto *Range = static_cast<LoadRange *>(Data);
  if (Info->dlpi_addr != Range->LoadAddress) {
    return 0;
  }
  for (int Index = 0; Index < Info->dlpi_phnum; Index++) {
    const auto &Header = Info->dlpi_phdr[Index];
    if (Header.p_type == PT_LOAD) {
      Range->Low = std::min<uintptr_t>(Range->Low, Info->dlpi_addr + Header.p_vaddr);
      Range->High = std::max<uintptr_t>(Range->High, Info->dlpi_addr + Header.p_vaddr + Header.p_memsz);
    }
  }
  return Range->High != 0 ? 1 : 0;
}

}  // namespace

bool HostImage::LooksLikeHostImage(std::span<const uint8_t> Bytes) {
  return Bytes.size() >= 4 && std::memcmp(Bytes.data(), "\x7F" "ELF", 4) == 0;
}

std::unique_ptr<HostImage> HostImage::Load(std::span<const uint8_t> Bytes, const std::string &Name,
                                           std::string &Error) {
  if (!LooksLikeHostImage(Bytes)) {
    Error = Name + ": not a host image";
    return nullptr;
  }
  std::string Template = (std::filesystem::temp_directory_path() / "zulhost-image-XXXXXX.so").string();
  int Descriptor = ::mkstemps(Template.data(), 3);
  if (Descriptor < 0) {
    Error = Name + ": cannot create a temporary copy";
    return nullptr;
  }
  bool Written = WriteAll(Descriptor, Bytes);
  ::close(Descriptor);
  void *Handle = Written ? ::dlopen(Template.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  const char *LoaderError = Handle ? nullptr : ::dlerror();
  ::unlink(Template.c_str());
  if (Handle == nullptr) {
    Error = Name + ": " + (LoaderError ? LoaderError : "cannot write a temporary copy");
    return nullptr;
  }
  auto Image = std::unique_ptr<HostImage>(new HostImage());
  Image->mHandle = Handle;
  Image->mName = Name;
  Image->mEntry = reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(::dlsym(Handle, "_ModuleEntryPoint"));
  if (Image->mEntry == nullptr) {
    Error = Name + ": no _ModuleEntryPoint";
    return nullptr;
  }
  struct link_map *Map = nullptr;
  if (::dlinfo(Handle, RTLD_DI_LINKMAP, &Map) == 0 && Map != nullptr) {
    LoadRange Range{Map->l_addr};
    ::dl_iterate_phdr(CollectRange, &Range);
    if (Range.High > Range.Low) {
      Image->mBase = Range.Low;
      Image->mSize = Range.High - Range.Low;
    }
  }
  return Image;
}

HostImage::~HostImage() {
  if (mHandle != nullptr && !mKeepMapped) {
    ::dlclose(mHandle);
  }
}

}  // namespace host
