"""comchat on QEMU's PCI serial card, a 16550 at an I/O base of the PCI
bus (the guest's /dev/ttyS2): on its raw ports, given to pcrun as a BIOS
COM table entry, and through the kernel's 8250 driver."""
import time
import unittest

import qemu_trace
from key_script import type_on
from qemu_pc import PCI_SERIAL_BASE, PCI_SERIAL_DEVICE, GuestPc
from test_comchat import (PAST_THE_RECEIVE_RESET, dialogue, send_and_leave, uart_setup, uart_writes,
                          wait_uart_set_up)

MCR = PCI_SERIAL_BASE + 4
DTR, RTS = 0x01, 0x02


def greeted_and_left(pc):
    """The card's far end says hello, the user types abc and leaves; how
    the program ended."""
    pc.peer_send(b"hello", line="pci")
    pc.wait_screen("hello")
    return send_and_leave(pc, b"abc", line="pci")


class PciSerialTest(unittest.TestCase):
    def test_raw_ports_at_the_cards_base_given_as_com3(self):
        args = f"--bios-com 3f8,2f8,{PCI_SERIAL_BASE:x},0 comchat"
        with GuestPc(["pcrun"], args=args, pci_serial=True) as pc:
            pc.wait_screen("Выберите используемый порт:")
            self.assertRegex(pc.screen()[0], rf"^COM1 at 3f8 +COM2 at 2f8 +COM3 at {PCI_SERIAL_BASE:x}$")
            type_on(pc, dialogue(3))
            wait_uart_set_up(pc, PCI_SERIAL_BASE)
            end = greeted_and_left(pc)
        writes = [(port, value) for _, port, value in uart_writes(pc, PCI_SERIAL_BASE)]
        self.assertEqual(writes, uart_setup(PCI_SERIAL_BASE) + [(PCI_SERIAL_BASE, c) for c in b"abc"])
        self.assertEqual(end.status, 0)

    def test_through_the_8250_driver(self):
        with GuestPc(["pcrun"], args=f"--com1 {PCI_SERIAL_DEVICE} comchat", pci_serial=True) as pc:
            type_on(pc, dialogue(1))
            pc.wait_screen("COM1 speed 9600")
            pc.wait_for(lambda: any(e.name == "serial_update_parameters" and e.baudrate == 9600
                                    for e in pc.run_events()), "the driver's 9600 on the card")
            time.sleep(PAST_THE_RECEIVE_RESET)
            end = greeted_and_left(pc)
        self.assertEqual(qemu_trace.uart_transmitted(pc.run_events(), PCI_SERIAL_BASE), b"abc")
        writes = uart_writes(pc, PCI_SERIAL_BASE)
        print("the 8250 driver's MCR writes (s after the first, value):",
              [(round(t - writes[0][0], 4), hex(v)) for t, port, v in writes if port == MCR])
        self.assertEqual(end.status, 0)


if __name__ == "__main__":
    unittest.main()
