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
  - QEMU writes the models' trace events to trace.log in the run's folder,
    with wall-clock timestamps.
  - Every wait has a deadline and fails with the screen and the reports.

  GuestPc(programs, user=, mode=, args=, drivers=, kernel_keyboard=)
                                   a PC that runs the programs at boot; a
                                   context manager that stops it at the end;
                                   drivers: the printer port's modules
                                   (DRIVER_MODULES) loaded first, for
                                   /dev/parport0; kernel_keyboard: the kernel's
                                   i8042 driver left on, for the console's
                                   keyboard calls
  screen()                         the console as the terminal shows it
  screen_left()                    after the end: the rows the program left on
                                   the terminal, as a user sees them above the
                                   next prompt (no trailing blank rows)
  console_text()                   everything the console received, as text
  wait_screen(text) / wait_for(f)  waits for text on the screen or a condition
  type(keys)                       keys typed on the console (str or bytes)
  peer_send(data), peer_bytes()    the other end of COM2
  answer_nul                       while true, every NUL from COM2 is answered
  wait_report(prefix)              waits for a report line of the init
  wait_end()                       waits for the end of the next program
  stop(), trace()                  ends the PC; its trace events
  run_events(n)                    the trace events of the n-th program run (from
                                   0), so far; none before it starts
"""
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
from xterm_screen import XtermScreen

# loglevel=1 keeps the kernel's own messages (a slow host brings timer
# warnings) off the console the tests read.
KERNEL_ARGS = "console=ttyS0,115200 panic=-1 quiet loglevel=1"
# The kernel's i8042 driver would take the keyboard's answers from programs
# that write the controller themselves.
WITHOUT_KERNEL_KEYBOARD = "initcall_blacklist=i8042_init"
# The printer port through ppdev, in load order: each after what it depends on.
DRIVER_MODULES = ["parport", "parport_pc", "ppdev"]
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
                 kernel_keyboard=False):
        self.records = os.path.join(os.getcwd(), "records")  # kept for a look after the run
        shutil.rmtree(self.records, ignore_errors=True)
        os.makedirs(self.records)
        self._sockets_dir = tempfile.mkdtemp(prefix="qemu-pc-")
        self._lock = threading.Condition()
        self._screen = XtermScreen(COLUMNS, ROWS)
        self._console_log = open(os.path.join(self.records, "console.raw"), "wb")
        self._console_bytes = bytearray()
        self._peer_received = []  # (host time, byte)
        self._reports = []
        self._report_tail = b""
        self._ends_taken = 0
        self._running = True
        self.answer_nul = False
        kernel_args = KERNEL_ARGS if kernel_keyboard else f"{KERNEL_ARGS} {WITHOUT_KERNEL_KEYBOARD}"
        if drivers:
            kernel_args += f" pcsuite_modules={','.join(DRIVER_MODULES)}"
        self._start(programs, user, mode, args, kernel_args)

    # --- start and stop -------------------------------------------------

    def _listen(self, name):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        path = os.path.join(self._sockets_dir, name)
        listener.bind(path)
        listener.listen(1)
        return listener, path

    def _start(self, programs, user, mode, args, kernel_args):
        listeners = {name: self._listen(name) for name in ("console", "peer", "status")}
        events = os.path.join(self.records, "trace-events")
        with open(events, "w") as f:
            f.write("\n".join(qemu_trace.EVENTS) + "\n")
        self._trace_path = os.path.join(self.records, "trace.log")
        open(self._trace_path, "w").close()
        self._trace = qemu_trace.TraceFile(self._trace_path)
        append = (f"{kernel_args} TERM={TERM} pcsuite_programs={','.join(programs)} "
                  f'pcsuite_user={user} pcsuite_mode={mode} pcsuite_args="{args}"')
        command = [
            setting("QEMU_PC_QEMU"), "-M", "pc", "-accel", "tcg", "-m", "256",
            "-nodefaults", "-no-user-config", "-display", "none", "-vga", "none", "-no-reboot",
            "-kernel", setting("QEMU_PC_KERNEL"), "-initrd", setting("QEMU_PC_INITRAMFS"),
            "-append", append,
            "-chardev", f"socket,id=com1,path={listeners['console'][1]}", "-serial", "chardev:com1",
            "-chardev", f"socket,id=com2,path={listeners['peer'][1]}", "-serial", "chardev:com2",
            "-chardev", "null,id=lpt1", "-parallel", "chardev:lpt1",
            "-chardev", f"socket,id=status,path={listeners['status'][1]}",
            "-device", "isa-debugcon,iobase=0xe9,chardev=status",
            "-trace", f"events={events},file={self._trace_path}", "-msg", "timestamp=on",
        ]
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
            elif name == "peer":
                self._peer_received.extend((when, byte) for byte in data)
                if self.answer_nul and 0 in data:
                    self._connections["peer"].sendall(bytes(data.count(0)))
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

    # --- COM2's other end -------------------------------------------------

    def peer_send(self, data):
        self._connections["peer"].sendall(data)

    def peer_received(self):
        """(host time, byte) of everything COM2 sent so far."""
        with self._lock:
            return list(self._peer_received)

    def peer_bytes(self):
        return bytes(byte for _, byte in self.peer_received())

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
