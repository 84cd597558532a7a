#!/usr/bin/env python3
"""The main command's headless tour (run-board --tour): every driver loaded by the default scenario, the shim's
menu, then each page in OVMF's form browser (the RTC Wake Up page also with "By Day of Month" chosen and left
unsaved), with a screenshot of each (kept in build/e2e-artifacts/MainCommandTour/
as the pictures a newcomer sees first)."""
import os
import shutil
import subprocess
import sys

from board import RUN_BOARD, Board, check, main, report_lines


def test(build):
    board = Board(build, "MainCommandTour")
    result = subprocess.run([RUN_BOARD, "--build", board.build, "--tour", "--work", board.work],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(result.stdout, end="")
    shots = board.path("shots")
    os.makedirs(board.artifacts, exist_ok=True)
    for name in sorted(os.listdir(shots)):
        shutil.copy(os.path.join(shots, name), board.artifacts)
    report = board.report()
    print(report, end="")
    check(result.returncode == 0, f"the tour ended with status {result.returncode}")
    loads = report_lines(report, "load")
    check(len(loads) == 5 and all(line.endswith("status=0x0") for line in loads), f"driver loads: {loads}")
    menu = board.screen("0-menu")
    for item in ("Boot Priority page", "Recovery Configuration page", "Onboard Device Configuration page",
                 "RTC Wake Up page", "S. Shut down"):
        check(item in menu, f"menu item {item!r} missing:\n{menu}")
    check("RTC Wake From S5" in board.screen("4-rtc-wake-up"), "the RTC Wake Up page was not shown")
    day_of_month = board.screen("4b-rtc-wake-up-day-of-month")
    check("RTC Wake Time" in day_of_month and "RTC Wake Day of Month" in day_of_month,
          "By Day of Month must show the time and the day:\n" + day_of_month)
    wake = board.variables(sys.argv[2]).get(("WakeAlarmSetup", "74A53716-BF54-4F03-BF02-6BA5F36ED341"))
    check(wake == (7, bytes([0, 0, 0, 0, 1])), f"the tour leaves without saving, yet WakeAlarmSetup is {wake}")
    check("OVMF Settings" in board.screen("5-ovmf-settings"), "OVMF's own page was not shown")
    for name in ("0-menu", "1-boot-priority", "2-recovery-configuration", "3-onboard-devices", "4-rtc-wake-up",
                 "4b-rtc-wake-up-day-of-month", "5-ovmf-settings"):
        check(os.path.getsize(os.path.join(shots, name + ".png")) > 1000, f"{name}.png is missing or empty")


if __name__ == "__main__":
    sys.exit(main(test))
