// The console of a program on a real PC, on the user's terminal.
#include "machine/console_device.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <deque>

#include "console/cp866.h"
#include "user_terminal/terminal.h"
#include "user_terminal/terminal_restore.h"
#include "user_terminal/write_all.h"

namespace platform {

namespace {

constexpr int kResizeCheckMs = 100;  // a resize during a wait for a key is drawn this soon

class TerminalConsole final : public ConsoleDevice {
 public:
  TerminalConsole(Screen& screen, std::unique_ptr<Terminal> terminal)
      : screen_(screen), terminal_(std::move(terminal)), outputIsTerminal_(isatty(STDOUT_FILENO) == 1) {
    terminal_->leaveOnRestore(&screen_);
    sayEndOnRestore(program_invocation_short_name);
    draw();
  }

  void screenChanged() override {
    takeKeys();
    draw();
  }

  // On the terminal the screen model already shows it; anywhere else it goes
  // out as text at once, so nothing is held back when the process ends.
  void standardOutput(std::string_view bytes) override {
    if (outputIsTerminal_) return;
    std::string text = cp866TextToUtf8(bytes);
    writeAll(STDOUT_FILENO, text.data(), text.size());
  }

  bool keyWaiting() override {
    takeKeys();
    return !codes_.empty();
  }

  void waitForInput(int device, int64_t ns) override {
    // Keys already taken are waiting; others are still in the relay's pipe.
    if (!codes_.empty() || restored_) return;
    pollfd watched[2] = {{terminal_->inputDescriptor(), POLLIN, 0}, {device, POLLIN, 0}};
    const int mostMs = static_cast<int>((ns + 999'999) / 1'000'000);  // never shorter than asked
    ::poll(watched, device < 0 ? 1 : 2, mostMs);
  }

  int readKey() override {
    draw();
    while (codes_.empty()) {
      if (restored_) return kEndOfInput;
      terminal_->waitForInput(kResizeCheckMs);
      takeKeys();
    }
    int code = codes_.front();
    codes_.pop_front();
    return code;
  }

  void showStatus(std::string_view text) override {
    terminal_->showStatus(text);
    terminal_->present(screen_);
  }

  void restore(const char* how, const char* why) override {
    restored_ = true;
    terminal_->restore(how, why);
  }

 private:
  void draw() {
    terminal_->drawScreen(screen_);
    terminal_->present(screen_);
  }

  void takeKeys() {
    for (const KeyPress& press : terminal_->takeKeys()) codes_.insert(codes_.end(), press.begin(), press.end());
    if (terminal_->redrawDue()) draw();
  }

  Screen& screen_;
  std::unique_ptr<Terminal> terminal_;
  bool outputIsTerminal_;
  bool restored_ = false;
  std::deque<uint8_t> codes_;
};

}  // namespace

std::unique_ptr<ConsoleDevice> openConsoleDevice(Screen& screen, std::string& error) {
  std::unique_ptr<Terminal> terminal = Terminal::open(true, error);
  if (terminal == nullptr) return nullptr;
  return std::make_unique<TerminalConsole>(screen, std::move(terminal));
}

}  // namespace platform
