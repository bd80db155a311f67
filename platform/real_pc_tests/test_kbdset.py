"""kbdset on QEMU's PS/2 keyboard behind its i8042: on the raw ports, and
through the console's keyboard calls to the kernel's own keyboard driver."""
import unittest

from qemu_pc import GuestPc
from xterm_screen import split_end_line


def keyboard_events(pc):
    return [e for e in pc.run_events() if e.name in ("ps2_write_keyboard", "ps2_set_ledstate")]


def run_until_a_key(pc):
    """Waits for the lights to change, types a key; how kbdset ended and the
    keyboard model's events of the run."""
    pc.wait_for(lambda: any(e.name == "ps2_set_ledstate" for e in keyboard_events(pc)),
                "indicator change on the keyboard")
    pc.type("k")
    return pc.wait_end(), keyboard_events(pc)


class KbdsetTest(unittest.TestCase):
    def assert_only_the_end_line(self, screen):
        """kbdset draws nothing: the restored terminal shows its end line alone."""
        self.assertEqual(split_end_line(screen), ([], "return"))

    def assert_commands_then_scroll_lock(self, events, end):
        """The keyboard received F3 64 ED 01, then lit Scroll Lock; a key
        ended kbdset. Returns the received bytes' events."""
        received = [e for e in events if e.name == "ps2_write_keyboard"]
        self.assertEqual([e.value for e in received], [0xF3, 0x64, 0xED, 0x01])
        lights = [e for e in events if e.name == "ps2_set_ledstate"]
        self.assertEqual([e.ledstate for e in lights], [1])  # Scroll Lock alone
        self.assertGreater(lights[0].time, received[-1].time)
        self.assertEqual(end.status, 0)
        self.assertTrue(end.terminal_restored)
        return received

    def test_commands_a_second_apart_then_scroll_lock_then_a_key_ends_it(self):
        with GuestPc(["kbdset"]) as pc:
            end, events = run_until_a_key(pc)
            self.assert_only_the_end_line(pc.screen())
        received = self.assert_commands_then_scroll_lock(events, end)
        gaps = [b.time - a.time for a, b in zip(received, received[1:])]
        print("gaps between the keyboard's bytes (s):", ", ".join(f"{g:.4f}" for g in gaps))
        for gap in gaps:
            self.assertGreaterEqual(gap, 1.0)
            self.assertLess(gap, 1.5)

    def test_console_keyboard_calls_reach_the_keyboard_through_the_kernels_driver(self):
        with GuestPc(["pcrun"], args="--keyboard /dev/tty1 kbdset", kernel_keyboard=True) as pc:
            end, events = run_until_a_key(pc)
            self.assert_only_the_end_line(pc.screen())
        received = self.assert_commands_then_scroll_lock(events, end)
        # The kernel sends a command with its argument: F3 64 once kbdset has
        # written 0x64, ED 01 once it has written 0x01, two seconds later
        # (on the raw ports each byte goes out as written, a second apart).
        within = [received[1].time - received[0].time, received[3].time - received[2].time]
        gap = received[2].time - received[0].time
        print(f"F3 to 64, ED to 01: {within[0]:.4f} s, {within[1]:.4f} s; F3 64 to ED 01: {gap:.4f} s")
        for pair in within:
            self.assertLess(pair, 0.5)
        self.assertGreaterEqual(gap, 1.9)
        self.assertLess(gap, 2.5)


if __name__ == "__main__":
    unittest.main()
