#include "frontend/terminal_frontend.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "output/screen_text.h"
#include "terminal/terminal.h"

namespace bench {

namespace {

const platform::KeyPress kNextProgram = {0x14};  // Ctrl-T
const platform::KeyPress kLeave = {0x1D};        // Ctrl-]
constexpr int kPanelColumn = platform::kColumns + 2;
constexpr int kPanelWidth = 24;

std::unique_ptr<platform::Terminal> openTerminal() {
  std::string error;
  // Ctrl-] stays a key: the bench ends the run itself and writes its records.
  std::unique_ptr<platform::Terminal> terminal = platform::Terminal::open(false, error);
  if (terminal == nullptr) throw std::runtime_error(error + "; --keys or --batch runs without a terminal");
  return terminal;
}

class TerminalFrontend final : public Frontend {
 public:
  explicit TerminalFrontend(size_t programs) : programs_(programs), terminal_(openTerminal()) {
    shown_.reset();
    terminal_->leaveOnRestore(&shown_);
  }
  // The run's end prints every program's screen itself.
  ~TerminalFrontend() override {
    terminal_->leaveOnRestore(nullptr);
    terminal_->restore();
  }

  void show(const std::vector<const platform::Screen*>& screens,
            const std::vector<std::vector<std::string>>& devices, Time now) override {
    shown_ = *screens[focus_];
    if (terminal_->drawScreen(shown_) && terminal_->columns() >= kPanelColumn + kPanelWidth) {
      char line[64];
      std::snprintf(line, sizeof line, "program %d of %zu", focus_ + 1, programs_);
      terminal_->drawText(0, kPanelColumn, line);
      std::snprintf(line, sizeof line, "%.3f s", static_cast<double>(now) / kSecond);
      terminal_->drawText(1, kPanelColumn, line);
      terminal_->drawText(3, kPanelColumn, "Ctrl-T next program");
      terminal_->drawText(4, kPanelColumn, "Ctrl-] leave");
      int row = 6;
      for (const std::string& text : devices[focus_]) terminal_->drawText(row++, kPanelColumn, text);
      for (int stale = row; stale < panelEnd_; ++stale) terminal_->drawText(stale, kPanelColumn, "");
      panelEnd_ = row;
    }
    terminal_->present(*screens[focus_]);
  }

  std::vector<std::vector<uint8_t>> typed(int& focus) override {
    std::vector<std::vector<uint8_t>> presses;
    for (platform::KeyPress& press : terminal_->takeKeys()) {
      if (press == kLeave) {
        quit_ = true;
      } else if (press == kNextProgram) {
        focus_ = static_cast<int>((focus_ + 1) % programs_);
      } else {
        presses.push_back(std::move(press));
      }
    }
    focus = focus_;
    return presses;
  }

  bool quitRequested() const override { return quit_; }

 private:
  size_t programs_;
  int focus_ = 0;
  bool quit_ = false;
  int panelEnd_ = 0;  // the row below the panel's last line
  platform::Screen shown_;  // the focused screen, left on the terminal if a signal ends the bench
  std::unique_ptr<platform::Terminal> terminal_;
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
