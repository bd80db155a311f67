/*
 * Models a receive queue as a ring of slots, with error bits that move from a byte's slot to the
 * latched status when it reaches the top. take() and pop() both end in that move whenever the top
 * byte changes, so lineStatus() only has to combine what is latched.
 */
#include "devices/uart16550/receive_fifo.h"

#include "devices/uart16550/uart_registers.h"

namespace bench {

using namespace uart;

std::optional<OverrunLoss> ReceiveFifo::take(const ReceivedChar& c, bool fifoMode) {
  const uint8_t errors = (c.parityError ? kLsrParityError : 0) | (c.framingError ? kLsrFramingError : 0) |
                         (c.breakIndication ? kLsrBreak : 0);
  if (count_ == (fifoMode ? kDepth : 1)) {
    errors_ |= kLsrOverrun;
    if (fifoMode) return OverrunLoss{c.arrival, c.arrival, c.data};
    // Copied before the new byte overwrites the slot.
    const OverrunLoss lost{c.arrival, slots_[head_].arrival, slots_[head_].data};
    slots_[head_] = {c.data, errors, c.arrival};
    showTopErrors();
    return lost;
  }
  slots_[(head_ + count_) % kDepth] = {c.data, errors, c.arrival};
  ++count_;
  errorInFifo_ = errorInFifo_ || errors != 0;
  lastActivity_ = c.arrival;
  if (count_ == 1) showTopErrors();
  return std::nullopt;
}

uint8_t ReceiveFifo::pop(Time t) {
  // An empty read leaves lastActivity_ alone.
  if (count_ == 0) return lastRead_;
  lastRead_ = slots_[head_].data;
  head_ = (head_ + 1) % kDepth;
  --count_;
  lastActivity_ = t;
  if (count_ > 0) showTopErrors();
  return lastRead_;
}

void ReceiveFifo::clear() {
  count_ = 0;
  errorInFifo_ = false;
}

// The top byte's errors have already left its slot, so bit 7 stays set only for bytes further
// down.
void ReceiveFifo::clearLineErrors() {
  errors_ = 0;
  errorInFifo_ = false;
  for (int i = 0; i < count_; ++i) {
    errorInFifo_ = errorInFifo_ || slots_[(head_ + i) % kDepth].errors != 0;
  }
}

uint8_t ReceiveFifo::lineStatus(bool fifoMode) const {
  return (count_ > 0 ? kLsrDataReady : 0) | errors_ | (fifoMode && errorInFifo_ ? kLsrErrorInFifo : 0);
}

void ReceiveFifo::showTopErrors() {
  errors_ |= slots_[head_].errors;
  slots_[head_].errors = 0;
}

}  // namespace bench
