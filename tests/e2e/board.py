"""What the end-to-end tests share: running the virtual board and reading what it left behind.

Each test gets its own work folder under the build folder (the board's VARS file, disks, report and screenshots
live there), and its screenshots are copied to build/e2e-artifacts/<test>/ so they outlive the next run.
"""
import os
import re
import shutil
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN_BOARD = os.path.join(SOURCE, "platform", "vboard", "run-board")
BOOT_TIMEOUT = 120  # seconds for one boot under software emulation, with a wide margin


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Board:
    def __init__(self, build, name):
        self.build = os.path.abspath(build)
        self.name = name
        self.work = os.path.join(self.build, "e2e", name)
        self.artifacts = os.path.join(self.build, "e2e-artifacts", name)
        shutil.rmtree(self.work, ignore_errors=True)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.work)
        self.boots = 0

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def boot(self, scenario_text, keys_text=None, disks=(), esp_files=(), timeout=BOOT_TIMEOUT):
        """One boot of the same machine: the VARS file and the disks carry over from the previous boot."""
        self.boots += 1
        scenario = self.path(f"scenario-{self.boots}.txt")
        with open(scenario, "w", encoding="latin-1") as f:  # bytes 0-255 as they are
            f.write(scenario_text)
        command = [RUN_BOARD, "--build", self.build, "--work", self.work, "--headless",
                   "--scenario", scenario, "--timeout", str(timeout)]
        if keys_text is not None:
            keys = self.path(f"keys-{self.boots}.txt")
            with open(keys, "w") as f:
                f.write(keys_text)
            command += ["--keys", keys]
        for disk in disks:
            command += ["--disk", disk]
        for esp_file in esp_files:
            command += ["--esp-file", esp_file]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(result.stdout, end="")
        self._keep_artifacts()
        report = self.report()
        print(f"--- report of boot {self.boots} ---\n{report}", end="")
        check(result.returncode == 0, f"boot {self.boots}: run-board ended with status {result.returncode}")
        return report

    def report(self):
        try:
            with open(self.path("report.txt"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def screen(self, shot):
        with open(self.path("shots", shot + ".txt")) as f:
            return f.read()

    def _keep_artifacts(self):
        os.makedirs(self.artifacts, exist_ok=True)
        shots = self.path("shots")
        for name in sorted(os.listdir(shots)) if os.path.isdir(shots) else []:
            shutil.copy(os.path.join(shots, name), os.path.join(self.artifacts, f"boot{self.boots}-{name}"))
        for name in ("report.txt", "serial.log", "session.log"):
            if os.path.exists(self.path(name)):
                shutil.copy(self.path(name), os.path.join(self.artifacts, f"boot{self.boots}-{name}"))

    def variables_or_empty(self, varstore_dump):
        """The variables before the first boot: none, since the work folder starts without a VARS file."""
        return self.variables(varstore_dump) if os.path.exists(self.path("vars.fd")) else {}

    def variables(self, varstore_dump):
        """Every live variable in the VARS file: {(name, GUID): (attributes, bytes)}."""
        output = subprocess.run([varstore_dump, self.path("vars.fd")], check=True, stdout=subprocess.PIPE,
                                text=True).stdout
        variables = {}
        for line in output.splitlines():
            match = re.match(r"^(\S+) \{([0-9A-F-]{36})\} attr=0x([0-9A-F]+) size=\d+ data=([0-9A-F]*)$", line)
            if match:
                name, guid, attributes, data = match.groups()
                variables[(name, guid)] = (int(attributes, 16), bytes.fromhex(data))
        return variables


def report_lines(report, command):
    """The report lines of one command, e.g. report_lines(r, "load")."""
    return [line for line in report.splitlines() if line.split(" ", 1)[0] == command]


def main(test):
    """Runs test(build_folder) and turns a Failure into exit status 1 with its message."""
    build = sys.argv[1]
    try:
        test(build)
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    print("PASSED")
    return 0
