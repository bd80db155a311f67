"""The programs' rights on the QEMU PC: refused without them, dropped after the grant."""
import unittest

import qemu_trace
from key_script import type_on
from qemu_pc import GuestPc
from test_comchat import COM2, DIALOGUE, SETUP_9600, send_and_leave, wait_uart_set_up

PROGRAMS = ["cellprog", "comchat", "comwatch", "lptrecv", "kbdset"]
# The ports a program drives, but COM1's, which carries the console; and the
# models' own write events.
PROGRAM_PORTS = set(range(0x2F8, 0x300)) | set(range(0x378, 0x37B)) | {0x21, 0x60, 0x64}
MODEL_WRITES = ("parallel_ioport_write", "ps2_write_keyboard")


class PrivilegesTest(unittest.TestCase):
    def test_unprivileged_user_gets_one_line_status_1_and_no_port_written(self):
        with GuestPc(PROGRAMS, user="nobody") as pc:
            ends = [pc.wait_end() for _ in PROGRAMS]
            console = pc.console_text()
        self.assertEqual([e.status for e in ends], [1] * len(PROGRAMS))
        self.assertTrue(all(e.terminal_restored for e in ends))
        # One line each and nothing else: no terminal control, no screen drawn.
        self.assertNotIn("\x1b", console)
        lines = console.split("\r\n")
        self.assertEqual(lines.pop(), "")
        self.assertEqual(len(lines), len(PROGRAMS), lines)
        for program, line in zip(PROGRAMS, lines):
            self.assertRegex(line, rf"^{program}: .*(root|CAP_SYS_RAWIO).*pcbench {program}")
        runs = qemu_trace.runs(pc.trace())
        self.assertEqual(len(runs), len(PROGRAMS))
        for program, run in zip(PROGRAMS, runs):
            touched = [e for e in run if e.name in MODEL_WRITES]
            touched += qemu_trace.port_writes(run, PROGRAM_PORTS)
            self.assertEqual(touched, [], program)

    def test_root_runs_without_capabilities_and_keeps_its_ports(self):
        with GuestPc(["comchat"], mode="examine") as pc:
            pc.wait_report("proc NoNewPrivs:")
            status = {r.split()[1].rstrip(":"): r.split()[2:] for r in pc.reports() if r.startswith("proc ")}
            # Everything comchat does on COM2 comes after the examination.
            type_on(pc, DIALOGUE)
            wait_uart_set_up(pc)
            end = send_and_leave(pc, b"x")
        print("the program's /proc status:", status)
        # No sudo here: nobody (65534 in the guest), in no group, so that it can
        # change no file of root's.
        self.assertEqual(status["Uid"], ["65534"] * 4)
        self.assertEqual(status["Gid"], ["65534"] * 4)
        self.assertEqual(status["Groups"], [])
        self.assertEqual(status["NoNewPrivs"], ["1"])
        for capabilities in ("CapPrm", "CapEff", "CapBnd", "CapAmb"):
            self.assertEqual(int(status[capabilities][0], 16), 0, capabilities)
        run = pc.run_events()
        examined = next(i for i, e in enumerate(run) if qemu_trace.is_mark(e, qemu_trace.MARK_EXAMINED))
        writes = [(port, value) for _, port, value in qemu_trace.port_writes(run[examined:], COM2)]
        self.assertEqual(writes, SETUP_9600 + [(0x2F8, ord("x"))])
        self.assertEqual(end.status, 0)

if __name__ == "__main__":
    unittest.main()
