#!/usr/bin/env python3
"""Stored settings outside the form's ranges (WakeMode 3, or day 0) make WakeAlarmSetup's entry fail with
EFI_NOT_FOUND on real firmware: the page is gone from OVMF's HII database and the variable is left as it was."""
import sys

from board import Board, check, main, report_lines

WAKE_GUID = "74A53716-BF54-4F03-BF02-6BA5F36ED341"


def test(build):
    varstore_dump = sys.argv[2]
    board = Board(build, "WakeAlarmInvalidSettings")
    for stored in ("0300000001", "0000000000"):
        report = board.boot(f"setvar WakeAlarmSetup {WAKE_GUID} 7 {stored}\nload WakeAlarmSetup.efi\nlistforms\n"
                            "shutdown\n")
        check(report_lines(report, "load") == ["load WakeAlarmSetup.efi step=StartImage status=0x800000000000000E"],
              f"{stored}: the entry point must fail with EFI_NOT_FOUND")
        check(f"formset guid={WAKE_GUID}" not in report, f"{stored}: the page stayed in the HII database")
        kept = board.variables(varstore_dump).get(("WakeAlarmSetup", WAKE_GUID))
        check(kept == (7, bytes.fromhex(stored)), f"{stored}: the variable changed to {kept}")


if __name__ == "__main__":
    sys.exit(main(test))
