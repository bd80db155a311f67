#pragma once
// The receive side of a 16550 behind its shift register: the 16-byte receive
// FIFO (or, with FIFOs off, the one-byte receive buffer) and the line status
// error bits.
//
// Each byte keeps its own parity, framing and break flags; they show in the
// line status register when the byte reaches the top of the FIFO, and bit 7
// tells that some byte in the FIFO came with an error. Reading the line status
// register clears the error bits. A byte arriving while the FIFO is full is
// lost and sets overrun; with FIFOs off it replaces the unread byte instead,
// which is lost. take() tells which byte an overrun lost.
#include <array>
#include <cstdint>
#include <optional>

#include "core/time.h"
#include "devices/serial_line/serial_char.h"

namespace bench {

// A byte lost to an overrun: when, and the byte with its own arrival.
struct OverrunLoss {
  Time at;
  Time arrival;
  uint8_t data;
  bool operator==(const OverrunLoss&) const = default;
};

class ReceiveFifo {
 public:
  static constexpr int kDepth = 16;

  // The byte an overrun lost, if `c` found the FIFO full.
  std::optional<OverrunLoss> take(const ReceivedChar& c, bool fifoMode);
  // What a read of the receive buffer register gives: the top byte, popped,
  // or the last byte read again when there is none.
  uint8_t pop(Time t);
  void clear();
  void clearLineErrors();

  int count() const { return count_; }
  // Entry `i` from the top (0 is the next to be read): its byte and the line
  // status bits that came with it.
  uint8_t dataAt(int i) const { return slots_[(head_ + i) % kDepth].data; }
  uint8_t errorsAt(int i) const { return slots_[(head_ + i) % kDepth].errors; }
  // Data ready, overrun, parity, framing, break, and bit 7 in FIFO mode.
  uint8_t lineStatus(bool fifoMode) const;
  // The last time a byte went in or out, for the character timeout.
  Time lastActivity() const { return lastActivity_; }

  bool operator==(const ReceiveFifo&) const = default;

 private:
  struct Entry {
    uint8_t data = 0;
    uint8_t errors = 0;  // line status bits not yet shown
    Time arrival = 0;
    bool operator==(const Entry&) const = default;
  };

  void showTopErrors();

  std::array<Entry, kDepth> slots_{};
  uint8_t head_ = 0;
  uint8_t count_ = 0;
  uint8_t errors_ = 0;  // latched line status bits 1-4
  bool errorInFifo_ = false;
  uint8_t lastRead_ = 0;
  Time lastActivity_ = 0;
};

}  // namespace bench
