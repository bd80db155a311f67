#pragma once
// The menu screen and the status line beneath it.
//
//   title()       clears the screen and draws the seven operations and the exit hint
//   statusLine()  row 25 from column 50: whether writing was last enabled or disabled
#include <cstdint>

namespace cellprog {

// 1 after the program last sent EWEN, 0 after EWDS; it only picks the
// status text and says nothing of what the chip holds.
extern int8_t enableWrite;

void title();
void statusLine();

}  // namespace cellprog
