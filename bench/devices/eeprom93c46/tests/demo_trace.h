#pragma once
// A short bus trace of a 93C46 for checking with an outside Microwire
// decoder: EWEN, READ of cell 5 (0x8001), WRITE of 0x1235 to cell 7 with a
// ready/busy check after it, READ of cell 7. The host spaces its writes 1 ms
// apart, sends no leading pulse and drops SK before CS, as sigrok's decoder
// needs.
#include <ostream>

namespace bench::testing {

void writeDemoTrace(std::ostream& out);

}  // namespace bench::testing
