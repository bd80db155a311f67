#pragma once
// The transmit data signal of one end of a line: idle high, each character
// as its start bit (low), data bits least significant first, parity bit and
// stop bit (high), and held low while the sender sets a break, whatever the
// shift register is doing meanwhile.
#include <optional>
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

  // The changes of level one after another, in time order, from an idle
  // (high) start, found in one pass over the characters and the breaks.
  // The waveform must outlive it and stay as it is meanwhile.
  class Changes {
   public:
    explicit Changes(const TransmitWaveform& waveform);
    // The next change; nullopt once there is none.
    std::optional<LevelChange> next();

   private:
    // Character `index` is the one whose edges come next.
    void enter(size_t index);

    const TransmitWaveform& waveform_;
    bool line_ = true;       // the level on the line
    bool charLevel_ = true;  // what the characters alone give
    size_t char_ = 0;        // the character whose edge comes next
    uint32_t levels_ = 0;    // its bits' levels (SerialChar::frameLevels)
    uint32_t edges_ = 0;     // its bits still to come at which its level changes, the start bit included
    Time edge_ = kNever;     // when the lowest of them begins; kNever past the last character
    size_t breakEdge_ = 0;   // the break edge that comes next
  };

 private:
  bool breakAt(Time t) const;

  std::vector<SerialChar> chars_;
  std::vector<Time> breakEdges_;  // set at even indices, released at odd ones
};

}  // namespace bench
