#pragma once
// Shared by the UART tests: a transmit data sink that records what the chip
// sends, and the chip's programming in a line.
#include <vector>

#include "devices/serial_line/serial_endpoint.h"
#include "devices/uart16550/uart16550.h"
#include "devices/uart16550/uart_registers.h"

namespace bench::testing {

// Nanoseconds per bit at a divisor, as the 115200 bit/s base rate gives it.
inline double bitNs(int divisor) { return divisor * 1e9 / 115200; }

struct RecordingOutput final : SerialOutput {
  std::vector<SerialChar> sent;
  std::vector<Time> formatChanges;
  void send(const SerialChar& c) override { sent.push_back(c); }
  void unsend(Time t) override {
    std::erase_if(sent, [t](const SerialChar& c) { return c.start > t; });
  }
  void setBreak(Time, bool) override {}
  void receiveFormatChanged(Time t) override { formatChanges.push_back(t); }
};

// The divisor, 8 data bits, no parity, 1 stop bit; FIFOs on with the given
// FIFO control byte (0 leaves them off).
inline void program(Uart16550& uart, uint8_t divisor, uint8_t fifoControl, Time t = 0) {
  uart.write(uart::kLcr, 0x80, t);
  uart.write(uart::kRbrThrDll, divisor, t);
  uart.write(uart::kIerDlm, 0x00, t);
  uart.write(uart::kLcr, 0x03, t);
  uart.write(uart::kIirFcr, fifoControl, t);
}

}  // namespace bench::testing
