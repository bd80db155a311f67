"""The terminals through pcrun's --com1 on QEMU's USB-serial adapter (an FTDI
chip), the guest's /dev/ttyUSB0: the line settings the adapter decoded
from the driver's control requests, as QEMU's trace shows them."""
import unittest

from key_script import type_on
from qemu_pc import USB_SERIAL_DEVICE, GuestPc
from test_comchat import EXIT_PROMPT, SPEEDS, dialogue

ON_THE_ADAPTER = f"--com1 {USB_SERIAL_DEVICE} comchat"


def adapter_events(pc, run, name):
    return [e for e in pc.run_events(run) if e.name == name]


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


if __name__ == "__main__":
    unittest.main()
