"""The test PC itself: what the programs will find there, and every channel
between it and the tests."""
import unittest

import qemu_trace
from qemu_pc import PCI_SERIAL_BASE, PCI_SERIAL_DEVICE, GuestPc


class GuestPcTest(unittest.TestCase):
    def test_bios_table_console_marks_and_trace(self):
        with GuestPc([], mode="probe", usb_serial=True, pci_serial=True) as pc:
            self.assertEqual(pc.wait_report("bios ").split()[1:], ["03f8", "02f8", "0000", "0000"])
            # The UARTs the kernel found: the two of the BIOS table, then the
            # PCI card at the base and line the cases use.
            pc.wait_report(f"serial {PCI_SERIAL_DEVICE[len('/dev/'):]} ")
            serial = [r.split()[1:] for r in pc.reports() if r.startswith("serial ")]
            self.assertEqual(serial, [["ttyS0", "0x3F8"], ["ttyS1", "0x2F8"],
                                      [PCI_SERIAL_DEVICE[len("/dev/"):], f"0x{PCI_SERIAL_BASE:X}"]])
            pc.wait_screen("Проба экрана")
            pc.type("typed here\r")
            self.assertEqual(pc.wait_report("typed "), "typed typed here")
            pc.wait_report("done")
            self.assertFalse([r for r in pc.reports() if r.startswith("no ")])  # /dev/ttyUSB0 came
        events = pc.trace()
        self.assertEqual(len(qemu_trace.runs(events)), 1)
        # The console at 115200 8N1, and the typed line through COM1's receiver.
        self.assertIn(dict(baudrate=115200, parity="N", data=8, stop=1),
                      [e.args for e in events if e.name == "serial_update_parameters"])
        received = bytes(e.value for e in qemu_trace.runs(events)[0]
                         if e.name == "serial_read" and e.addr == 0)
        self.assertIn(b"typed here", received)


if __name__ == "__main__":
    unittest.main()
