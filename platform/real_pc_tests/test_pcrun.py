"""pcrun on the QEMU PC: the BIOS COM table it is given replaces the real one."""
import re
import unittest

from key_script import Step, type_on
from qemu_pc import GuestPc
from test_comchat import EXIT_PROMPT, SETUP_9600, com2_writes, wait_uart_set_up


class PcrunTest(unittest.TestCase):
    def test_given_bios_table_replaces_the_real_one(self):
        with GuestPc(["pcrun"], args="--bios-com 0,2f8,0,0 comchat") as pc:
            pc.wait_screen("Выберите используемый порт:")
            self.assertTrue(re.fullmatch(r"COM1 at 2f8", pc.screen()[0]), pc.screen())
            type_on(pc, [Step("Выберите используемый порт:", ['"1"', "Enter"]),
                         Step("Выберите скорость порта:", ['"5"', "Enter"])])
            pc.wait_screen("COM1 speed 9600")
            wait_uart_set_up(pc)
            pc.type("x")
            pc.wait_for(lambda: pc.peer_bytes() == b"x", "the typed byte on COM2's line")
            pc.type("\x1b")
            pc.wait_screen(EXIT_PROMPT)
            pc.type("q")
            end = pc.wait_end()
        writes = [(port, value) for _, port, value in com2_writes(pc)]
        self.assertEqual(writes, SETUP_9600 + [(0x2F8, ord("x"))])
        self.assertEqual(end.status, 0)


if __name__ == "__main__":
    unittest.main()
