#!/usr/bin/env python3
"""A variable the shim sets in one boot is in the VARS file after shutdown, is read back by the guest in the
next boot, and is gone from the file after the guest deletes it."""
import sys

from board import Board, check, main, report_lines

GUID = "5A554C00-E2E0-4000-8000-000000000001"


def test(build):
    varstore_dump = sys.argv[2]
    board = Board(build, "VariablesPersist")
    board.boot(f"setvar E2eProbe {GUID} 7 A1B2C3\nsetvar E2eVolatile {GUID} 6 01\nshutdown\n")
    variables = board.variables(varstore_dump)
    check(variables.get(("E2eProbe", GUID)) == (7, bytes.fromhex("A1B2C3")),
          f"after boot 1: E2eProbe = {variables.get(('E2eProbe', GUID))}")
    check(("E2eVolatile", GUID) not in variables, "a volatile variable reached the VARS file")

    report = board.boot(f"getvar E2eProbe {GUID}\ndelvar E2eProbe {GUID}\ngetvar E2eProbe {GUID}\nshutdown\n")
    reads = report_lines(report, "getvar")
    check(len(reads) == 2 and "attributes=0x7 size=3 data=A1B2C3 status=0x0" in reads[0],
          f"boot 2 did not read the variable back: {reads}")
    check(reads[1].endswith("status=0x800000000000000E"), f"after delvar: {reads[1]}")
    check(("E2eProbe", GUID) not in board.variables(varstore_dump), "the deleted variable is still in the file")


if __name__ == "__main__":
    sys.exit(main(test))
