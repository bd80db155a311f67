"""A PC in QEMU (TCG) on which the suite's own executables run on QEMU's
16550, parallel port and PS/2 models.

Principles of operation:
  - The guest's init (guest_init.sh) runs the programs named at boot on
    COM1, the kernel's console. COM1 is a socket that this side reads into
    an xterm-like pyte screen of 80 by 25 (xterm_screen.py) and types into;
    COM2 (0x2F8) is a second socket, the peer; the parallel port is present
    with nothing attached.
  - The init's reports (how a program ended, what its process looked like)
    arrive on QEMU's debug console, a third socket; its marks on an unused
    port show in the trace where each program starts and ends.
  - On request the PC also has a USB-serial adapter (an FTDI chip on an xHCI
    controller, the guest's /dev/ttyUSB0) and a PCI serial card (a 16550 on
    its own I/O base, the guest's /dev/ttyS2), each line a socket of its
    own; QEMU's monitor (QMP, a socket) unplugs and plugs the adapter.
  - QEMU writes the models' trace events to trace.log in the run's folder,
    with wall-clock timestamps.
  - Every wait has a deadline and fails with the screen and the reports.

  GuestPc(programs, user=, mode=, args=, drivers=, kernel_keyboard=,
          usb_serial=, pci_serial=, records=)
                                   a PC that runs the programs at boot; a
                                   context manager that stops it at the end;
                                   drivers: the printer port's modules
                                   (PRINTER_MODULES) loaded first, for
                                   /dev/parport0; kernel_keyboard: the kernel's
                                   i8042 driver left on, for the console's
                                   keyboard calls; usb_serial: the adapter and
                                   its modules (USB_SERIAL_MODULES), the
                                   programs started once /dev/ttyUSB0 is
                                   there; pci_serial: the PCI card;
                                   records: the folder of its records
  screen()                         the console as the terminal shows it
  screen_left()                    after the end: the rows the program left on
                                   the terminal, as a user sees them above the
                                   next prompt (no trailing blank rows)
  console_text()                   everything the console received, as text
  wait_screen(text) / wait_for(f)  waits for text on the screen or a condition
  type(keys)                       keys typed on the console (str or bytes)
  peer_send(data, line=), peer_bytes(line=)
                                   the other end of a line: COM2 ("peer"), the
                                   adapter ("usb") or the PCI card ("pci")
  answer_nul                       while true, every NUL from a line is answered
  forward                          when set, a function that takes every
                                   chunk from COM2 (two PCs joined)
  unplug(), plug()                 the adapter taken away and plugged back
  wait_report(prefix)              waits for a report line of the init
  wait_end()                       waits for the end of the next program
  stop(), trace()                  ends the PC; its trace events
  run_events(n)                    the trace events of the n-th program run (from
                                   0), so far; none before it starts
"""
import json
import os
import selectors
import shutil
import socket
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass

import qemu_trace
from debian_kernel import Kernel
from xterm_screen import XtermScreen

# loglevel=1 keeps the kernel's own messages (a slow host brings timer
# warnings) off the console the tests read.
KERNEL_ARGS = "console=ttyS0,115200 panic=-1 quiet loglevel=1"
# The kernel's i8042 driver would take the keyboard's answers from programs
# that write the controller themselves.
WITHOUT_KERNEL_KEYBOARD = "initcall_blacklist=i8042_init"
# Kernel modules in load order, each after what it depends on: the printer
# port through ppdev, and the USB-serial adapter's host controller and driver.
PRINTER_MODULES = ["parport", "parport_pc", "ppdev"]
USB_SERIAL_MODULES = ["usb-common", "usbcore", "xhci-hcd", "xhci-pci", "usbserial", "ftdi_sio"]
GUEST_MODULES = PRINTER_MODULES + USB_SERIAL_MODULES
USB_SERIAL_DEVICE = "/dev/ttyUSB0"
# The PCI card's slot, which fixes the I/O base the firmware gives it.
PCI_SERIAL_SLOT = 5
PCI_SERIAL_BASE = 0xC010  # as the guest reports it (test_guest_pc)
PCI_SERIAL_DEVICE = "/dev/ttyS2"  # the 8250 driver's first free line
PEER_LINES = ("peer", "usb", "pci")
# The adapter as QEMU's device_add names it, and as -device does.
ADAPTER = {"driver": "usb-serial", "id": "adapter", "chardev": "usb", "bus": "xhci.0"}
ADAPTER_OPTION = ",".join([ADAPTER["driver"]] + [f"{k}={v}" for k, v in ADAPTER.items() if k != "driver"])
TERM = "xterm"
COLUMNS, ROWS = 80, 25
DEADLINE = 60.0  # seconds; generous, since parallel boots share the host


def setting(name):
    """A path the build hands over in the environment (see CMakeLists.txt)."""
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set: run this test through ctest")
    return value


@dataclass
class End:
    status: int
    terminal_restored: bool


class GuestPc:
    def __init__(self, programs, user="root", mode="run", args="", drivers=False,
                 kernel_keyboard=False, usb_serial=False, pci_serial=False, records="records"):
        self.records = os.path.join(os.getcwd(), records)  # kept for a look after the run
        shutil.rmtree(self.records, ignore_errors=True)
        os.makedirs(self.records)
        self._sockets_dir = tempfile.mkdtemp(prefix="qemu-pc-")
        self._lock = threading.Condition()
        self._screen = XtermScreen(COLUMNS, ROWS)
        self._console_log = open(os.path.join(self.records, "console.raw"), "wb")
        self._console_bytes = bytearray()
        self._peer_received = {line: [] for line in PEER_LINES}  # (host time, byte)
        self._reports = []
        self._report_tail = b""
        self._ends_taken = 0
        self._running = True
        self.answer_nul = False
        self.forward = None
        self._monitor_events = []
        kernel_args = KERNEL_ARGS if kernel_keyboard else f"{KERNEL_ARGS} {WITHOUT_KERNEL_KEYBOARD}"
        modules = (PRINTER_MODULES if drivers else []) + (USB_SERIAL_MODULES if usb_serial else [])
        if modules:
            kernel_args += f" pcsuite_modules={','.join(modules)}"
        if usb_serial:
            kernel_args += f" pcsuite_wait={USB_SERIAL_DEVICE}"
        self._start(programs, user, mode, args, kernel_args, usb_serial, pci_serial)

    # --- start and stop -------------------------------------------------

    def _listen(self, name):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        path = os.path.join(self._sockets_dir, name)
        listener.bind(path)
        listener.listen(1)
        return listener, path

    def _start(self, programs, user, mode, args, kernel_args, usb_serial, pci_serial):
        names = ["console", "peer", "status"] + (["usb", "monitor"] if usb_serial else [])
        listeners = {name: self._listen(name) for name in names + (["pci"] if pci_serial else [])}
        events = os.path.join(self.records, "trace-events")
        with open(events, "w") as f:
            f.write("\n".join(qemu_trace.EVENTS) + "\n")
        self._trace_path = os.path.join(self.records, "trace.log")
        open(self._trace_path, "w").close()
        self._trace = qemu_trace.TraceFile(self._trace_path)
        append = (f"{kernel_args} TERM={TERM} pcsuite_programs={','.join(programs)} "
                  f'pcsuite_user={user} pcsuite_mode={mode} pcsuite_args="{args}"')
        command = [
            setting("QEMU_PC_QEMU"), "-M", "pc", "-accel", "tcg", "-m", "512",
            "-nodefaults", "-no-user-config", "-display", "none", "-vga", "none", "-no-reboot",
            "-kernel", Kernel(setting("QEMU_PC_KERNEL_TREE")).image,
            "-initrd", setting("QEMU_PC_INITRAMFS"),
            "-append", append,
            "-chardev", f"socket,id=com1,path={listeners['console'][1]}", "-serial", "chardev:com1",
            "-chardev", f"socket,id=com2,path={listeners['peer'][1]}", "-serial", "chardev:com2",
            "-chardev", "null,id=lpt1", "-parallel", "chardev:lpt1",
            "-chardev", f"socket,id=status,path={listeners['status'][1]}",
            "-device", "isa-debugcon,iobase=0xe9,chardev=status",
            "-trace", f"events={events},file={self._trace_path}", "-msg", "timestamp=on",
        ]
        if usb_serial:
            command += ["-device", "qemu-xhci,id=xhci",
                        "-chardev", f"socket,id=usb,path={listeners['usb'][1]}",
                        "-device", ADAPTER_OPTION,
                        "-chardev", f"socket,id=monitor,path={listeners['monitor'][1]}",
                        "-mon", "chardev=monitor,mode=control"]
        if pci_serial:
            command += ["-chardev", f"socket,id=pci,path={listeners['pci'][1]}",
                        "-device", f"pci-serial,chardev=pci,addr={PCI_SERIAL_SLOT}"]
        self._qemu_errors = open(os.path.join(self.records, "qemu.stderr"), "wb")
        self._qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                      stdout=self._qemu_errors, stderr=self._qemu_errors)
        self._connections = {}
        deadline = time.monotonic() + DEADLINE
        for name, (listener, _) in listeners.items():
            listener.settimeout(0.2)
            while name not in self._connections:
                try:
                    self._connections[name], _ = listener.accept()
                except socket.timeout:
                    if self._qemu.poll() is not None or time.monotonic() > deadline:
                        self.stop()
                        raise AssertionError(f"QEMU did not connect its {name} socket: "
                                             + self._file_text("qemu.stderr")) from None
            listener.close()
        if "monitor" in self._connections:
            monitor = self._connections.pop("monitor")
            monitor.settimeout(DEADLINE)
            self._monitor = monitor.makefile("rw", encoding="utf-8")
            self._command("qmp_capabilities")
        self._reader = threading.Thread(target=self._read_all, daemon=True)
        self._reader.start()

    def stop(self):
        """Ends QEMU (a process of this test) and waits until its trace is complete."""
        with self._lock:
            self._running = False
        if self._qemu.poll() is None:
            self._qemu.terminate()
        try:
            self._qemu.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self._qemu.kill()
            self._qemu.wait()
        for connection in getattr(self, "_connections", {}).values():
            connection.close()
        if hasattr(self, "_monitor"):
            self._monitor.close()
        shutil.rmtree(self._sockets_dir, ignore_errors=True)
        self._console_log.close()
        self._qemu_errors.close()
        with open(os.path.join(self.records, "screen.txt"), "w") as f:
            f.write("\n".join(self.screen()) + "\n")

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()

    # --- what arrives -----------------------------------------------------

    def _read_all(self):
        selector = selectors.DefaultSelector()
        for name, connection in self._connections.items():
            selector.register(connection, selectors.EVENT_READ, name)
        while self._running:
            for key, _ in selector.select(timeout=0.2):
                if key.data == "status":
                    # The guest reports only after the console's output has
                    # left the UART: take that output first.
                    self._receive("console", socket.MSG_DONTWAIT)
                if not self._receive(key.data):
                    selector.unregister(key.fileobj)

    def _receive(self, name, flags=0):
        """Takes what a socket holds; false once it has closed."""
        try:
            data = self._connections[name].recv(65536, flags)
        except BlockingIOError:
            return True
        except OSError:
            return False
        if data:
            self._arrived(name, data, time.monotonic())
        return bool(data)

    def _arrived(self, name, data, when):
        with self._lock:
            if name == "console":
                self._console_log.write(data)
                self._console_bytes += data
                self._screen.feed(data)
            elif name in PEER_LINES:
                self._peer_received[name].extend((when, byte) for byte in data)
                if self.answer_nul and 0 in data:
                    self._connections[name].sendall(bytes(data.count(0)))
                if self.forward and name == "peer":
                    self.forward(data)
            else:
                lines = (self._report_tail + data).split(b"\n")
                self._report_tail = lines.pop()
                self._reports.extend(line.decode("utf-8", "replace") for line in lines)
            self._lock.notify_all()

    def _file_text(self, name):
        with open(os.path.join(self.records, name), "rb") as f:
            return f.read().decode("utf-8", "replace").strip()

    def _describe(self):
        return ("screen:\n" + "\n".join(self.screen()) + "\nreports: " + repr(self._reports))

    def wait_for(self, condition, what, timeout=DEADLINE):
        """Waits until condition() holds (checked under the lock); returns its value."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                value = condition()
                if value:
                    return value
                if self._qemu.poll() is not None:
                    raise AssertionError(f"QEMU ended before {what}: " + self._file_text("qemu.stderr"))
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no {what} within {timeout:.0f} s\n" + self._describe())
                self._lock.wait(min(left, 0.2))

    # --- the console ------------------------------------------------------

    def screen(self):
        with self._lock:
            return self._screen.display()

    def screen_left(self):
        with self._lock:
            return self._screen.rows_since_left()

    def console_text(self):
        with self._lock:
            return self._console_bytes.decode("utf-8", "replace")

    def wait_screen(self, text, timeout=DEADLINE):
        return self.wait_for(lambda: any(text in line for line in self.screen()),
                             f"'{text}' on the screen", timeout)

    def type(self, keys):
        self._connections["console"].sendall(keys.encode() if isinstance(keys, str) else keys)

    # --- the lines' other ends ---------------------------------------------

    def peer_send(self, data, line="peer"):
        self._connections[line].sendall(data)

    def peer_received(self, line="peer"):
        """(host time, byte) of everything the line's device sent so far."""
        with self._lock:
            return list(self._peer_received[line])

    def peer_bytes(self, line="peer"):
        return bytes(byte for _, byte in self.peer_received(line))

    # --- the monitor ------------------------------------------------------

    def _command(self, name, **arguments):
        """Runs a QMP command; its answer, the events before it kept."""
        self._monitor.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self._monitor.flush()
        while True:
            message = json.loads(self._monitor.readline())
            if "error" in message:
                raise AssertionError(f"QEMU's monitor refused {name}: {message['error']}")
            if "return" in message:
                return message["return"]
            if "event" in message:
                self._monitor_events.append(message)

    def unplug(self):
        """Takes the USB-serial adapter away, as a user pulls it out."""
        self._command("device_del", id=ADAPTER["id"])
        while not any(e.get("event") == "DEVICE_DELETED" and e.get("data", {}).get("device") == ADAPTER["id"]
                      for e in self._monitor_events):
            self._monitor_events.append(json.loads(self._monitor.readline()))
        self._monitor_events.clear()

    def plug(self):
        """Plugs the adapter back, on the same line."""
        self._command("device_add", **ADAPTER)

    # --- the init's reports -----------------------------------------------

    def reports(self):
        with self._lock:
            return list(self._reports)

    def wait_report(self, prefix, timeout=DEADLINE):
        return self.wait_for(lambda: next((r for r in self._reports if r.startswith(prefix)), None),
                             f"report '{prefix}'", timeout)

    def wait_end(self, timeout=DEADLINE):
        """How the next program ended: its status and whether the console's
        terminal settings were the same after it as before."""
        def next_end():
            ends = [r for r in self._reports if r.startswith("end ")]
            return ends[self._ends_taken] if len(ends) > self._ends_taken else None
        _, status, terminal = self.wait_for(next_end, "end of the program", timeout).split()
        self._ends_taken += 1
        return End(int(status), terminal == "restored")

    # --- the models' view -------------------------------------------------

    def trace(self):
        """The trace events so far (QEMU writes each line as it happens)."""
        with self._lock:
            return self._trace.events()

    def run_events(self, number=0):
        runs = qemu_trace.runs(self.trace())
        return runs[number] if len(runs) > number else []
