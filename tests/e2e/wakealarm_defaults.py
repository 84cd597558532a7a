#!/usr/bin/env python3
"""F9 on the "RTC Wake Up" page in OVMF's browser: stored settings "By Day of Month", 10:11:12, day 31 are shown;
F9 and Y load the defaults (the page's Callback declines the default request, so the browser takes the form's own
defaults), F10 and Y save, and the variable then holds 00 00 00 00 01 with attributes 7."""
import sys

from board import Board, check, main

WAKE_GUID = "74A53716-BF54-4F03-BF02-6BA5F36ED341"

KEYS = """
wait-report "sendform opened"
wait-screen "RTC Wake From S5"
wait-quiet 1.5
screenshot 1-stored
key f9
wait-screen "Load default configuration?"
screenshot 2-load-defaults
key y
wait-quiet 1.5
screenshot 3-defaults
key f10
wait-screen "Save configuration changes?"
key y
wait-quiet 1.5
screenshot 4-saved
key esc
wait-report "end reset"
"""


def test(build):
    varstore_dump = sys.argv[2]
    board = Board(build, "WakeAlarmDefaults")
    report = board.boot(f"setvar WakeAlarmSetup {WAKE_GUID} 7 020A0B0C1F\nload WakeAlarmSetup.efi\n"
                        f"sendform {WAKE_GUID}\ngetvar WakeAlarmSetup {WAKE_GUID}\nshutdown\n", KEYS)
    check("load WakeAlarmSetup.efi status=0x0" in report, "stored settings in range must be accepted")
    stored = board.screen("1-stored")
    check("<By Day of Month>" in stored and "[10:11:12]" in stored and "[31]" in stored,
          "the stored settings are not on the page:\n" + stored)
    defaults = board.screen("3-defaults")
    check("<Disabled>" in defaults and "RTC Wake Time" not in defaults and "Day of Month" not in defaults,
          "F9 did not load the defaults:\n" + defaults)
    check(f"getvar WakeAlarmSetup {WAKE_GUID} attributes=0x7 size=5 data=0000000001 status=0x0" in report,
          "the guest does not read the saved defaults back")
    saved = board.variables(varstore_dump).get(("WakeAlarmSetup", WAKE_GUID))
    check(saved == (7, bytes([0, 0, 0, 0, 1])), f"VARS file after saving the defaults: {saved}")


if __name__ == "__main__":
    sys.exit(main(test))
