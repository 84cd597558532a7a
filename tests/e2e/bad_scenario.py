#!/usr/bin/env python3
"""A damaged scenario file never stops the shim: overlong lines, control bytes, unterminated quotes, unknown
commands and bad arguments are reported line by line, the good lines around them still run, and the board still
shuts down."""
import random
import sys

from board import Board, check, main, report_lines

GUID = "5A554C00-E2E0-4000-8000-000000000002"


def test(build):
    board = Board(build, "BadScenario")
    noise = bytes(random.Random(7).randrange(256) for _ in range(600)).replace(b"\n", b"")
    scenario = "\n".join([
        "echo first",
        "x" * 600,
        "echo \"unterminated",
        "nosuchcommand a b",
        "load",                                  # missing argument
        "load a b",                              # too many
        "setvar Name not-a-guid 7 00",
        f"setvar Name {GUID} 7 0G",
        f"setvar Name {GUID} 0x1FFFFFFFF 00",   # attributes beyond 32 bits
        "bootmode 99999999999",
        "stall 99999999",
        "sendform 5A554C00-0000-4000-8000-00000000DEAD 0x10000",
        "load \\no\\such\\file.efi",
        "w w w w w w w w w w w",
    ]).encode() + b"\n" + noise + b"\necho last\nshutdown\n"
    report = board.boot(scenario.decode("latin-1"))
    errors = report_lines(report, "error")
    check(any('problem="line too long"' in e for e in errors), f"overlong line not reported: {errors}")
    check(any('problem="unterminated quote"' in e for e in errors), f"quote not reported: {errors}")
    check(any('problem="too many words"' in e for e in errors), f"word limit not reported: {errors}")
    check("nosuchcommand a b problem=\"unknown command\" status=0x8000000000000003" in report, "unknown command")
    usage = [line for line in report.splitlines() if line.startswith("load") and "problem=\"usage" in line]
    check(len(usage) == 2, f"load without/with too many arguments: {usage}")
    invalid = [line for line in report.splitlines() if line.endswith("status=0x8000000000000002")]
    check(len(invalid) >= 6, f"bad arguments must be EFI_INVALID_PARAMETER: {invalid}")
    check("load \\no\\such\\file.efi step=read status=0x800000000000000E" in report, "missing file")
    echoes = report_lines(report, "echo")
    check(echoes[0] == "echo first status=0x0" and echoes[-1] == "echo last status=0x0", f"echo lines: {echoes}")
    check("end reset=shutdown" in report, "the shim did not reach the end of the scenario")


if __name__ == "__main__":
    sys.exit(main(test))
