#pragma once
#include <cstdint>

namespace comwatch {

extern int8_t NoCon;    // 1 once the outage is reported, until a byte comes at the top of the loop
extern int16_t DeadCt;  // probes in a row that found no NUL right after them

void main();

}  // namespace comwatch
