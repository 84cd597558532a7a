#!/usr/bin/env python3
"""The platform services the shim provides on request (preferred loader-name PCDs, a legacy BIOS protocol with
a BBS table, the firmware's flash service) are found by LocateProtocol and answer as a driver will call them; the
boot mode of the hand-off table can be set before drivers start; the checkpoint dispatcher runs with an empty
database."""
import sys

from board import Board, check, main, report_lines

SCENARIO = """\
probe legacybios
probe flash
bootmode 4
bootmode 0
checkpoint
checkpointdb
checkpointdb
checkpoint
pcdname "Windows Boot Manager"
pcdname ubuntu
probe pcd
bbsentry 0 2
bbsentry 2 3 7
legacybios
probe legacybios
bbsreport
flashservice 1
probe flash
shutdown
"""


def test(build):
    board = Board(build, "PlatformServices")
    report = board.boot(SCENARIO)
    lines = {line.split(" status=")[0]: line.rsplit("status=", 1)[-1] for line in report.splitlines()}
    check(lines["probe legacybios"] == "0x800000000000000E", "a legacy BIOS protocol exists before the scenario's")
    check(report_lines(report, "bootmode") == ["bootmode 4 previous=0x0 status=0x0",
                                               "bootmode 0 previous=0x4 status=0x0"], "boot mode not set and read back")
    checkpoints = report_lines(report, "checkpoint")
    check(checkpoints[0].endswith("status=0x800000000000000E"), "dispatching without a database must fail")
    check(checkpoints[1] == "checkpoint handlers=0 status=0x0", f"empty database: {checkpoints[1]}")
    check(report_lines(report, "checkpointdb") == ["checkpointdb head=new status=0x0",
                                                   "checkpointdb head=existing status=0x0"], "database published twice")
    check('probe pcd "Windows Boot Manager" "ubuntu" status=0x0' in report, "PCD names not seen by LocateProtocol")
    check("probe legacybios entries=3 types=0x2,0x0,0x3 status=0x0" in report, "BBS table not seen")
    check("bbsreport priorities=0x0,0x0,0x7 status=0x0" in report, "BBS priorities")
    check("flashimage size=16 first=50524F4245000000 returns=0x1" in report, "flash service not called")
    check(report_lines(report, "probe")[-1] == "probe flash status=0x1", "flash service status not passed back")


if __name__ == "__main__":
    sys.exit(main(test))
