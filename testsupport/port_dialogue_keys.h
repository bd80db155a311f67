#pragma once
// A user answering a serial terminal's port dialogue in a tmux window.
#include <string>

#include "tmux_session.h"

namespace testsupport {

// Chooses COM1 (at 3f8, the first listed) at `speedChoice` (1 is 115200, 5 is
// 9600), each once the terminal asks; a failed gtest assertion if it does not.
void choosePort(TmuxSession& user, const std::string& speedChoice);

}  // namespace testsupport
