#include "devices/host_pty/pty_serial_end.h"

#include <algorithm>

namespace bench {

namespace {

// The divisor a 16550's latch gives when it holds 0, its reset value.
constexpr uint32_t kUnsetDivisor = 65536;
constexpr size_t kDropAtOnce = 4096;

}  // namespace

void PtySerialEnd::attach(SerialOutput* output) {
  output_ = output;
  lineFree_ = 0;
}

void PtySerialEnd::takeInput(Time earliest) {
  const SerialFormat format = uart_.receiveFormat();
  scratch_.clear();
  if (output_ == nullptr || format.divisor == kUnsetDivisor) {
    pty_.read(scratch_, kDropAtOnce);  // nobody on the line could take them
    return;
  }
  const Time room = earliest + kBacklog - std::max(lineFree_, earliest);
  if (room <= 0) return;
  pty_.read(scratch_, static_cast<size_t>(room / format.frameTime()) + 1);
  for (uint8_t byte : scratch_) {
    const SerialChar c{std::max(lineFree_, earliest), byte, format};
    lineFree_ = c.end();
    output_->send(c);
  }
}

void PtySerialEnd::passOutput(Time settled) {
  scratch_.clear();
  while (!toHost_.empty() && toHost_.front().arrival <= settled) {
    scratch_.push_back(toHost_.front().data);
    toHost_.pop_front();
  }
  pty_.write(scratch_);
}

// A break is no byte; a character with a framing error is passed as read,
// as a raw tty that is not told to mark errors does.
void PtySerialEnd::deliver(const ReceivedChar& c) {
  if (!c.breakIndication) toHost_.push_back(c);
}

void PtySerialEnd::withdrawAfter(Time t) {
  while (!toHost_.empty() && toHost_.back().arrival > t) toHost_.pop_back();
}

}  // namespace bench
