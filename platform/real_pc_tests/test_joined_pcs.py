"""Two QEMU PCs whose COM2s are joined through the test, comwatch on each:
the test carries every byte from one to the other, or drops them all
while the link is cut."""
import unittest

from key_script import type_on
from qemu_pc import GuestPc
from test_comchat import DIALOGUE, wait_uart_set_up
from test_comwatch import LINK_LOST, nuls_sent

OUTAGES = 2
PROBES = 20  # unanswered probes in a row that bring the message


class Link:
    """Carries each PC's COM2 bytes to the other while it is not cut."""

    def __init__(self, a, b):
        self.cut = False
        a.forward = lambda data: self.cut or b.peer_send(data)
        b.forward = lambda data: self.cut or a.peer_send(data)


def messages(pc):
    return sum(line.count(LINK_LOST) for line in pc.screen())


class JoinedPcsTest(unittest.TestCase):
    def test_comwatch_on_each_shows_one_message_per_outage(self):
        with GuestPc(["comwatch"], records="records-a") as a, GuestPc(["comwatch"], records="records-b") as b:
            pcs = (a, b)
            link = Link(a, b)
            for pc in pcs:
                type_on(pc, DIALOGUE)
            for pc in pcs:
                wait_uart_set_up(pc)
            for outage in range(1, OUTAGES + 1):
                # Joined: the probes are answered, past the threshold.
                for pc in pcs:
                    joined_from = nuls_sent(pc)
                    pc.wait_for(lambda: nuls_sent(pc) >= joined_from + PROBES + 5, "probes while joined")
                self.assertEqual([messages(pc) for pc in pcs], [outage - 1] * 2,
                                 [pc.screen() for pc in pcs])
                link.cut = True
                for pc in pcs:
                    pc.wait_for(lambda: messages(pc) == outage, f"message {outage}")
                    cut_from = nuls_sent(pc)  # then past the threshold again: no second message
                    pc.wait_for(lambda: nuls_sent(pc) >= cut_from + PROBES + 5, "probes while cut")
                self.assertEqual([messages(pc) for pc in pcs], [outage] * 2, [pc.screen() for pc in pcs])
                link.cut = False
        for pc in pcs:
            self.assertEqual(set(pc.peer_bytes()), {0})  # probes and answers alone


if __name__ == "__main__":
    unittest.main()
