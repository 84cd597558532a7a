#!/usr/bin/env python3
"""All five driver images load and start with status 0 on OVMF, and the shim runs its boot moments."""
import sys

from board import Board, check, main, report_lines

DRIVERS = ["ZulBoot.efi", "RescueSetup.efi", "ZulFlash.efi", "PeripheralSetup.efi", "WakeAlarmSetup.efi"]


def test(build):
    board = Board(build, "AllDriversStart")
    scenario = "checkpointdb\n" + "".join(f"load {name}\n" for name in DRIVERS) + "moments\nshutdown\n"
    report = board.boot(scenario)
    loads = report_lines(report, "load")
    check(loads == [f"load {name} status=0x0" for name in DRIVERS], f"load lines: {loads}")
    for moment in ("varwrite", "pagetrigger", "checkpoint", "updatetrigger"):
        lines = report_lines(report, moment)
        check(len(lines) == 1 and lines[0].endswith("status=0x0"), f"{moment}: {lines}")
    check("end reset=shutdown" in report, "the shim did not shut the board down")


if __name__ == "__main__":
    sys.exit(main(test))
