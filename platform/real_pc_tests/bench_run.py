"""pcbench, run in batch as a user would, for the cases that compare both PCs."""
import json
import os
import subprocess
import tempfile

from qemu_pc import setting


class BenchRun:
    def __init__(self, programs, options=(), files=None):
        """Runs pcbench --batch --out out OPTIONS PROGRAMS in a fresh folder
        that holds `files` (name to text); file names in options are relative."""
        with tempfile.TemporaryDirectory() as folder:
            for name, text in (files or {}).items():
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
            done = subprocess.run([setting("PCBENCH"), "--batch", "--out", "out", *options, *programs],
                                  cwd=folder, capture_output=True, text=True, timeout=60)
            if done.returncode != 0:
                raise AssertionError(f"pcbench failed ({done.returncode}): {done.stderr}")
            with open(os.path.join(folder, "out", "program-1.json")) as f:
                self.program = json.load(f)
            with open(os.path.join(folder, "out", "ports.log")) as f:
                self.port_log = f.read().splitlines()

    def screen(self):
        return [line.rstrip() for line in self.program["screen"]]

    def writes(self, port):
        """The values written to a port, in order, from the port log."""
        values = []
        for line in self.port_log:
            fields = line.split()
            if len(fields) == 5 and fields[2] == "out" and int(fields[3], 16) == port:
                values.append(int(fields[4], 16))
        return values
