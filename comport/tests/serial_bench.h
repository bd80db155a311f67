#pragma once
// What the serial tests read from a bench run: one program's port accesses,
// the PutChar pacing in them, and the bytes on a serial line.
//
//   portAccesses(run, n)      program n's ports.log lines, in order, with every
//                             skipped poll loop ("repeats") written out again
//   pacedWrite(log, i, base)  whether log[i] is a write to base+0 made as
//                             PutChar makes it: at most 50 reads of base+4
//                             right before it, each that saw bit 5 clear
//                             followed by at least 1 ms, and the write at once
//                             after a read with bit 5 set or 1 ms after the 50th
//   writesTo(log, port)       indexes of the writes to port
//   benchHasSerialLines()     pcbench --help mentions --line
//   lineBytes(run, name)      line-NAME.log: every character on that line,
//                             with how and when the receiver lost it, if it did
//   bytesFrom(bytes, end)     the bytes one end sent ("1:1" for program 1's
//                             COM1, "peer" for a scripted peer), as a string
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench_harness.h"

namespace serialbench {

struct PortAccess {
  double time;  // us
  bool read;
  uint16_t port;
  uint8_t value;
};

std::vector<PortAccess> portAccesses(const testsupport::BenchRun& run, int program = 1);
testing::AssertionResult pacedWrite(const std::vector<PortAccess>& log, size_t write, uint16_t base);
std::vector<size_t> writesTo(const std::vector<PortAccess>& log, uint16_t port);

bool benchHasSerialLines();

struct LineByte {
  double start, end;  // us
  std::string from, to;
  uint8_t value;
  std::string lost;   // "cut", "overrun" or empty
  double lostAt = 0;  // us
};

std::vector<LineByte> lineBytes(const testsupport::BenchRun& run, const std::string& name = "1-1");
std::string bytesFrom(const std::vector<LineByte>& bytes, const std::string& end);

// Skips a test on a bench without UARTs and serial lines.
class SerialLineTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!benchHasSerialLines()) GTEST_SKIP() << "pcbench has no serial lines (--line) yet";
  }
};

}  // namespace serialbench
