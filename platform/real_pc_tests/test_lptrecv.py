"""lptrecv on QEMU's parallel port, which has nothing on its status lines:
on the raw ports, and through the kernel's ppdev driver."""
import time
import unittest

import qemu_trace
from qemu_pc import GuestPc
from xterm_screen import split_end_line

CTRL_RIGHT_BRACKET = b"\x1d"


def data_register_writes(events):
    return qemu_trace.parallel_writes(events, qemu_trace.DATA)


def wait_polling(pc, test):
    """Waits for the program's write to the data register, then a second in
    which the clock line stays high: the program polls on, showing nothing."""
    pc.wait_for(lambda: data_register_writes(pc.run_events()), "write to the data register")
    time.sleep(1.0)
    test.assertFalse([r for r in pc.reports() if r.startswith("end ")])
    test.assertEqual(pc.screen(), [""] * 25)


class LptrecvTest(unittest.TestCase):
    def test_writes_ff_once_shows_nothing_and_ctrl_bracket_restores_the_terminal(self):
        with GuestPc(["lptrecv"]) as pc:
            wait_polling(pc, self)
            pc.type(CTRL_RIGHT_BRACKET)
            end = pc.wait_end()
            # The last screen stays (blank), and the end line says who ended it.
            self.assertEqual(split_end_line(pc.screen()), ([], "stopped, the user left with Ctrl-]"))
        run = pc.run_events()
        self.assertEqual(data_register_writes(run), [0xFF])
        self.assertEqual([e for e in run if e.name == "parallel_ioport_write" and e.addr != qemu_trace.DATA], [])
        self.assertEqual(end.status, 130)  # the status Ctrl-] leaves with
        self.assertTrue(end.terminal_restored)

    def test_through_ppdev_writes_ff_once_and_a_typed_key_ends_it(self):
        with GuestPc(["pcrun"], args="--lpt1 /dev/parport0 lptrecv", drivers=True) as pc:
            wait_polling(pc, self)
            pc.type("k")  # read as the controller's input-buffer bit
            end = pc.wait_end()
        run = pc.run_events()
        self.assertEqual(data_register_writes(run), [0xFF])
        self.assertTrue(qemu_trace.parallel_writes(run, qemu_trace.CONTROL))  # the driver's, on claim
        self.assertEqual(end.status, 0)
        self.assertTrue(end.terminal_restored)


if __name__ == "__main__":
    unittest.main()
