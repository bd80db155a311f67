"""One key script for both PCs. Each step waits for a text on the screen,
then types its keys: on the QEMU PC the wait is real; on the bench the steps
go into a --keys script, one step per second of virtual time, which leaves
each program time to reach the screen the step waits for."""
from dataclasses import dataclass

# Named keys of pcbench's script language, as a terminal sends them.
TERMINAL_BYTES = {"Enter": b"\r", "Esc": b"\x1b"}


@dataclass
class Step:
    wait: str   # text on the screen before the keys are typed
    keys: list  # "text" in quotes (typed as is) or a key name


def bench_keys(steps):
    lines = []
    for second, step in enumerate(steps, start=1):
        lines.append(f"@{second} " + " ".join(step.keys))
    return "\n".join(lines) + "\n"


def terminal_bytes(keys):
    return b"".join(key[1:-1].encode() if key.startswith('"') else TERMINAL_BYTES[key]
                    for key in keys)


def type_on(pc, steps):
    for step in steps:
        pc.wait_screen(step.wait)
        pc.type(terminal_bytes(step.keys))
