#pragma once
// A command in a tmux window of its own: a terminal emulator nobody here
// wrote, which types keys as a terminal sends them and shows what was drawn.
#include <string>

namespace testsupport {

bool tmuxAvailable();

class TmuxSession {
 public:
  // Runs `command` (a shell command line) in a new width by height window
  // that stays after the command ends.
  TmuxSession(const std::string& command, int width, int height);
  ~TmuxSession();

  void sendKeys(const std::string& keys);  // tmux key names, blank separated
  void sendText(const std::string& utf8);  // typed literally
  void resize(int width, int height);
  std::string capture();                  // the window's rows, one per line, and a few above
  std::string title();                    // what the program put on its status line
  bool waitFor(const std::string& text);  // until capture() holds it; false after 5 s
  int waitForEnd();                       // the command's exit status as the shell gives it; -1 after 5 s

 private:
  std::string tmux(const std::string& arguments);
  std::string socket_;
  std::string status_;  // the file the command's exit status goes to
};

}  // namespace testsupport
