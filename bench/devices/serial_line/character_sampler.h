#pragma once
// What a 16550-style receiver takes from a data signal at its own speed and
// frame, whatever the sender's were:
//   - hunting, it waits for the line to go low (a start edge);
//   - it samples the middle of the start bit and goes back to hunting if the
//     line is high again there (a false start);
//   - it samples the middle of each of its data bits, the parity bit and the
//     first stop bit; the character is complete at the end of its own frame;
//   - a stop bit that reads 0 is a framing error, and the receiver then
//     takes that low bit as the next start bit (the chip's resynchronisation);
//   - a frame that reads 0 throughout is a break: one zero character with
//     the break indication, and no new start bit until the line is high again.
// Sampling is a pure function of the signal, so a line can start again from
// any state it kept.
#include <limits>
#include <optional>

#include "core/time.h"
#include "devices/serial_line/line_levels.h"
#include "devices/serial_line/serial_char.h"
#include "devices/serial_line/serial_format.h"

namespace bench {

struct SamplerState {
  enum class Mode : uint8_t { Hunting, AwaitingMark, Resynchronising };
  Mode mode = Mode::Hunting;
  Time at = kBeginning;  // where hunting or waiting starts; the start edge when resynchronising

  static constexpr Time kBeginning = std::numeric_limits<Time>::min();
};

struct SampledChar {
  ReceivedChar received;
  Time startEdge;
  SamplerState next;  // the receiver's state once this character is taken
};

// The next character a receiver in `state` takes from `line`, or nothing if
// the line, as known, gives it none.
std::optional<SampledChar> sampleNextChar(const SamplerState& state, const LineLevels& line,
                                          const SerialFormat& format);

}  // namespace bench
