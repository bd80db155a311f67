"""The terminals through pcrun's --com1 on QEMU's USB-serial adapter (an FTDI
chip), the guest's /dev/ttyUSB0: the line settings the adapter decoded
from the driver's control requests, as QEMU's trace shows them, and the
line across an unplug and a replug through QEMU's monitor."""
import time
import unittest

from key_script import type_on
from qemu_pc import USB_SERIAL_DEVICE, GuestPc
from test_comchat import EXIT_PROMPT, PAST_THE_RECEIVE_RESET, SPEEDS, dialogue
from test_comwatch import LINK_LOST

ON_THE_ADAPTER = f"--com1 {USB_SERIAL_DEVICE} comchat"
# Not the kernel's default of 9600: after a replug, only the machine sets it.
REPLUG_SPEED = 19200


def adapter_events(pc, run, name):
    return [e for e in pc.run_events(run) if e.name == name]


def at_replug_speed(events):
    return [e for e in events if e.name == "usb_serial_set_baud" and abs(e.baudrate - REPLUG_SPEED) < 100]


class UsbSerialTest(unittest.TestCase):
    def test_each_speed_reaches_the_adapter_at_8n1(self):
        with GuestPc(["pcrun"] * len(SPEEDS), args=ON_THE_ADAPTER, usb_serial=True) as pc:
            for run, speed in enumerate(SPEEDS):
                type_on(pc, dialogue(1, speed))
                pc.wait_screen(f"COM1 speed {speed}")
                pc.wait_for(lambda: adapter_events(pc, run, "usb_serial_set_data"), "line settings")
                pc.type("\x1b")
                pc.wait_screen(EXIT_PROMPT)
                pc.type("q")
                self.assertEqual(pc.wait_end().status, 0)
        for run, speed in enumerate(SPEEDS):
            # The FTDI divisor is 3 MHz over the speed, in eighths: within 0.5 %.
            rates = [e.baudrate for e in adapter_events(pc, run, "usb_serial_set_baud")]
            self.assertTrue(rates, speed)
            self.assertAlmostEqual(rates[-1], speed, delta=speed * 0.005)
            formats = [e.args for e in adapter_events(pc, run, "usb_serial_set_data")]
            self.assertEqual(formats[-1], dict(parity="N", data=8, stop=1), speed)

    def assert_both_ways(self, pc, received, typed):
        """The adapter's far end sends received, shown on the screen; the
        typed keys arrive there."""
        pc.peer_send(received, line="usb")
        pc.wait_screen(received.decode())
        before = without_nuls(pc.peer_bytes("usb"))
        pc.type(typed)
        pc.wait_for(lambda: without_nuls(pc.peer_bytes("usb")) == before + typed, f"{typed} on the line")

    def replugged(self, pc, while_away):
        """Unplugs the adapter, types a key meanwhile (dropped), plugs it
        back and waits until the machine has set the program's speed again."""
        pc.unplug()
        pc.type("-")
        while_away(pc)
        plugged_at = len(pc.trace())
        pc.plug()
        pc.wait_for(lambda: at_replug_speed(pc.trace()[plugged_at:]),
                    f"the adapter reopened at {REPLUG_SPEED}")
        time.sleep(PAST_THE_RECEIVE_RESET)  # the reopened tty's input may be emptied too

    def run_across_a_replug(self, program, while_away=lambda pc: None, before_leaving=lambda pc: None):
        # As a user of the group dialout, as on a Debian PC: the adapter that
        # comes back is a new device file, opened again with the user's rights.
        with GuestPc(["pcrun"], user="dialout", args=f"--com1 {USB_SERIAL_DEVICE} {program}",
                     usb_serial=True) as pc:
            pc.answer_nul = True
            type_on(pc, dialogue(1, REPLUG_SPEED))
            pc.wait_screen(f"COM1 speed {REPLUG_SPEED}")
            pc.wait_for(lambda: at_replug_speed(pc.run_events()), "the program's speed")
            time.sleep(PAST_THE_RECEIVE_RESET)
            self.assert_both_ways(pc, b"before", b"ab")
            self.replugged(pc, while_away)
            self.assert_both_ways(pc, b"after", b"cd")
            before_leaving(pc)
            pc.type("\x1b")
            pc.wait_screen(EXIT_PROMPT)
            pc.type("q")
            end = pc.wait_end()
        self.assertEqual(without_nuls(pc.peer_bytes("usb")), b"abcd")  # nothing typed while away
        self.assertEqual(end.status, 0)

    def test_comchat_across_an_unplug_and_a_replug(self):
        self.run_across_a_replug("comchat")

    def test_comwatch_across_an_unplug_and_a_replug_shows_one_message(self):
        def messages(pc):
            return sum(line.count(LINK_LOST) for line in pc.screen())

        def probes_answered_again(pc):
            # Past the threshold again, answered: still the one message.
            probes = pc.peer_bytes("usb").count(0)
            pc.wait_for(lambda: pc.peer_bytes("usb").count(0) >= probes + 25, "probes after the replug")
            self.assertEqual(messages(pc), 1, pc.screen())

        def message_shown(pc):
            pc.wait_for(lambda: messages(pc), LINK_LOST)

        self.run_across_a_replug("comwatch", while_away=message_shown, before_leaving=probes_answered_again)


def without_nuls(data):
    return data.replace(b"\0", b"")


if __name__ == "__main__":
    unittest.main()
