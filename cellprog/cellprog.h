#pragma once

namespace cellprog {

// The programmer: sets the bus lines, enables writing on the chip and runs
// the one-key menu until Esc, or until the keyboard input ends.
void main();

}  // namespace cellprog
