#!/usr/bin/env python3
"""The board's disks as later scenarios use them: an internal NVMe disk with a GPT and two FAT partitions, a USB
stick on xHCI and a CD-ROM, all built from scratch. OVMF finds a file system on each FAT partition (the device
paths say NVMe, USB, Sata), a file put on the disk before the boot is found by the guest, and a file the guest
writes is read back from the image afterwards, with the partition table unchanged."""
import os
import subprocess
import sys

from board import SOURCE, Board, check, main, report_lines

MAKE_DISK = os.path.join(SOURCE, "platform", "vboard", "make-disk")


def run(*command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout


def partition_table(image):
    return [line for line in run("sgdisk", "-p", image).splitlines() if line.strip()[:1].isdigit()]


def test(build):
    board = Board(build, "DisksAndFiles")
    recovery = board.path("content", "EFI", "BOOT")
    os.makedirs(recovery)
    with open(os.path.join(recovery, "marker.txt"), "w") as f:
        f.write("on the first NVMe partition\n")
    stick = board.path("stick")
    os.makedirs(stick)
    with open(os.path.join(stick, "STICK.TXT"), "w") as f:
        f.write("usb\n")
    nvme, usb, cdrom = board.path("nvme.img"), board.path("usb.img"), board.path("cdrom.iso")
    run(MAKE_DISK, nvme, "96", f"Recovery:0700:40:{board.path('content')}", "Data:0700:0:-")
    run(MAKE_DISK, usb, "48", f"Stick:0700:0:{stick}")
    with open(cdrom, "wb") as f:
        f.truncate(2 * 1024 * 1024)  # a medium without a file system: the drive is there, nothing is mounted
    table_before = partition_table(nvme)

    report = board.boot('listfs \\EFI\\BOOT\\marker.txt\nfswrite NVMe( \\HELLO.TXT "written by the guest"\n'
                        "shutdown\n", disks=[f"nvme:{nvme}", f"usb:{usb}", f"cdrom:{cdrom}"])
    volumes = report_lines(report, "fs")
    check(len(volumes) == 4, f"four FAT file systems expected (ESP, two NVMe, USB): {volumes}")
    kinds = sorted(("Sata(" in v) * 1 + ("NVMe(" in v) * 2 + ("USB(" in v) * 4 for v in volumes)
    check(kinds == [1, 2, 2, 4], f"device paths: {volumes}")
    with_marker = [v for v in volumes if v.endswith("has=1")]
    check(len(with_marker) == 1 and "NVMe(" in with_marker[0] and "HD(1,GPT" in with_marker[0],
          f"the marker file must be on NVMe partition 1 only: {volumes}")
    check(report_lines(report, "fswrite")[0].endswith("written=20 status=0x0"), "the guest could not write")

    check(run("mtype", "-i", f"{nvme}@@1M", "::/HELLO.TXT") == "written by the guest", "file not on the image")
    check(partition_table(nvme) == table_before, "the partition table changed")


if __name__ == "__main__":
    sys.exit(main(test))
