"""kbdset on QEMU's PS/2 keyboard behind its i8042."""
import unittest

from qemu_pc import GuestPc


def keyboard_events(pc):
    return [e for e in pc.run_events() if e.name in ("ps2_write_keyboard", "ps2_set_ledstate")]


class KbdsetTest(unittest.TestCase):
    def test_commands_a_second_apart_then_scroll_lock_then_a_key_ends_it(self):
        with GuestPc(["kbdset"]) as pc:
            pc.wait_for(lambda: any(e.name == "ps2_set_ledstate" for e in keyboard_events(pc)),
                        "indicator change on the keyboard")
            pc.type("k")
            end = pc.wait_end()
            self.assertEqual(pc.screen(), [""] * 25)
        events = keyboard_events(pc)
        received = [e for e in events if e.name == "ps2_write_keyboard"]
        self.assertEqual([e.value for e in received], [0xF3, 0x64, 0xED, 0x01])
        gaps = [b.time - a.time for a, b in zip(received, received[1:])]
        print("gaps between the keyboard's bytes (s):", ", ".join(f"{g:.4f}" for g in gaps))
        for gap in gaps:
            self.assertGreaterEqual(gap, 1.0)
            self.assertLess(gap, 1.5)
        lights = [e for e in events if e.name == "ps2_set_ledstate"]
        self.assertEqual([e.ledstate for e in lights], [1])  # Scroll Lock alone
        self.assertGreater(lights[0].time, received[-1].time)
        self.assertEqual(end.status, 0)
        self.assertTrue(end.terminal_restored)


if __name__ == "__main__":
    unittest.main()
