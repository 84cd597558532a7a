// The board's disks as later scenarios use them: an internal NVMe disk with a GPT and two FAT partitions, a USB
// stick on xHCI and a CD-ROM, all built from scratch, and read back from outside the guest with the disk tools.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Board.h"
#include "Process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// Runs a tool that must succeed and gives its standard output.
std::string RunTool(const std::vector<std::string> &Command) {
  ProcessResult Result = RunProcess(Command, /*MergeStandardError=*/false);
  EXPECT_EQ(Result.Status, 0) << Command[0] << " failed:\n" << Result.Output;
  return Result.Output;
}

// The partition lines of `sgdisk -p`.
std::vector<std::string> PartitionTable(const fs::path &Image) {
  std::vector<std::string> Partitions;
  for (const std::string &Line : Lines(RunTool({"sgdisk", "-p", Image.string()}))) {
    size_t First = Line.find_first_not_of(" \t");
    if (First != std::string::npos && std::isdigit(static_cast<unsigned char>(Line[First]))) {
      Partitions.push_back(Line);
    }
  }
  return Partitions;
}

void WriteText(const fs::path &File, const std::string &Text) {
  fs::create_directories(File.parent_path());
  std::ofstream(File, std::ios::binary) << Text;
}

bool Has(const std::string &Text, const char *Part) { return Text.find(Part) != std::string::npos; }

// OVMF finds a file system on each FAT partition (the device paths say NVMe, USB, Sata), a file put on the disk
// before the boot is found by the guest, and a file the guest writes is read back from the image afterwards,
// with the partition table unchanged.
TEST(Disks, DisksAndFiles) {
  Board Board;
  const std::string MakeDisk = (SourceDir() / "platform" / "vboard" / "make-disk").string();
  WriteText(Board.Path("content/EFI/BOOT/marker.txt"), "on the first NVMe partition\n");
  WriteText(Board.Path("stick/STICK.TXT"), "usb\n");
  const fs::path Nvme = Board.Path("nvme.img"), Usb = Board.Path("usb.img"), Cdrom = Board.Path("cdrom.iso");
  RunTool({MakeDisk, Nvme.string(), "96", "Recovery:0700:40:" + Board.Path("content").string(), "Data:0700:0:-"});
  RunTool({MakeDisk, Usb.string(), "48", "Stick:0700:0:" + Board.Path("stick").string()});
  {
    std::ofstream Medium(Cdrom, std::ios::binary);
  }
  // A medium without a file system: the drive is there, nothing is mounted.
  fs::resize_file(Cdrom, 2 * 1024 * 1024);
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the disks could not be built";
  const std::vector<std::string> TableBefore = PartitionTable(Nvme);

  BootResult Boot = Board.Boot(
      "listfs \\EFI\\BOOT\\marker.txt\nfswrite NVMe( \\HELLO.TXT \"written by the guest\"\nshutdown\n",
      {.Disks = {"nvme:" + Nvme.string(), "usb:" + Usb.string(), "cdrom:" + Cdrom.string()}});
  ASSERT_TRUE(Boot.Finished());

  const std::vector<std::string> Volumes = ReportLines(Boot.Report, "fs");
  ASSERT_EQ(Volumes.size(), 4u) << "four FAT file systems expected (ESP, two NVMe, USB): "
                                << ::testing::PrintToString(Volumes);
  std::vector<int> Kinds;
  for (const std::string &Volume : Volumes) {
    Kinds.push_back(Has(Volume, "Sata(") * 1 + Has(Volume, "NVMe(") * 2 + Has(Volume, "USB(") * 4);
  }
  std::sort(Kinds.begin(), Kinds.end());
  EXPECT_EQ(Kinds, (std::vector<int>{1, 2, 2, 4})) << "device paths: " << ::testing::PrintToString(Volumes);
  std::vector<std::string> WithMarker;
  std::copy_if(Volumes.begin(), Volumes.end(), std::back_inserter(WithMarker),
               [](const std::string &Volume) { return Volume.ends_with("has=1"); });
  EXPECT_TRUE(WithMarker.size() == 1 && Has(WithMarker[0], "NVMe(") && Has(WithMarker[0], "HD(1,GPT"))
      << "the marker file must be on NVMe partition 1 only: " << ::testing::PrintToString(Volumes);
  const std::vector<std::string> Writes = ReportLines(Boot.Report, "fswrite");
  ASSERT_FALSE(Writes.empty());
  EXPECT_THAT(Writes[0], EndsWith("written=20 status=0x0")) << "the guest could not write";

  EXPECT_EQ(RunTool({"mtype", "-i", Nvme.string() + "@@1M", "::/HELLO.TXT"}), "written by the guest")
      << "file not on the image";
  EXPECT_EQ(PartitionTable(Nvme), TableBefore) << "the partition table changed";
}

}  // namespace
}  // namespace e2e
