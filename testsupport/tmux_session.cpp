/*
 * Drives a command inside tmux by running one tmux client command per operation through the shell.
 * Each session has its own socket and thus its own server, so sessions do not disturb one another
 * or a user's tmux. The exit status travels apart from tmux, through a file that waitForEnd()
 * polls.
 */
#include "tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "shell_command.h"

namespace testsupport {

namespace {

// A single quote cannot stand inside single quotes, so it closes them, adds an escaped one and
// reopens: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

template <class Done>
bool poll5s(Done done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The condition is tested before the clock, so it is tried at least once.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

bool tmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& command, int width, int height) {
  static int sessions = 0;
  socket_ = (std::filesystem::temp_directory_path() /
             ("console-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions)))
                .string();
  status_ = socket_ + ".status";
  // The shell records how the command ended (128 + the signal that ended
  // it), since tmux sometimes never learns it.
  tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " " +
       shellQuoted("sleep 0.2; " + command + "; echo $? > " + shellQuoted(status_)) +
       " \\; set-option -g remain-on-exit on");
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
  std::filesystem::remove(socket_);
  std::filesystem::remove(status_);
}

std::string TmuxSession::tmux(const std::string& arguments) {
  std::string line = "tmux -u -S " + shellQuoted(socket_) + " " + arguments + " 2>/dev/null";
  return runCommand(line).output;
}

// The keys go unquoted so that the shell splits them into separate key names.
void TmuxSession::sendKeys(const std::string& keys) { tmux("send-keys " + keys); }
void TmuxSession::sendText(const std::string& utf8) { tmux("send-keys -l " + shellQuoted(utf8)); }

void TmuxSession::resize(int width, int height) {
  tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

std::string TmuxSession::capture() { return tmux("capture-pane -p -S -5"); }

std::string TmuxSession::title() { return tmux("display-message -p '#{pane_title}'"); }

bool TmuxSession::waitFor(const std::string& text) {
  return poll5s([&] { return capture().find(text) != std::string::npos; });
}

int TmuxSession::waitForEnd() {
  int status = -1;
  poll5s([&] {
    std::ifstream in(status_);
    // While the file is absent or still empty the extraction fails and leaves status at -1, so the
    // polling goes on.
    return static_cast<bool>(in >> status);
  });
  return status;
}

}  // namespace testsupport
