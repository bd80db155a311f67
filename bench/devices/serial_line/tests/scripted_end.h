#pragma once
// A line end for the tests that plays given characters and keeps what it
// receives, as a scripted peer would.
#include <initializer_list>
#include <vector>

#include "devices/serial_line/serial_endpoint.h"

namespace bench::testing {

inline double bitNs(int divisor) { return divisor * 1e9 / 115200; }

struct ScriptedEnd final : SerialEndpoint {
  explicit ScriptedEnd(SerialFormat f) : format(f) {}

  SerialFormat receiveFormat() const override { return format; }
  void deliver(const ReceivedChar& c) override { received.push_back(c); }
  void withdrawAfter(Time t) override {
    std::erase_if(received, [t](const ReceivedChar& c) { return c.arrival > t; });
  }
  void attach(SerialOutput* o) override { output = o; }

  // Sends `bytes` back to back from `start`.
  void send(Time start, std::initializer_list<uint8_t> bytes) {
    int64_t halfBits = 0;
    for (uint8_t b : bytes) {
      output->send({start + format.span(halfBits), b, format});
      halfBits += format.frameHalfBits();
    }
  }

  SerialFormat format;
  SerialOutput* output = nullptr;
  std::vector<ReceivedChar> received;
};

}  // namespace bench::testing
