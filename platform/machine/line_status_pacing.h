#pragma once
// When the machine may wait before answering a program's read of a 16550's
// line status: the program polls it in a loop, and until a byte comes in it
// only shows what it showed the last time.
//
// Principles of operation:
// - A read of line status (offset 5) is idle when the two accesses to the
//   same UART just before it were also line status reads, and both showed
//   no byte received and the transmitter empty (kIdleLineStatus): the
//   program is in a loop that polls the register, which keeps its value. A
//   write, a read of another register (the receive buffer, say) or a status
//   with data ready or a byte still going out starts the count again: a
//   program that has just sent a probe sees its line status at once, as it
//   would on DOS, and so does one that looks once between other work
//   (comwatch looks twice between probes and never waits; its delays pace
//   it).
// - Through a tty the machine waits in poll() on the tty and the terminal,
//   woken at once by a byte, a hang-up or a key; kTtyWait bounds what
//   nothing wakes it for (the modem status lines, a resize's redraw).
// - On raw ports nothing tells a byte's arrival: the machine sleeps at most
//   kRawSleep, watching only the terminal. The bound is the worst case of a
//   16550 that receives back to back at 115200, the fastest speed the
//   programs set: a byte every kFastestByte, and a byte completed just after
//   the read that found the receiver empty. The next read then comes
//   kRawSleep plus the wake-up's lateness (kWakeTail, above the p99.9 the
//   delay benchmark measures for such a sleep) plus the program's own loop
//   (kLoopAllowance) later, and finds at most kReceiveTrigger bytes: the
//   FIFO never passes the trigger level a driver would have been woken at.
//
// Calls:
//   accessed(offset, value)  every access to the UART's registers, in order;
//                            reads with the value they gave
//   wrote(offset)            likewise for a write
//   idleRead(offset)         the read about to happen at `offset` is idle
#include <cstdint>

namespace platform {

class LineStatusPacing {
 public:
  static constexpr int kLineStatus = 5;
  static constexpr uint8_t kIdleLineStatus = 0x60;  // transmitter empty, no byte received
  static constexpr int64_t kFastestByte = 86'806;   // ns: ten bits at 115200
  static constexpr int kReceiveTrigger = 14;
  static constexpr int64_t kWakeTail = 100'000;      // ns
  static constexpr int64_t kLoopAllowance = 50'000;  // ns
  static constexpr int64_t kRawSleep = 1'000'000;    // ns
  static constexpr int64_t kTtyWait = 5'000'000;     // ns
  static constexpr int kIdleBefore = 2;              // idle line status reads before one that may wait
  static_assert(kRawSleep + kWakeTail + kLoopAllowance < kReceiveTrigger * kFastestByte,
                "a raw sleep must end before the FIFO can hold more than its trigger level");

  void accessed(int offset, uint8_t value) {
    idleReads_ = offset == kLineStatus && value == kIdleLineStatus ? idleReads_ + 1 : 0;
  }
  void wrote(int /*offset*/) { idleReads_ = 0; }
  bool idleRead(int offset) const { return offset == kLineStatus && idleReads_ >= kIdleBefore; }

 private:
  int idleReads_ = 0;  // line status reads in a row that showed kIdleLineStatus
};

}  // namespace platform
