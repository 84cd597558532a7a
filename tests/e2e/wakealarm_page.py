#!/usr/bin/env python3
"""The "RTC Wake Up" page in OVMF's form browser: at first only "RTC Wake From S5" is shown (no time or day
question); choosing "By Every Day" and saving with F10 shows the time question, and after the next boot the
variable holds WakeMode 1. The screenshots stay in build/e2e-artifacts/WakeAlarmPage/."""
import sys

from board import Board, check, main

WAKE_GUID = "74A53716-BF54-4F03-BF02-6BA5F36ED341"

KEYS = """
wait-report "sendform opened"
wait-screen "RTC Wake From S5"
wait-quiet 1.5
screenshot 1-disabled
key ret
wait-quiet 1.5
screenshot 2-options
key down
key ret
wait-screen "RTC Wake Time"
wait-quiet 1.5
screenshot 3-every-day
key f10
wait-screen "Save configuration changes?"
screenshot 4-confirm
key y
wait-quiet 1.5
screenshot 5-saved
key esc
wait-report "end reset"
"""


def test(build):
    varstore_dump = sys.argv[2]
    board = Board(build, "WakeAlarmPage")
    report = board.boot(f"load WakeAlarmSetup.efi\nsendform {WAKE_GUID}\nshutdown\n", KEYS)
    check(f"sendform {WAKE_GUID} action=" in report, "the page was not opened and left")
    first = board.screen("1-disabled")
    check("RTC Wake From S5" in first, "the page does not show its one-of:\n" + first)
    check("RTC Wake Time" not in first and "Day of Month" not in first,
          "time or day question shown while WakeMode is Disabled:\n" + first)
    every_day = board.screen("3-every-day")
    check("RTC Wake Time" in every_day and "Day of Month" not in every_day,
          "By Every Day must show the time question only:\n" + every_day)
    check("[00:00:00]" in every_day, "the time question must show hour, minute and second:\n" + every_day)

    board.boot(f"load WakeAlarmSetup.efi\ngetvar WakeAlarmSetup {WAKE_GUID}\nshutdown\n")
    stored = board.variables(varstore_dump).get(("WakeAlarmSetup", WAKE_GUID))
    check(stored is not None and stored[0] == 7 and stored[1][0] == 1,
          f"after the next boot WakeAlarmSetup is {stored}, wanted WakeMode 1 with attributes 7")


if __name__ == "__main__":
    sys.exit(main(test))
