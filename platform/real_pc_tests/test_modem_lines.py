"""DTR and RTS through the kernel's drivers stay as the program set them
(off), as QEMU's models saw them: the USB-serial adapter's modem-control
requests, the PCI card's modem control register. The kernel raises both
as a tty opens; the machine lowers them at once, before the program runs,
and the divisor latch's 5-bit transient never reaches the device."""
import unittest

import qemu_trace
from key_script import type_on
from qemu_pc import PCI_SERIAL_BASE, PCI_SERIAL_DEVICE, USB_SERIAL_DEVICE, GuestPc
from test_comchat import EXIT_PROMPT, dialogue

PORT_PROMPT = "Выберите используемый порт:"
# FTDI vendor requests: SET_MODEM_CTRL's value has DTR and RTS in bits 0
# and 1 and their write enables in bits 8 and 9; SET_DATA's low byte is
# the data bits (0 is the driver's CS5).
FTDI_SET_MODEM_CTRL, FTDI_SET_DATA = 0x4001, 0x4004
LCR, MCR = PCI_SERIAL_BASE + 3, PCI_SERIAL_BASE + 4


def adapter_lines(events):
    """(time, DTR or RTS on) after each of the adapter's modem-control requests,
    and the data bits of each SET_DATA."""
    lines, on, data_bits = [], {0: False, 1: False}, []
    for e in events:
        if e.name != "usb_serial_handle_control":
            continue
        if e.request == FTDI_SET_MODEM_CTRL:
            for bit in on:
                if e.value & (0x100 << bit):
                    on[bit] = bool(e.value & (1 << bit))
            lines.append((e.time, any(on.values())))
        elif e.request == FTDI_SET_DATA:
            data_bits.append(e.value & 0xFF)
    return lines, data_bits


def card_lines(events):
    """The same for the PCI card's 16550: its MCR writes, its LCR word lengths."""
    writes = qemu_trace.port_writes(events, (LCR, MCR))
    lines = [(t, bool(value & 0x03)) for t, port, value in writes if port == MCR]
    data_bits = [5 + (value & 0x03) for _, port, value in writes if port == LCR]
    return lines, data_bits


def changes(lines):
    return [on for i, (_, on) in enumerate(lines) if i == 0 or on != lines[i - 1][1]]


class ModemLinesTest(unittest.TestCase):
    def assert_lines_stay_off(self, device, lines_of, **machine):
        with GuestPc(["pcrun"], args=f"--com1 {device} comchat", **machine) as pc:
            pc.wait_screen(PORT_PROMPT)
            at_prompt, _ = lines_of(pc.run_events())
            type_on(pc, dialogue(1))
            pc.wait_screen("COM1 speed 9600")
            pc.type("x\x1b")
            pc.wait_screen(EXIT_PROMPT)
            pc.type("q")
            self.assertEqual(pc.wait_end().status, 0)
        lines, data_bits = lines_of(pc.run_events())
        raised = [t for t, on in lines if on]
        if raised:
            dropped = next(t for t, on in lines if t > raised[0] and not on)
            print(f"{device}: DTR and RTS raised by the open for {(dropped - raised[0]) * 1000:.2f} ms")
        # At most the open's raise, lowered before the program has even asked
        # for the port, and never raised again, not even as it closes.
        for seen in (at_prompt, lines):
            self.assertLessEqual(changes(seen).count(True), 1, seen)
            self.assertFalse(seen[-1][1], seen)
        self.assertNotIn(5, data_bits)
        self.assertNotIn(0, data_bits)

    def test_usb_serial_adapter(self):
        self.assert_lines_stay_off(USB_SERIAL_DEVICE, adapter_lines, usb_serial=True)

    def test_pci_card_through_the_8250_driver(self):
        self.assert_lines_stay_off(PCI_SERIAL_DEVICE, card_lines, pci_serial=True)


if __name__ == "__main__":
    unittest.main()
