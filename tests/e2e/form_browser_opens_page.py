#!/usr/bin/env python3
"""The shim finds a form set in OVMF's HII database by its GUID and opens it in OVMF's own form browser; keys
reach the browser, screenshots and the console text show the page, and leaving the page returns to the shim.
The page is OVMF's "OVMF Settings" (PlatformDxe), so this holds whatever state the drivers are in."""
import sys

from board import Board, check, main, report_lines

OVMF_SETTINGS = "7235C51C-0C80-4CAB-87AC-3B084A6304B1"

KEYS = """
wait-report "sendform opened"
wait-screen "Preferred Resolution"
wait-quiet 1.5
screenshot page
key ret
wait-quiet 1.5
screenshot popup
key esc
key esc
wait-report "end reset"
"""


def test(build):
    board = Board(build, "FormBrowserOpensPage")
    report = board.boot(f"listforms\nsendform {OVMF_SETTINGS}\nsendform 5A554C00-0000-4000-8000-00000000DEAD\n"
                        "shutdown\n", KEYS)
    check(f"formset guid={OVMF_SETTINGS}" in report, "listforms did not list OVMF's settings page")
    sent = report_lines(report, "sendform")
    check(sent[0] == "sendform opened", f"first sendform: {sent}")
    check(sent[1] == f"sendform {OVMF_SETTINGS} action=0 status=0x0", f"after the page: {sent[1]}")
    check(sent[2].endswith("step=find status=0x800000000000000E"), f"unknown form set: {sent[2]}")
    page = board.screen("page")
    check("OVMF Settings" in page and "F10=Save" in page, "the page is not on the console:\n" + page)
    popup = board.screen("popup")
    check("640x480" in popup and "640x480" not in page, "Enter did not open the resolution list:\n" + popup)


if __name__ == "__main__":
    sys.exit(main(test))
