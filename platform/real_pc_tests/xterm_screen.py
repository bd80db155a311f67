"""The console as an xterm shows it: pyte's screen, plus the alternate
screen that pyte lacks (private mode 1049: on entering, the cursor is saved
and a blank screen shown; on leaving, the normal screen and its cursor come
back), since the programs' terminal type switches to it and back."""
import re

import pyte

ENTER_ALTERNATE = b"\x1b[?1049h"
LEAVE_ALTERNATE = b"\x1b[?1049l"


class XtermScreen:
    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.normal = pyte.HistoryScreen(columns, rows, history=1000)
        self.alternate = pyte.Screen(columns, rows)
        self._streams = {id(s): pyte.ByteStream(s) for s in (self.normal, self.alternate)}
        self.shown = self.normal
        self._pending = b""
        self._left_at = 0  # row, scrolled-off rows counted, where the normal screen came back

    def feed(self, data):
        data = self._pending + data
        self._pending = b""
        while data:
            cut, switch = _next_switch(data)
            if switch is None:
                # Keep back a tail that may be the start of a switch sequence.
                keep = len(data) - _partial_switch_length(data)
                self._streams[id(self.shown)].feed(data[:keep])
                self._pending = data[keep:]
                return
            self._streams[id(self.shown)].feed(data[:cut])
            self._switch(switch)
            data = data[cut + len(switch):]

    def _switch(self, sequence):
        if sequence == ENTER_ALTERNATE and self.shown is self.normal:
            self._saved_cursor = (self.normal.cursor.x, self.normal.cursor.y)
            self.alternate.reset()
            self.shown = self.alternate
        elif sequence == LEAVE_ALTERNATE and self.shown is self.alternate:
            self.shown = self.normal
            self.normal.cursor_position(self._saved_cursor[1] + 1, self._saved_cursor[0] + 1)
            self._left_at = len(self.normal.history.top) + self._saved_cursor[1]

    def display(self):
        return [line.rstrip() for line in self.shown.display]

    def rows_since_left(self):
        """The rows written on the normal screen since the alternate screen
        was left (all of it if never), scrolled-off rows included, without
        trailing blank rows."""
        screen = self.normal
        scrolled = ["".join(line[x].data for x in range(self.columns)) for line in screen.history.top]
        rows = [line.rstrip() for line in scrolled + screen.display][self._left_at:]
        return without_trailing_blank_rows(rows)


END_LINE = r"\[(\S+) ended: (.+), at [0-9]+\.[0-9]{6} s\]"


def split_end_line(rows):
    """The rows before the last one and what the last one says of how the
    program ended ("return" of "[kbdset ended: return, at 4.011075 s]"),
    None when it is no end line."""
    rows = without_trailing_blank_rows(rows)
    found = re.fullmatch(END_LINE, rows[-1]) if rows else None
    return rows[:-1], found.group(2) if found else None


def without_trailing_blank_rows(rows):
    rows = list(rows)
    while rows and not rows[-1]:
        rows.pop()
    return rows


def _next_switch(data):
    found = [(data.find(s), s) for s in (ENTER_ALTERNATE, LEAVE_ALTERNATE) if s in data]
    return min(found) if found else (None, None)


def _partial_switch_length(data):
    for length in range(min(len(data), len(ENTER_ALTERNATE) - 1), 0, -1):
        tail = data[-length:]
        if ENTER_ALTERNATE.startswith(tail) or LEAVE_ALTERNATE.startswith(tail):
            return length
    return 0
