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
  // Forgets the first `n` characters, which nothing reads any more: the
  // waveform before their end is no longer known.
  void forgetFirst(size_t n);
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
  // The waveform must outlive it; it may grow meanwhile, and change after
  // the changes taken.
  class Changes {
   public:
    explicit Changes(const TransmitWaveform& waveform) : waveform_(waveform) {}
    // The next change before `before`; nullopt once there is none (yet).
    // What the waveform holds before `before` must no longer change.
    std::optional<LevelChange> next(Time before = kNever);
    // How many characters are passed, every edge of them taken.
    size_t passed() const { return char_; }
    // The waveform forgot its first `n` characters, all of them passed.
    void forgotten(size_t n) { char_ -= n; }

   private:
    // Reads the character whose edges come next: until one of its edges is
    // passed it may still be replaced, or come.
    void enter();

    const TransmitWaveform& waveform_;
    bool line_ = true;       // the level on the line
    bool charLevel_ = true;  // what the characters alone give
    size_t char_ = 0;        // the character whose edge comes next
    bool begun_ = false;     // an edge of it is passed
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
