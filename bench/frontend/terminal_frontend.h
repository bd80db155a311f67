#pragma once
// The bench on the user's terminal, which the platform's terminal console
// draws and reads (see terminal/terminal.h): the focused program's screen at
// the top left and the keys as a PC keyboard gives them. With 104 columns or
// more a panel beside the screen names the program (with its number when
// another has the same name), its state (running, waiting for a key, ended
// and how), its virtual time, the bench's keys and its devices; narrower,
// the row under the screen holds the keys and the state.
//
// Keys: Ctrl-T gives the focus to the next program that has not ended,
// Ctrl-] leaves the bench. Keys typed for a program that has ended ring the
// bell and the panel says they go nowhere.
// Opening throws, with one line, when the terminal cannot be used.
#include <memory>
#include <string>
#include <vector>

#include "core/bench_run.h"

namespace bench {

// `names`: the programs' names, program 1 first; `notes`: for each, what the
// row under the screen or the status line shows beside its state (where a
// host opens its bridged ports), or empty.
std::unique_ptr<Frontend> makeTerminalFrontend(std::vector<std::string> names, std::vector<std::string> notes);

// After the terminal is restored: each program's last screen as plain text,
// as it stays on a DOS console after the program ends, then its end line
// (`endLines`, program 1 first).
void printFinalScreens(const BenchRun& run, const std::vector<std::string>& endLines);

}  // namespace bench
