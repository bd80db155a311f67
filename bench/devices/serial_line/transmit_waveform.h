#pragma once
// The transmit data signal of one end of a line: idle high, each character
// as its start bit (low), data bits least significant first, parity bit and
// stop bit (high), and held low while the sender sets a break, whatever the
// shift register is doing meanwhile.
#include <vector>

#include "core/time.h"
#include "devices/serial_line/line_levels.h"
#include "devices/serial_line/serial_char.h"

namespace bench {

class TransmitWaveform final : public LineLevels {
 public:
  // Characters come in order and do not overlap.
  void add(const SerialChar& c);
  void removeStartingAfter(Time t);
  // Break changes come in time order.
  void setBreak(Time t, bool on);

  // Every character sent, in order.
  const std::vector<SerialChar>& chars() const { return chars_; }
  // The character on the line at `t`, or nullptr between characters.
  const SerialChar* charAt(Time t) const;

  bool level(Time t) const override;
  Time nextChange(Time t) const override;

 private:
  bool breakAt(Time t) const;

  std::vector<SerialChar> chars_;
  std::vector<Time> breakEdges_;  // set at even indices, released at odd ones
};

}  // namespace bench
