#pragma once
// The bench on the user's terminal: shows a program's screen (code page 866
// turned into UTF-8), turns typed keys into the codes a PC keyboard gives,
// and restores the terminal on every way out.
//
// Keys: Ctrl-T gives the focus to the next program, Ctrl-] leaves the bench.
#include <memory>

#include "core/bench_run.h"

namespace bench {

std::unique_ptr<Frontend> makeTerminalFrontend(size_t programs);

// After the terminal is restored: each program's last screen as plain text,
// as it stays on a DOS console after the program ends.
void printFinalScreens(const BenchRun& run);

}  // namespace bench
