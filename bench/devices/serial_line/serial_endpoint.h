#pragma once
// The seam between a serial line and the device at one of its ends: a UART,
// or a scripted peer that plays bytes at given times.
//
// Everything crosses ahead of time, so that a reader of either device can be
// told exactly what it will see:
//   - an end hands its line each character as soon as the character's start
//     time is decided (for a UART: when it is written to the transmitter);
//   - the line hands the other end each character that end's receiver will
//     take, with its arrival time, as soon as the waveform decides it.
// Either side may take back what has not happened yet: an end withdraws
// characters that have not started (its transmit FIFO was cleared or
// reprogrammed), the line withdraws deliveries that have not arrived (a later
// character, a break, a cut or a reprogrammed receiver changed what will be
// sampled). Calls come in non-decreasing virtual time, and what is withdrawn
// always lies after the time of the call that withdraws it, so nothing a
// reader has already seen is ever taken back.
#include "core/time.h"
#include "devices/serial_line/serial_char.h"

namespace bench {

// What an end drives: the line's side of the seam, given to the end by attach().
class SerialOutput {
 public:
  // A character the end sends; it starts no earlier than the previous one ends.
  virtual void send(const SerialChar& c) = 0;
  // Takes back every character sent with a start after `t`.
  virtual void unsend(Time t) = 0;
  // From `t` on the end holds its transmit data low (a break), or releases it.
  virtual void setBreak(Time t, bool on) = 0;
  // The end's receiver samples with a new receiveFormat() from `t` on.
  virtual void receiveFormatChanged(Time t) = 0;

 protected:
  ~SerialOutput() = default;
};

// The device at an end: the end's side of the seam.
class SerialEndpoint {
 public:
  // Speed and frame the end's receiver samples with.
  virtual SerialFormat receiveFormat() const = 0;
  // A character the receiver will have at c.arrival; arrivals come in order.
  virtual void deliver(const ReceivedChar& c) = 0;
  // Forgets every delivery with an arrival after `t`.
  virtual void withdrawAfter(Time t) = 0;
  // Connects the end's transmit data to `output`; nullptr disconnects it.
  virtual void attach(SerialOutput* output) = 0;

 protected:
  ~SerialEndpoint() = default;
};

}  // namespace bench
