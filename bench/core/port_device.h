#pragma once
// A device on the I/O port space of a simulated PC.
#include <cstdint>

#include "core/time.h"
#include "link/channel.h"

namespace bench {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual bool claims(uint16_t port) const = 0;
  virtual uint8_t read(uint16_t port, Time t) = 0;
  virtual void write(uint16_t port, uint8_t value, Time t) = 0;
  // What a read at t would give, and until when further reads give the same,
  // assuming no writes and no reads with side effects meanwhile. A device may
  // look no further than `horizon` and end the forecast there.
  virtual Forecast peek(uint16_t port, Time t, Time horizon) const = 0;
  virtual bool readHasSideEffects(uint16_t, Time) const { return false; }
  // Whether the port reads back what the program last wrote to it and
  // nothing else changes it (a latch): the program may then answer its own
  // reads after its writes.
  virtual bool isLatch(uint16_t) const { return false; }
  // How soon what the port reads can show something another PC did (over a
  // serial line): its forecasts reach no further than where the other
  // programs are plus this. kNever: nothing another PC does reaches it.
  virtual Time lagBehindOtherPcs(uint16_t) const { return kNever; }
  // For a port of a receive FIFO: the characters it will hold from `from`
  // until at most `limit`, so that the program can serve its reads itself.
  // False when the device has none to describe.
  virtual bool receiveQueue(uint16_t, Time /*from*/, Time /*limit*/, benchlink::ReceiveQueue&) const { return false; }
};

}  // namespace bench
