#pragma once
// program-N.json: how a program ended and what its screen showed.
#include <ostream>
#include <string>

#include "console/screen.h"
#include "core/bench_run.h"

namespace bench {

void writeProgramReport(std::ostream& out, const std::string& name, const EndReport& end,
                        const platform::Screen& screen);

}  // namespace bench
