#pragma once
// Frame scripts: what a clocked frame sender puts on its clock and data lines.
//
// Principles of operation:
// - Idle, both lines are high.
// - One bit cycle: the clock falls and the data line takes the bit at once;
//   after the low time the clock rises; it stays high for the high time, and
//   then the cycle ends. The bit is on the data line before the clock rises
//   and stays while the clock is high.
// - A frame is eleven cycles: start bit 0, eight data bits least significant
//   first, a parity bit that makes the 1s among data and parity odd, stop bit 1.
// - Cycles follow one another without a gap from time 0, unless a pause or
//   an @ puts idle time before them; when the lines go idle after a cycle,
//   the data line returns high as the cycle ends.
//
// Tokens (see tokenizer.h):
//   a5              a good frame with that byte (exactly two hex digits)
//   badstart:a5     the frame with start bit 1
//   badparity:a5    the frame with even parity
//   badstop:a5      the frame with stop bit 0
//   bits:0110       raw cycles, one for each 0 or 1
//   high=DURATION   the clock's high time from here on (50us at first)
//   low=DURATION    the clock's low time from here on (50us at first)
//   pause=DURATION  idle for that long
//   @SECONDS        idle until that virtual time (decimal seconds such as
//                   @0.002), not earlier than where the script already is
// DURATION is a decimal number above zero with a unit ns, us, ms or s, such
// as 50us or 1.5ms.
//
// Calls:
//   parseFrameScript(text, fileName)
//       the waveform of the script; throws ScriptError naming the file, line
//       and token of the first fault
#include <string_view>

#include "scripts/frame_waveform.h"

namespace bench {

FrameWaveform parseFrameScript(std::string_view text, std::string_view fileName);

}  // namespace bench
