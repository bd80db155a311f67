"""QEMU's trace of the test PC, as the devices' models recorded it.

Each line of the log backend with timestamps reads
    PID@SECONDS.MICROSECONDS:EVENT ARGUMENTS
and the arguments follow each event's format in QEMU's trace-events. The
serial and parallel models give only the register offset; the memory core's
memory_region_ops_write gives the absolute port of every write, which tells
COM1 from COM2 and shows the guest's marks on a port no device answers."""
import re
from dataclasses import dataclass, field

# The events the devices' models emit, and one that shows every port write.
# The USB-serial adapter's give each control request (request and value as
# the FTDI chip takes them) and the line settings it decoded from them.
EVENTS = [
    "serial_update_parameters",
    "serial_read",
    "serial_write",
    "parallel_ioport_write",
    "ps2_write_keyboard",
    "ps2_set_ledstate",
    "memory_region_ops_write",
    "usb_serial_reset",
    "usb_serial_handle_control",
    "usb_serial_set_baud",
    "usb_serial_set_data",
]

MARK_PORT = 0x2E0  # the guest's init writes its marks here (see guest_init.sh)
MARK_START, MARK_EXAMINED, MARK_END, MARK_SAMPLE = 1, 2, 3, 4

_LINE = re.compile(r"^\d+@(\d+\.\d+):(\w+) (.*)$")
_ARGUMENTS = {
    "serial_update_parameters": re.compile(
        r"baudrate=(?P<baudrate>\d+) parity='(?P<parity>.)' data=(?P<data>\d+) stop=(?P<stop>\d+)"),
    "serial_read": re.compile(r"addr (?P<addr>0x[0-9a-f]+) val (?P<value>0x[0-9a-f]+)"),
    "serial_write": re.compile(r"addr (?P<addr>0x[0-9a-f]+) val (?P<value>0x[0-9a-f]+)"),
    "parallel_ioport_write": re.compile(r"addr (?P<addr>0x[0-9a-f]+) val (?P<value>0x[0-9a-f]+)"),
    "ps2_write_keyboard": re.compile(r"val (?P<value>-?\d+)"),
    "ps2_set_ledstate": re.compile(r"ledstate (?P<ledstate>\d+)"),
    "memory_region_ops_write": re.compile(
        r"addr (?P<addr>0x[0-9a-f]+) value (?P<value>0x[0-9a-f]+) size (?P<size>\d+) name '(?P<region>[^']*)'"),
    "usb_serial_reset": re.compile(r""),
    "usb_serial_handle_control": re.compile(
        r"got control (?P<request>0x[0-9a-f]+), value (?P<value>0x[0-9a-f]+)"),
    "usb_serial_set_baud": re.compile(r"baud rate (?P<baudrate>\d+)"),
    "usb_serial_set_data": re.compile(
        r"parity (?P<parity>.), data bits (?P<data>\d+), stop bits (?P<stop>\d+)"),
}


@dataclass
class Event:
    time: float  # seconds, host wall clock
    name: str
    args: dict = field(default_factory=dict)

    def __getattr__(self, key):
        try:
            return self.args[key]
        except KeyError:
            raise AttributeError(key) from None


def _number(text):
    if text.startswith("0x"):
        return int(text, 16)
    return int(text) if re.fullmatch(r"-?\d+", text) else text


def parse(text):
    events = []
    for line in text.splitlines():
        match = _LINE.match(line)
        if not match or match.group(2) not in _ARGUMENTS:
            continue
        arguments = _ARGUMENTS[match.group(2)].search(match.group(3))
        values = {k: _number(v) for k, v in arguments.groupdict().items()} if arguments else {}
        events.append(Event(float(match.group(1)), match.group(2), values))
    return events


class TraceFile:
    """A trace file that QEMU is still writing, read as it grows."""

    def __init__(self, path):
        self.path = path
        self._offset = 0
        self._events = []

    def events(self):
        with open(self.path, "rb") as f:
            f.seek(self._offset)
            data = f.read()
        complete = data[:data.rfind(b"\n") + 1]
        self._offset += len(complete)
        self._events += parse(complete.decode("utf-8", "replace"))
        return list(self._events)


def is_mark(event, value=None):
    return (event.name == "memory_region_ops_write" and event.addr == MARK_PORT
            and (value is None or event.value == value))


def runs(events):
    """The events of each program run: from its start mark to its end mark,
    or to the end of the trace for a run that did not end."""
    result, current = [], None
    for event in events:
        if is_mark(event, MARK_START):
            current = []
            result.append(current)
        elif is_mark(event, MARK_END):
            current = None
        elif current is not None:
            current.append(event)
    return result


DATA, CONTROL = 0, 2  # the parallel port's registers, as its model numbers them


def parallel_writes(events, register):
    """The values written to a register of the parallel port, in order."""
    return [e.value for e in events if e.name == "parallel_ioport_write" and e.addr == register]


def port_writes(events, ports):
    """(time, port, value) of every one-byte write to one of the ports."""
    return [(e.time, e.addr, e.value) for e in events
            if e.name == "memory_region_ops_write" and e.addr in ports]


def uart_transmitted(events, base):
    """The bytes written to the transmit register of the 16550 at base: its
    writes at base+0 while the line control's divisor latch bit is off."""
    sent, latch_open = [], False
    for _, port, value in port_writes(events, (base, base + 3)):
        if port == base + 3:
            latch_open = bool(value & 0x80)
        elif not latch_open:
            sent.append(value)
    return bytes(sent)
