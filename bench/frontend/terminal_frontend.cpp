#include "frontend/terminal_frontend.h"

#include <curses.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/cp866.h"
#include "output/screen_text.h"

namespace bench {

namespace {

constexpr wint_t kNextProgram = 0x14;  // Ctrl-T
constexpr wint_t kLeave = 0x1D;        // Ctrl-]

void restoreTerminal() {
  if (!isendwin()) endwin();
}

void leaveOnSignal(int signal) {
  restoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The codes a PC keyboard gives for a key ncurses reports; empty for none.
std::vector<uint8_t> pcCodes(int kind, wint_t key) {
  if (kind == KEY_CODE_YES) {
    auto twoCode = [](uint8_t scan) { return std::vector<uint8_t>{0, scan}; };
    switch (key) {
      case KEY_UP: return twoCode(0x48);
      case KEY_DOWN: return twoCode(0x50);
      case KEY_LEFT: return twoCode(0x4B);
      case KEY_RIGHT: return twoCode(0x4D);
      case KEY_HOME: return twoCode(0x47);
      case KEY_END: return twoCode(0x4F);
      case KEY_PPAGE: return twoCode(0x49);
      case KEY_NPAGE: return twoCode(0x51);
      case KEY_IC: return twoCode(0x52);
      case KEY_DC: return twoCode(0x53);
      case KEY_BACKSPACE: return {8};
      case KEY_ENTER: return {13};
      default:
        if (key >= KEY_F(1) && key <= KEY_F(10)) return twoCode(static_cast<uint8_t>(0x3B + key - KEY_F(1)));
        if (key == KEY_F(11)) return twoCode(0x85);
        if (key == KEY_F(12)) return twoCode(0x86);
        return {};
    }
  }
  if (key == '\n' || key == '\r') return {13};
  if (key == 0x7F) return {8};
  int code = platform::unicodeToCp866(static_cast<char32_t>(key));
  if (code < 0) return {};
  return {static_cast<uint8_t>(code)};
}

class TerminalFrontend final : public Frontend {
 public:
  explicit TerminalFrontend(size_t programs) : programs_(programs) {
    std::setlocale(LC_ALL, "");
    setenv("ESCDELAY", "25", 0);
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    std::atexit(restoreTerminal);
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT}) std::signal(s, leaveOnSignal);
  }
  ~TerminalFrontend() override { restoreTerminal(); }

  void show(const std::vector<const platform::Screen*>& screens,
            const std::vector<std::vector<std::string>>& devices, Time now) override {
    if (LINES < platform::kRows || COLS < platform::kColumns) {
      erase();
      mvaddstr(0, 0, "The terminal is smaller than 80 by 25: make it larger.");
      refresh();
      return;
    }
    const platform::Screen& screen = *screens[focus_];
    for (int row = 1; row <= platform::kRows; ++row) {
      std::string bytes;
      for (int column = 1; column <= platform::kColumns; ++column) bytes += static_cast<char>(screen.cell(column, row));
      mvaddstr(row - 1, 0, platform::cp866ToUtf8(bytes).c_str());
    }
    if (COLS >= platform::kColumns + 24) {
      char status[64];
      std::snprintf(status, sizeof status, "program %d of %zu", focus_ + 1, programs_);
      mvaddstr(0, platform::kColumns + 2, status);
      std::snprintf(status, sizeof status, "%.3f s", static_cast<double>(now) / kSecond);
      mvaddstr(1, platform::kColumns + 2, status);
      mvaddstr(3, platform::kColumns + 2, "Ctrl-T next program");
      mvaddstr(4, platform::kColumns + 2, "Ctrl-] leave");
      int row = 6;
      for (const std::string& line : devices[focus_]) {
        if (row >= LINES) break;
        move(row, platform::kColumns + 2);
        clrtoeol();
        addstr(line.c_str());
        ++row;
      }
    }
    if (screen.bells() != bells_) {
      beep();
      bells_ = screen.bells();
    }
    move(screen.cursorRow() - 1, screen.cursorColumn() - 1);
    refresh();
  }

  std::vector<std::vector<uint8_t>> typed(int& focus) override {
    std::vector<std::vector<uint8_t>> presses;
    wint_t key;
    int kind;
    while ((kind = get_wch(&key)) != ERR) {
      if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
        clear();
        continue;
      }
      if (kind == OK && key == kLeave) {
        quit_ = true;
        continue;
      }
      if (kind == OK && key == kNextProgram) {
        focus_ = static_cast<int>((focus_ + 1) % programs_);
        continue;
      }
      std::vector<uint8_t> codes = pcCodes(kind, key);
      if (!codes.empty()) presses.push_back(std::move(codes));
    }
    focus = focus_;
    return presses;
  }

  bool quitRequested() const override { return quit_; }

 private:
  size_t programs_;
  int focus_ = 0;
  uint32_t bells_ = 0;
  bool quit_ = false;
};

}  // namespace

std::unique_ptr<Frontend> makeTerminalFrontend(size_t programs) {
  return std::make_unique<TerminalFrontend>(programs);
}

void printFinalScreens(const BenchRun& run) {
  for (size_t i = 0; i < run.programCount(); ++i) {
    if (run.programCount() > 1) std::printf("--- program %zu: %s\n", i + 1, run.name(i).c_str());
    for (int row = 1; row <= platform::kRows; ++row) std::printf("%s\n", screenLine(run.screen(i), row).c_str());
    std::printf("%s\n", endLine(run.name(i), run.end(i)).c_str());
  }
}

}  // namespace bench
