"""comwatch on COM2, the test answering its probes and then falling silent."""
import unittest

from key_script import type_on
from qemu_pc import GuestPc
from test_comchat import DIALOGUE, EXIT_PROMPT, wait_uart_set_up

LINK_LOST = "Обрыв!!!"


def nuls_sent(pc):
    return pc.peer_bytes().count(0)


class ComwatchTest(unittest.TestCase):
    def test_answered_probes_show_nothing_then_silence_shows_link_lost_once(self):
        with GuestPc(["comwatch"]) as pc:
            pc.answer_nul = True
            type_on(pc, DIALOGUE)
            pc.wait_screen("COM2 speed 9600")
            wait_uart_set_up(pc)
            # Well over the twenty probes that bring a message when unanswered.
            pc.wait_for(lambda: nuls_sent(pc) >= 40, "forty NULs on the line")
            self.assertFalse(any(LINK_LOST in line for line in pc.screen()), pc.screen())

            pc.answer_nul = False
            silent_from = nuls_sent(pc)
            pc.wait_screen(LINK_LOST)
            # Two more thresholds' worth of unanswered probes: no second message.
            pc.wait_for(lambda: nuls_sent(pc) >= silent_from + 60, "sixty more probes")
            self.assertEqual(sum(line.count(LINK_LOST) for line in pc.screen()), 1, pc.screen())
            self.assertEqual(set(pc.peer_bytes()), {0})  # only probes and answers went out

            pc.type("\x1b")
            pc.wait_screen(EXIT_PROMPT)
            pc.type("q")
            end = pc.wait_end()
        self.assertEqual(end.status, 0)
        self.assertTrue(end.terminal_restored)


if __name__ == "__main__":
    unittest.main()
