#include "frontend/terminal_frontend.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "frontend/dialogue_state.h"
#include "output/screen_text.h"
#include "user_terminal/terminal.h"

namespace bench {

namespace {

const platform::KeyPress kNextProgram = {0x14};  // Ctrl-T
const platform::KeyPress kLeave = {0x1D};        // Ctrl-]
constexpr int kPanelColumn = platform::kColumns + 1;
constexpr int kPanelNeeds = 104;  // columns: the screen and a panel beside it

std::unique_ptr<platform::Terminal> openTerminal() {
  std::string error;
  // Ctrl-] stays a key: the bench ends the run itself and writes its records.
  std::unique_ptr<platform::Terminal> terminal = platform::Terminal::open(false, error);
  if (terminal == nullptr) throw std::runtime_error(error + "; --keys or --batch runs without a terminal");
  return terminal;
}

// A line of blanks and carets: it marks columns of the line above it.
bool marksTheLineAbove(const std::string& line) {
  return line.find('^') != std::string::npos && line.find_first_not_of(" ^") == std::string::npos;
}

// The panel's lines wrapped to `width` columns at blanks (or at the width
// where a piece has none), so that nothing is cut off; a line of carets
// under a wrapped line is wrapped at the same columns, so that each piece
// of carets stays under its piece of the line.
std::vector<std::string> wrapped(const std::vector<std::string>& lines, int width) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string rest = lines[i];
    const bool marked = i + 1 < lines.size() && marksTheLineAbove(lines[i + 1]);
    std::string marks = marked ? lines[++i] : "";
    while (true) {
      // Pieces of about equal length: a row of 8 words wraps as 4 and 4.
      const size_t fits = static_cast<size_t>(std::max(width, 1));
      const size_t pieces = (rest.size() + fits - 1) / fits;
      size_t cut = rest.size();
      if (pieces > 1) {
        cut = rest.rfind(' ', (rest.size() + pieces - 1) / pieces);
        if (cut == 0 || cut == std::string::npos) cut = rest.rfind(' ', fits);
        if (cut == 0 || cut == std::string::npos) cut = fits;
      }
      rows.push_back(rest.substr(0, cut));
      std::string markPiece = marks.substr(0, std::min(cut, marks.size()));
      if (markPiece.find('^') != std::string::npos) rows.push_back(markPiece);
      const size_t next = cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut;
      if (next >= rest.size()) break;
      rest = rest.substr(next);
      marks = next < marks.size() ? marks.substr(next) : "";
    }
  }
  return rows;
}

std::string stateOf(const ProgramView& p) {
  if (p.end == nullptr && !p.waitingForKey) return "running";
  if (p.end == nullptr) {
    std::string asked = dialogueState(p.name, *p.screen);
    return asked.empty() ? "waiting for a key" : asked;
  }
  std::string state = "ended: " + p.end->how;
  if (p.end->how != "stopped") state += " " + std::to_string(p.end->status);
  return state;
}

class TerminalFrontend final : public Frontend {
 public:
  TerminalFrontend(std::vector<std::string> names, std::vector<std::string> notes)
      : names_(std::move(names)), notes_(std::move(notes)), ended_(names_.size(), false), terminal_(openTerminal()) {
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
      if (other != program && names_[other] == names_[program])
        return names_[program] + " " + std::to_string(program + 1);
    return names_[program];
  }

  void drawPanel(const ProgramView& p) {
    std::vector<std::string> lines;
    std::string title = label(focus_);
    if (names_.size() > 1)
      title += "  (program " + std::to_string(focus_ + 1) + " of " + std::to_string(names_.size()) + ")";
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
    int width = terminal_->columns() - kPanelColumn;
    int row = 0;
    for (const std::string& line : wrapped(lines, width)) terminal_->drawText(row++, kPanelColumn, line);
    for (int stale = row; stale < panelEnd_; ++stale) terminal_->drawText(stale, kPanelColumn, "");
    panelEnd_ = row;
  }

  // No room for the panel: the program's state, where a host opens its
  // bridged ports, and the bench's keys (Ctrl-T with two programs or more)
  // under the screen, when the terminal has that row, or else on its
  // status line; short enough for 80 columns.
  void drawKeysRow(const ProgramView& p) {
    std::string line = label(focus_) + ": " + stateOf(p);
    if (ignored_) line += ", keys go nowhere";
    if (!notes_[focus_].empty()) line += "  " + notes_[focus_];
    if (names_.size() > 1) line += "  Ctrl-T next";
    line += "  Ctrl-] leave";
    terminal_->showStatus(line);
  }

  std::vector<std::string> names_;
  std::vector<std::string> notes_;  // beside each program's state on the keys row
  std::vector<bool> ended_;         // as last shown
  int focus_ = 0;
  bool quit_ = false;
  bool ignored_ = false;    // keys were typed for the program shown after it ended
  int panelEnd_ = 0;        // the row below the panel's last line
  platform::Screen shown_;  // the focused screen, left on the terminal if a signal ends the bench
  std::unique_ptr<platform::Terminal> terminal_;
};

}  // namespace

std::unique_ptr<Frontend> makeTerminalFrontend(std::vector<std::string> names, std::vector<std::string> notes) {
  return std::make_unique<TerminalFrontend>(std::move(names), std::move(notes));
}

void printFinalScreens(const BenchRun& run, const std::vector<std::string>& endLines) {
  for (size_t i = 0; i < run.programCount(); ++i) {
    if (run.programCount() > 1) std::printf("--- program %zu: %s\n", i + 1, run.name(i).c_str());
    for (int row = 1; row <= platform::kRows; ++row) std::printf("%s\n", screenLine(run.screen(i), row).c_str());
    std::printf("%s\n", endLines[i].c_str());
  }
}

}  // namespace bench
