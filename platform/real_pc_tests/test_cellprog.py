"""cellprog on QEMU's parallel port, compared with the bench for the same keys:
on the raw ports and through the kernel's ppdev driver."""
import unittest

import qemu_trace
from bench_run import BenchRun
from key_script import Step, bench_keys, type_on
from qemu_pc import GuestPc
from xterm_screen import split_end_line, without_trailing_blank_rows

MENU_HINT = "Для выхода нажмите  Esc"
# Start-up, a READ of cell 5, its closing message, then Esc at the menu.
READ_AND_LEAVE = [Step(MENU_HINT, ['"1"']),
                  Step("Чтение ячейки", ['"5"', "Enter"]),
                  Step("Данные по указанному адресу->", ['"x"']),
                  Step(MENU_HINT, ["Esc"])]


class CellprogTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bench = BenchRun(["cellprog"], ["--keys", "keys.txt"], {"keys.txt": bench_keys(READ_AND_LEAVE)})

    def assert_read_as_on_the_bench(self, pc):
        """Types the READ on the PC; its data-register writes, as the
        parallel-port model saw them, and its final menu are the bench's."""
        type_on(pc, READ_AND_LEAVE)
        end = pc.wait_end()
        left, how = split_end_line(pc.screen_left())
        self.assertEqual(left, without_trailing_blank_rows(self.bench.screen()))
        self.assertEqual(how, "return")
        writes = qemu_trace.parallel_writes(pc.run_events(), qemu_trace.DATA)
        self.assertEqual(writes, self.bench.writes(0x378))
        self.assertGreater(len(writes), 64)  # start-up and a whole READ, not an empty match
        self.assertEqual(end.status, 0)
        self.assertTrue(end.terminal_restored)

    def test_read_gives_the_benchs_data_register_writes_and_final_menu(self):
        with GuestPc(["cellprog"]) as pc:
            self.assert_read_as_on_the_bench(pc)

    def test_read_through_ppdev_gives_the_same_data_register_writes(self):
        with GuestPc(["pcrun"], args="--lpt1 /dev/parport0 cellprog", drivers=True) as pc:
            self.assert_read_as_on_the_bench(pc)
        # The driver's own writes, on claiming and releasing the port: the
        # data register's writes above came through it.
        self.assertTrue(qemu_trace.parallel_writes(pc.run_events(), qemu_trace.CONTROL))


if __name__ == "__main__":
    unittest.main()
