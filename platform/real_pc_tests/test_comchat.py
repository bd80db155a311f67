"""comchat on COM2 (0x2F8), the test at the other end of the line."""
import re
import unittest

import qemu_trace
from bench_run import BenchRun
from key_script import Step, bench_keys, type_on
from qemu_pc import GuestPc
from xterm_screen import split_end_line, without_trailing_blank_rows

COM2_BASE = 0x2F8
COM2 = range(COM2_BASE, COM2_BASE + 8)


def uart_setup(base, divisor=12):
    """The UART set-up, register by register (divisor 12: 9600 bits per second)."""
    return [(base + 1, 0x00), (base + 3, 0x80), (base, divisor), (base + 1, 0x00),
            (base + 3, 0x03), (base + 4, 0x00), (base + 2, 0xC7)]


SETUP_9600 = uart_setup(COM2_BASE)
EXIT_PROMPT = "Для выхода нажмите любую клавишу..."
# Through a tty: the UART's receive reset, just after the speed, empties the
# tty's input; a far end that waits this long after the speed is seen sends
# past it.
PAST_THE_RECEIVE_RESET = 0.5

# The speed menu's choices, 1 to 9.
SPEEDS = [115200, 57600, 38400, 19200, 9600, 7200, 4800, 3600, 2400]


def dialogue(port, speed=9600):
    """The answers to the port and speed questions."""
    return [Step("Выберите используемый порт:", [f'"{port}"', "Enter"]),
            Step("Выберите скорость порта:", [f'"{SPEEDS.index(speed) + 1}"', "Enter"])]


DIALOGUE = dialogue(2)


def uart_writes(pc, base=COM2_BASE):
    """(time, port, value) of the run's writes to the UART at base."""
    return qemu_trace.port_writes(pc.run_events(), range(base, base + 8))


def wait_uart_set_up(pc, base=COM2_BASE):
    pc.wait_for(lambda: len(uart_writes(pc, base)) >= len(SETUP_9600), f"UART set-up at {base:x}")


def send_and_leave(pc, keys, line="peer"):
    """Types keys in the terminal, waits until they are on the line, then
    leaves with Esc and a key; returns how the program ended."""
    pc.type(keys)
    pc.wait_for(lambda: pc.peer_bytes(line) == keys, "the typed bytes on the line")
    pc.type(b"\x1b")
    pc.wait_screen(EXIT_PROMPT)
    pc.type(b"q")
    return pc.wait_end()


class ComchatTest(unittest.TestCase):
    def test_ports_speed_receive_and_paced_send(self):
        with GuestPc(["comchat"]) as pc:
            pc.wait_screen("Выберите используемый порт:")  # printed after the list
            self.assertTrue(any(re.fullmatch(r"COM1 at 3f8 +COM2 at 2f8", line) for line in pc.screen()),
                            pc.screen())
            type_on(pc, DIALOGUE)
            pc.wait_screen("COM2 speed 9600")
            wait_uart_set_up(pc)
            pc.peer_send(b"hello")
            pc.wait_screen("hello")
            self.assertEqual(pc.screen()[15], "hello")  # the receive area's second row
            pc.type("abc")
            pc.wait_for(lambda: pc.peer_bytes() == b"abc", "the typed bytes on the line")
            self.assertEqual(pc.screen()[2], "abc")
            pc.type("\x1b")
            pc.wait_screen(EXIT_PROMPT)
            pc.type("q")
            end = pc.wait_end()
            writes = uart_writes(pc)
        self.assertEqual([(port, value) for _, port, value in writes[:7]], SETUP_9600)
        sent = [(t, value) for t, port, value in writes[7:] if port == 0x2F8]
        self.assertEqual([value for _, value in sent], list(b"abc"))
        gaps = [b[0] - a[0] for a, b in zip(sent, sent[1:])]
        print("PutChar pacing on the QEMU PC (s):", ", ".join(f"{g:.4f}" for g in gaps))
        for gap in gaps:
            self.assertGreaterEqual(gap, 0.050)
            self.assertLess(gap, 0.300)  # paced, not held back
        parameters = [e.args for e in pc.run_events() if e.name == "serial_update_parameters"]
        self.assertIn(dict(baudrate=9600, parity="N", data=8, stop=1), parameters)
        self.assertEqual(end.status, 0)
        self.assertTrue(end.terminal_restored)

    def test_same_final_screen_as_on_the_bench(self):
        steps = DIALOGUE + [Step("hello", ['"ab"', "Enter", '"cd"']),
                            Step("cd", ["Esc"]),
                            Step(EXIT_PROMPT, ['"q"'])]
        bench = BenchRun(["comchat"], ["--keys", "keys.txt", "--peer", "1:2:peer.txt"],
                         {"keys.txt": bench_keys(steps), "peer.txt": '@2.5 "hello"\n'})
        with GuestPc(["comchat"]) as pc:
            type_on(pc, DIALOGUE)
            wait_uart_set_up(pc)
            pc.peer_send(b"hello")
            type_on(pc, steps[len(DIALOGUE):])
            pc.wait_end()
            left, how = split_end_line(pc.screen_left())
            self.assertEqual(left, without_trailing_blank_rows(bench.screen()))
            self.assertEqual(how, "exit")


if __name__ == "__main__":
    unittest.main()
