#pragma once
// What the bench shows and records of one UART: its lines in the panel
// beside the screen, and its record uart-N-K.json:
//   {"port": "3f8", "overruns": 2,
//    "lost": [{"time": 61.2, "byte": "41", "by": "overrun"}, ...],
//    "misuse": [{"time": 3.1, "what": "..."}, ...]}
// "lost" holds every byte the UART did not get, in time order: by "overrun"
// when its receive FIFO (or buffer) was full, by "cut" when the line was cut
// while the far end sent it; times are in seconds.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/time.h"
#include "devices/uart16550/uart16550.h"

namespace bench {

struct UartLoss {
  Time at;
  uint8_t byte;
  const char* by;  // "overrun" or "cut"
};

struct UartMisuse {
  Time at;
  std::string what;
};

// A speed and frame: "9600 8N1", "110 7E1.5".
std::string formatText(const SerialFormat& f);

// "COM1 at 3f8", its speed and frame ("9600 8N1", or "not set up yet
// (1.75781 5N1)" while it holds its reset state) and its overrun count.
std::vector<std::string> describeUart(int com, uint16_t base, const Uart16550& uart);

// The record uart-N-K.json; sorts `lost` by time.
void writeUartRecord(std::ostream& out, uint16_t base, size_t overruns, std::vector<UartLoss> lost,
                     const std::vector<UartMisuse>& misuse);

}  // namespace bench
