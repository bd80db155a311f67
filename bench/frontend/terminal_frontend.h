#pragma once
// The bench on the user's terminal, which the platform's terminal console
// draws and reads (see terminal/terminal.h): the focused program's screen at
// the top left, a panel beside it with the run's time and the program's
// devices, and the keys as a PC keyboard gives them.
//
// Keys: Ctrl-T gives the focus to the next program, Ctrl-] leaves the bench.
// Opening throws, with one line, when the terminal cannot be used.
#include <memory>

#include "core/bench_run.h"

namespace bench {

std::unique_ptr<Frontend> makeTerminalFrontend(size_t programs);

// After the terminal is restored: each program's last screen as plain text,
// as it stays on a DOS console after the program ends.
void printFinalScreens(const BenchRun& run);

}  // namespace bench
