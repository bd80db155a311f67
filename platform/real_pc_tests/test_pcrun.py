"""pcrun on the QEMU PC: the BIOS COM table it is given replaces the real one."""
import re
import unittest

from key_script import type_on
from qemu_pc import GuestPc
from test_comchat import SETUP_9600, dialogue, uart_writes, send_and_leave, wait_uart_set_up


class PcrunTest(unittest.TestCase):
    def test_given_bios_table_replaces_the_real_one(self):
        with GuestPc(["pcrun"], args="--bios-com 0,2f8,0,0 comchat") as pc:
            pc.wait_screen("Выберите используемый порт:")
            self.assertTrue(re.fullmatch(r"COM1 at 2f8", pc.screen()[0]), pc.screen())
            type_on(pc, dialogue(1))
            pc.wait_screen("COM1 speed 9600")
            wait_uart_set_up(pc)
            end = send_and_leave(pc, b"x")
        writes = [(port, value) for _, port, value in uart_writes(pc)]
        self.assertEqual(writes, SETUP_9600 + [(0x2F8, ord("x"))])
        self.assertEqual(end.status, 0)


if __name__ == "__main__":
    unittest.main()
