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
constexpr int kPanelColumn = platform::kColumns + 1;
constexpr int kPanelNeeds = 104;  // columns: the screen and a panel beside it
constexpr const char* kKeysHint = "Ctrl-T next program  Ctrl-] leave the bench";

std::unique_ptr<platform::Terminal> openTerminal() {
  std::string error;
  // Ctrl-] stays a key: the bench ends the run itself and writes its records.
  std::unique_ptr<platform::Terminal> terminal = platform::Terminal::open(false, error);
  if (terminal == nullptr) throw std::runtime_error(error + "; --keys or --batch runs without a terminal");
  return terminal;
}

std::string stateOf(const ProgramView& p) {
  if (p.end == nullptr) return p.waitingForKey ? "waiting for a key" : "running";
  std::string state = "ended: " + p.end->how;
  if (p.end->how != "stopped") state += " " + std::to_string(p.end->status);
  return state;
}

class TerminalFrontend final : public Frontend {
 public:
  explicit TerminalFrontend(std::vector<std::string> names)
      : names_(std::move(names)), ended_(names_.size(), false), terminal_(openTerminal()) {
    shown_.reset();
    terminal_->leaveOnRestore(&shown_);
  }
  // The run's end prints every program's screen itself.
  ~TerminalFrontend() override {
    terminal_->leaveOnRestore(nullptr);
    terminal_->restore();
  }

  void show(const std::vector<ProgramView>& programs) override {
    for (size_t i = 0; i < programs.size(); ++i) ended_[i] = programs[i].end != nullptr;
    const ProgramView& p = programs[focus_];
    shown_ = *p.screen;
    if (terminal_->drawScreen(shown_)) {
      if (terminal_->columns() >= kPanelNeeds) {
        terminal_->showStatus("");  // the panel says it all
        drawPanel(p);
      } else {
        drawKeysRow(p);
      }
    }
    terminal_->present(shown_);
  }

  std::vector<std::vector<uint8_t>> typed(int& focus) override {
    std::vector<std::vector<uint8_t>> presses;
    for (platform::KeyPress& press : terminal_->takeKeys()) {
      if (press == kLeave) {
        quit_ = true;
      } else if (press == kNextProgram) {
        focusNextRunning();
      } else if (ended_[focus_]) {
        // Nobody takes it: said in the panel, and the bell.
        ignored_ = true;
        terminal_->ring();
      } else {
        presses.push_back(std::move(press));
      }
    }
    focus = focus_;
    return presses;
  }

  bool quitRequested() const override { return quit_; }

 private:
  // The next program that has not ended; the one shown if every other has.
  void focusNextRunning() {
    for (size_t step = 1; step <= names_.size(); ++step) {
      size_t next = (focus_ + step) % names_.size();
      if (!ended_[next] || step == names_.size()) {
        if (static_cast<int>(next) != focus_) ignored_ = false;
        focus_ = static_cast<int>(next);
        return;
      }
    }
  }

  // "comwatch", or "comwatch 2" (its program number) when another program
  // has the same name.
  std::string label(size_t program) const {
    for (size_t other = 0; other < names_.size(); ++other)
      if (other != program && names_[other] == names_[program]) return names_[program] + " " + std::to_string(program + 1);
    return names_[program];
  }

  void drawPanel(const ProgramView& p) {
    std::vector<std::string> lines;
    std::string title = label(focus_);
    if (names_.size() > 1) title += "  (program " + std::to_string(focus_ + 1) + " of " + std::to_string(names_.size()) + ")";
    lines.push_back(title);
    lines.push_back(stateOf(p));
    if (p.end != nullptr && !p.end->why.empty()) lines.push_back(p.end->why);
    char time[48];
    std::snprintf(time, sizeof time, "virtual time %.3f s", static_cast<double>(p.time) / kSecond);
    lines.push_back(time);
    lines.push_back(ignored_ ? "it has ended: keys go nowhere" : "");
    lines.push_back("Ctrl-T next program");
    lines.push_back("Ctrl-] leave the bench");
    lines.push_back("");
    lines.insert(lines.end(), p.devices.begin(), p.devices.end());
    int row = 0;
    for (const std::string& line : lines) terminal_->drawText(row++, kPanelColumn, line);
    for (int stale = row; stale < panelEnd_; ++stale) terminal_->drawText(stale, kPanelColumn, "");
    panelEnd_ = row;
  }

  // No room for the panel: the two keys and the program's state under the
  // screen, when the terminal has that row, or else on its status line.
  void drawKeysRow(const ProgramView& p) {
    std::string line = std::string(kKeysHint) + "  " + label(focus_) + ": " + stateOf(p);
    if (ignored_) line += ", keys go nowhere";
    terminal_->showStatus(line);
  }

  std::vector<std::string> names_;
  std::vector<bool> ended_;  // as last shown
  int focus_ = 0;
  bool quit_ = false;
  bool ignored_ = false;  // keys were typed for the program shown after it ended
  int panelEnd_ = 0;  // the row below the panel's last line
  platform::Screen shown_;  // the focused screen, left on the terminal if a signal ends the bench
  std::unique_ptr<platform::Terminal> terminal_;
};

}  // namespace

std::unique_ptr<Frontend> makeTerminalFrontend(std::vector<std::string> names) {
  return std::make_unique<TerminalFrontend>(std::move(names));
}

void printFinalScreens(const BenchRun& run) {
  for (size_t i = 0; i < run.programCount(); ++i) {
    if (run.programCount() > 1) std::printf("--- program %zu: %s\n", i + 1, run.name(i).c_str());
    for (int row = 1; row <= platform::kRows; ++row) std::printf("%s\n", screenLine(run.screen(i), row).c_str());
    std::printf("%s\n", endLine(run.name(i), run.end(i)).c_str());
  }
}

}  // namespace bench
