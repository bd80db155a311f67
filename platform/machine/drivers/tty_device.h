#pragma once
// The calls a UART over a tty makes of the kernel, one per operation, each
// telling whether the device is still there: the seam between the register
// logic (tty_uart.h) and the tty itself (kernel_tty.h), where a test puts a
// fake that records the calls and plays a device pulled out and back.
//
// Principles of operation:
// - Every call but open() and close() answers Outcome: done; refused, the
//   device does not do it (a pseudo-terminal has no modem lines, a full
//   output queue, a speed the driver lacks) and is still there; gone, the
//   device went away (EIO, ENODEV, ENXIO, a hang-up). After gone, only
//   close() and open() are called.
// - open() finds the device anew at its path (a link is followed again);
//   nothing else opens or closes it.
//
// Calls:
//   open(error)               opens and locks the device, setting nothing;
//                             false and one line in `error`
//   close()                   closes it (the modem lines stay as they are)
//   descriptor()              what to wait on with poll(), -1 when closed
//   setModemLines(dtr, rts)   DTR and RTS on or off, both in one call
//   setLine(format)           a raw line at the format's speed and frame,
//                             one change; nullptr: the device's own speed
//   read(into, size, got)     takes what has arrived, never waits; got 0
//                             when nothing waits
//   write(byte)               queues one byte for sending, never waits
//   outputQueued(bytes)       bytes queued and not yet sent
//   modemLines(lines)         the input lines, as TIOCM_CTS and the rest
//   flush(input, output)      drops what waits in either direction
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/drivers/tty_line.h"

namespace platform {

class TtyDevice {
 public:
  enum class Outcome { done, refused, gone };

  virtual ~TtyDevice() = default;
  virtual bool open(std::string& error) = 0;
  virtual void close() = 0;
  virtual int descriptor() const = 0;
  virtual Outcome setModemLines(bool dtr, bool rts) = 0;
  virtual Outcome setLine(const LineFormat* format) = 0;
  virtual Outcome read(uint8_t* into, size_t size, size_t& got) = 0;
  virtual Outcome write(uint8_t byte) = 0;
  virtual Outcome outputQueued(int& bytes) = 0;
  virtual Outcome modemLines(int& lines) = 0;
  virtual Outcome flush(bool input, bool output) = 0;
};

}  // namespace platform
