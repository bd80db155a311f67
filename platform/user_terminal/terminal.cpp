/*
 * Draws the screen and reads keys through one ncurses screen. drawScreen() and drawText() change
 * ncurses' window only and set changed_; present() then places the cursor and sends the result.
 * rowsValid_ tells drawScreen() whether shown_ can be compared against or every row must be drawn.
 * takeKeys() drains the relay's pipe into decoder_, and a resize met there invalidates the rows,
 * so the caller has to draw again. Once restore() has set done_, the drawing and input calls
 * return at once.
 */
#include "user_terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/cp866.h"
#include "user_terminal/input_relay.h"
#include "user_terminal/locale_choice.h"
#include "user_terminal/terminal_restore.h"
#include "user_terminal/terminfo.h"

namespace platform {

namespace {

// How long ncurses waits after an Esc for the rest of a key's sequence before reporting the Esc
// alone.
constexpr int kEscDelayMs = 25;

// The first `columns` characters of UTF-8 text.
std::string_view cut(std::string_view text, int columns) {
  int shown = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes belong to the character before them, so only lead bytes count: "Привет"
    // cut to 2 columns stops at byte 4, where the third letter starts, and keeps "Пр".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (shown++ == columns) return text.substr(0, i);
  }
  return text;
}

}  // namespace

std::unique_ptr<Terminal> Terminal::open(bool leaveKey, std::string& error) {
  if (!chooseUtf8Locale(error)) return nullptr;
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    error = "TERM is not set, so the terminal's type is unknown";
    return nullptr;
  }
  error = unusableTerminal(type);
  if (!error.empty()) return nullptr;
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios saved{};
  if (fd < 0 || tcgetattr(fd, &saved) != 0) {
    error = std::string("no terminal to show the screen on (/dev/tty: ") + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // ncurses draws through `out`, which also sets the terminal's modes, and
  // reads the input relay's pipe.
  std::FILE* out = ::fdopen(fd, "w");
  int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  // Each step is skipped when an earlier one failed, so the single test of curses below catches
  // every failure.
  int input = out == nullptr || tty < 0 ? -1 : startInputRelay(tty, leaveKey);
  std::FILE* in = input < 0 ? nullptr : ::fdopen(input, "r");
  SCREEN* curses = in == nullptr ? nullptr : newterm(type, out, in);
  if (curses == nullptr) {
    error = std::string("the terminal cannot be opened: ") + std::strerror(errno);
    // Closing a stream closes its descriptor too, so a bare descriptor is closed only where no
    // stream was made from it.
    if (input >= 0) stopInputRelay();
    else if (tty >= 0) ::close(tty);
    if (in != nullptr) std::fclose(in);
    else if (input >= 0) ::close(input);
    if (out != nullptr) std::fclose(out);
    else ::close(fd);
    return nullptr;
  }
  raw();
  noecho();
  nonl();
  relayTypedAhead();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  // Makes get_wch return ERR when nothing is waiting, which ends the loop in takeKeys().
  nodelay(stdscr, TRUE);
  typeahead(-1);  // draw every change, typed keys or not
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscDelayMs);
  // resetBytes() asks about the current terminal, which newterm has just set.
  armTerminalRestore(fd, saved, resetBytes());
  return std::unique_ptr<Terminal>(new Terminal(out, in, curses));
}

Terminal::Terminal(std::FILE* out, std::FILE* in, void* curses) : out_(out), in_(in), curses_(curses) {}

Terminal::~Terminal() { restore(); }

int Terminal::rows() const { return LINES; }
int Terminal::columns() const { return COLS; }
bool Terminal::fits() const { return LINES >= kRows && COLS >= kColumns; }

bool Terminal::drawScreen(const Screen& screen) {
  if (done_) return false;
  redrawDue_ = false;
  if (!fits()) {
    erase();
    char message[128];
    std::snprintf(message, sizeof message, "The terminal is %d by %d; the screen needs %d by %d: make it larger.", COLS,
                  LINES, kColumns, kRows);
    mvaddstr(0, 0, message);
    rowsValid_ = false;
    statusDrawn_ = false;
    changed_ = true;
    return false;
  }
  for (int row = 1; row <= kRows; ++row) {
    uint8_t cells[kColumns];
    for (int column = 1; column <= kColumns; ++column) cells[column - 1] = screen.cell(column, row);
    // Only the stretch from the first to the last cell that changed is drawn.
    uint8_t* shown = shown_[row - 1];
    int first = 0, last = kColumns - 1;
    if (rowsValid_) {
      while (first < kColumns && cells[first] == shown[first]) ++first;
      // If only cells 10 and 14 differ, first is 10 and last becomes 14, so five cells are drawn.
      // The backward scan needs no bound: it stops at first at the latest, since that cell is
      // known to differ.
      if (first == kColumns) continue;
      while (cells[last] == shown[last]) --last;
    }
    std::string text;
    for (int column = first; column <= last; ++column) text += cp866ToUtf8(cells[column]);
    std::memcpy(shown + first, cells + first, static_cast<size_t>(last - first + 1));
    mvaddstr(row - 1, first, text.c_str());
    changed_ = true;
  }
  rowsValid_ = true;
  if (!statusDrawn_) drawStatus();
  return true;
}

void Terminal::drawText(int row, int column, std::string_view text) {
  if (done_ || row >= LINES || column >= COLS) return;
  // Not into the last column of the last row, where a terminal may scroll.
  text = cut(text, COLS - column - (row == LINES - 1 ? 1 : 0));
  move(row, column);
  clrtoeol();
  addnstr(text.data(), static_cast<int>(text.size()));
  changed_ = true;
}

void Terminal::showStatus(std::string_view text) {
  if (done_ || (statusWanted_ && text == status_)) return;
  status_ = text;
  statusWanted_ = true;
  statusDrawn_ = false;
  // Before the first full drawing, or after a resize, the text waits for drawScreen() to show it.
  if (rowsValid_) drawStatus();
}

void Terminal::drawStatus() {
  if (!statusWanted_ || !fits()) return;
  // Set even when the terminal has nowhere to show the text, so that drawScreen() does not try
  // again each time.
  statusDrawn_ = true;
  if (LINES > kRows) {
    drawText(kRows, 0, status_);
    // A terminal that has grown may still show the text on its status line from when it had no
    // spare row.
    if (!statusLine_.empty()) showStatusLine("");
  } else if (status_ != statusLine_) {
    showStatusLine(status_);
  }
}

void Terminal::present(const Screen& screen) {
  if (done_) return;
  // Bells are compared only with the same screen's last count; a screen presented for the first
  // time just has its count recorded.
  if (&screen == bellScreen_ && screen.bells() != bells_) beep();
  bellScreen_ = &screen;
  bells_ = screen.bells();
  // A move, even to where the cursor is, makes ncurses compare the whole
  // terminal at its next call: move only when it matters.
  int row = screen.cursorRow() - 1, column = screen.cursorColumn() - 1;
  if (fits() && (changed_ || row != getcury(stdscr) || column != getcurx(stdscr))) {
    move(row, column);
    changed_ = true;
  }
  if (!changed_) return;
  changed_ = false;
  refresh();
}

void Terminal::ring() {
  if (done_) return;
  beep();
}

void Terminal::showStatusLine(std::string_view text) {
  std::string bytes = statusLineBytes(text);
  statusLine_ = text;
  if (bytes.empty()) return;
  // The bytes below bypass ncurses, so its pending drawing goes out first.
  refresh();
  std::fwrite(bytes.data(), 1, bytes.size(), out_);
  std::fflush(out_);
}

std::vector<KeyPress> Terminal::takeKeys() {
  std::vector<KeyPress> presses;
  if (done_) return presses;
  wint_t key;
  int kind;
  while ((kind = get_wch(&key)) != ERR) {
    if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
      clear();
      changed_ = true;
      rowsValid_ = false;
      statusDrawn_ = false;
      redrawDue_ = true;
      continue;
    }
    decoder_.feed(kind, key, presses);
  }
  // The loop ended because nothing more was waiting, so an Esc still held by the decoder can be
  // settled now.
  decoder_.idle(presses);
  if (decoder_.takeUndecoded() > 0) beep();
  return presses;
}

void Terminal::waitForInput(int ms) {
  if (done_) return;
  pollfd input{fileno(in_), POLLIN, 0};
  ::poll(&input, 1, ms);
}

void Terminal::leaveOnRestore(const Screen* screen) { leaveOnTerminal(screen); }

void Terminal::restore(const char* how, const char* why) {
  if (done_) return;
  done_ = true;
  // The reset bytes do what endwin would; endwin after them would move the
  // cursor back over the last screen's text.
  std::fflush(out_);
  // Comes before the streams are closed, because the reset bytes go to the descriptor that out_
  // owns.
  restoreTerminal(how, why);
  stopInputRelay();
  delscreen(static_cast<SCREEN*>(curses_));
  std::fclose(out_);
  std::fclose(in_);
}

}  // namespace platform
