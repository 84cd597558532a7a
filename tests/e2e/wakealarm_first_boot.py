#!/usr/bin/env python3
"""WakeAlarmSetup loaded by real firmware on a first boot stores its defaults: afterwards the VARS file holds
"WakeAlarmSetup" {74A53716-BF54-4F03-BF02-6BA5F36ED341} = 00 00 00 00 01 with attributes 7."""
import sys

from board import Board, check, main

WAKE_GUID = "74A53716-BF54-4F03-BF02-6BA5F36ED341"


def test(build):
    varstore_dump = sys.argv[2]
    board = Board(build, "WakeAlarmFirstBoot")
    check(("WakeAlarmSetup", WAKE_GUID) not in board.variables_or_empty(varstore_dump), "not a first boot")
    report = board.boot("load WakeAlarmSetup.efi\nshutdown\n")
    check("load WakeAlarmSetup.efi status=0x0" in report, "the driver did not start with status 0")
    stored = board.variables(varstore_dump).get(("WakeAlarmSetup", WAKE_GUID))
    check(stored == (7, bytes([0, 0, 0, 0, 1])), f"WakeAlarmSetup variable after the first boot: {stored}")


if __name__ == "__main__":
    sys.exit(main(test))
