#include "devices/uart16550/uart16550.h"

#include <algorithm>
#include <iterator>

#include "devices/uart16550/uart_registers.h"

namespace bench {

using namespace uart;

namespace {

constexpr size_t kTransmitFifoDepth = 16;
constexpr uint8_t kTriggerLevels[4] = {1, 4, 8, 14};

template <class Queue>
auto firstArrivingAfter(Queue& q, Time t) {
  return std::upper_bound(q.begin(), q.end(), t, [](Time x, const auto& in) { return x < in.c.arrival; });
}

}  // namespace

// The register file: one case per register, its read side and its write side
// together. `value` is the byte written, or receives the byte read. A read
// changes nothing but `r`, so that predictions can run it on a copy.
Uart16550::Action Uart16550::serve(Registers& r, int offset, bool write, uint8_t& value, Time t, TransmitterStatus tx) {
  const bool dlab = r.lcr & kLcrDlab;
  Action action = Action::None;
  switch (offset & 7) {
    case kRbrThrDll:
      if (dlab) {
        if (write) r.dll = value;
        else value = r.dll;
      } else if (write) {
        r.transmitterEmptySeen = false;
        action = Action::Transmit;
      } else {
        value = r.rx.pop(t);
      }
      break;
    case kIerDlm:
      if (dlab) {
        if (write) r.dlm = value;
        else value = r.dlm;
      } else if (write) {
        // Enabling the transmitter empty interrupt raises it anew if THR is empty.
        if ((value & kIerTransmitterEmpty) && !(r.ier & kIerTransmitterEmpty)) {
          r.transmitterEmptySeen = false;
        }
        r.ier = value & kIerWritable;
      } else {
        value = r.ier;
      }
      break;
    case kIirFcr:
      if (write) {
        action = writeFifoControl(r, value);
      } else {
        value = interruptIdentification(r, t, tx);
        // Reading IIR acknowledges a transmitter empty interrupt it reports.
        if ((value & kIirSourceMask) == kIirTransmitterEmpty) r.transmitterEmptySeen = true;
      }
      break;
    case kLcr:
      if (write) r.lcr = value;
      else value = r.lcr;
      break;
    case kMcr:
      if (write) writeModemControl(r, value);
      else value = r.mcr;
      break;
    case kLsr:  // writing it is for factory tests only, and ignored
      if (!write) {
        value = lineStatus(r, tx);
        r.rx.clearLineErrors();
      }
      break;
    case kMsr:  // read only
      if (!write) {
        value = modemStatusInputs(r) | r.msrDeltas;
        r.msrDeltas = 0;
      }
      break;
    case kScr:
      if (write) r.scr = value;
      else value = r.scr;
      break;
  }
  return action;
}

// Changing the enable bit empties both FIFOs; the other bits are taken only
// while the enable bit is written as 1. The two clear bits clear themselves
// and leave the shift registers alone. DMA mode (bit 3) only changes how the
// RXRDY and TXRDY pins signal, and those are not wired.
Uart16550::Action Uart16550::writeFifoControl(Registers& r, uint8_t value) {
  const bool on = value & kFcrEnable;
  Action action = Action::None;
  if (on != r.fifosOn) {
    r.fifosOn = on;
    r.rx.clear();
    action = Action::ClearTransmitFifo;
  }
  if (on) {
    if (value & kFcrClearReceive) r.rx.clear();
    if (value & kFcrClearTransmit) action = Action::ClearTransmitFifo;
    r.triggerLevel = kTriggerLevels[value >> kFcrTriggerShift];
  }
  return action;
}

void Uart16550::writeModemControl(Registers& r, uint8_t value) {
  const uint8_t before = modemStatusInputs(r);
  r.mcr = value & kMcrWritable;
  const uint8_t after = modemStatusInputs(r);
  const uint8_t changed = before ^ after;
  if (changed & kMsrCts) r.msrDeltas |= kMsrDeltaCts;
  if (changed & kMsrDsr) r.msrDeltas |= kMsrDeltaDsr;
  if ((before & kMsrRi) && !(after & kMsrRi)) r.msrDeltas |= kMsrTrailingRi;
  if (changed & kMsrDcd) r.msrDeltas |= kMsrDeltaDcd;
}

// The pending interrupt of highest priority.
uint8_t Uart16550::interruptIdentification(const Registers& r, Time t, TransmitterStatus tx) {
  const int waiting = r.rx.count();
  uint8_t source = kIirNonePending;
  if ((r.ier & kIerLineStatus) && (r.rx.lineStatus(r.fifosOn) & kLsrLineErrors)) {
    source = kIirLineStatus;
  } else if ((r.ier & kIerReceivedData) && waiting >= (r.fifosOn ? r.triggerLevel : 1)) {
    source = kIirReceivedData;
  } else if ((r.ier & kIerReceivedData) && r.fifosOn && waiting > 0 && t >= timeoutDeadline(r)) {
    source = kIirCharacterTimeout;
  } else if ((r.ier & kIerTransmitterEmpty) && tx.holdingEmpty && !r.transmitterEmptySeen) {
    source = kIirTransmitterEmpty;
  } else if ((r.ier & kIerModemStatus) && r.msrDeltas != 0) {
    source = kIirModemStatus;
  }
  return source | (r.fifosOn ? kIirFifosOn : 0);
}

uint8_t Uart16550::lineStatus(const Registers& r, TransmitterStatus tx) {
  return r.rx.lineStatus(r.fifosOn) | (tx.holdingEmpty ? kLsrHoldingEmpty : 0) | (tx.empty ? kLsrTransmitterEmpty : 0);
}

uint8_t Uart16550::modemStatusInputs(const Registers& r) {
  if (!loopback(r)) return 0;
  return (r.mcr & kMcrRts ? kMsrCts : 0) | (r.mcr & kMcrDtr ? kMsrDsr : 0) | (r.mcr & kMcrOut1 ? kMsrRi : 0) |
         (r.mcr & kMcrOut2 ? kMsrDcd : 0);
}

SerialFormat Uart16550::formatOf(const Registers& r) {
  SerialFormat f;
  const uint32_t divisor = r.dll | (r.dlm << 8);
  f.divisor = divisor == 0 ? 65536 : divisor;  // the 16-bit counter wraps
  f.dataBits = static_cast<uint8_t>(5 + (r.lcr & kLcrWordLength));
  f.stopHalfBits = !(r.lcr & kLcrStopBits) ? 2 : f.dataBits == 5 ? 3 : 4;
  if (r.lcr & kLcrParityEnable) {
    const bool even = r.lcr & kLcrEvenParity;
    if (r.lcr & kLcrStickParity) {
      f.parity = even ? Parity::Space : Parity::Mark;
    } else {
      f.parity = even ? Parity::Even : Parity::Odd;
    }
  }
  return f;
}

bool Uart16550::loopback(const Registers& r) { return r.mcr & kMcrLoopback; }

bool Uart16550::lineBreak(const Registers& r) { return (r.lcr & kLcrBreak) && !loopback(r); }

// Four character times after a byte last went into or out of the FIFO.
Time Uart16550::timeoutDeadline(const Registers& r) {
  const SerialFormat f = formatOf(r);
  return r.rx.lastActivity() + f.span(4 * f.frameHalfBits());
}

bool Uart16550::setUp() const { return (regs_.dll | regs_.dlm) != 0 && !(regs_.lcr & kLcrDlab); }

bool Uart16550::dtr() const { return (regs_.mcr & kMcrDtr) && !loopback(regs_); }

bool Uart16550::rts() const { return (regs_.mcr & kMcrRts) && !loopback(regs_); }

uint8_t Uart16550::read(int offset, Time t) {
  catchUp(t);
  uint8_t value = 0;
  serve(regs_, offset, false, value, t, transmitterAt(t));
  return value;
}

void Uart16550::write(int offset, uint8_t value, Time t) {
  catchUp(t);
  programmed_ = true;
  const Registers before = regs_;
  uint8_t written = value;
  const Action action = serve(regs_, offset, true, written, t, transmitterAt(t));
  if (action == Action::Transmit) transmit(value, t);
  if (action == Action::ClearTransmitFifo) withdrawUnstarted(t);
  const bool formatChanged = formatOf(before) != formatOf(regs_);
  if (formatChanged || loopback(before) != loopback(regs_)) reschedule(t);
  if (output_ != nullptr && lineBreak(before) != lineBreak(regs_)) {
    output_->setBreak(t, lineBreak(regs_));
  }
  if (output_ != nullptr && formatChanged) output_->receiveFormatChanged(t);
}

// The forecast ends where a read would give another value, and also where it
// would start or stop changing the chip: a byte arriving that equals the last
// one read leaves the receive buffer's value alone but makes reading it take
// the byte.
Forecast Uart16550::peek(int offset, Time from, Time horizon) const {
  Snapshot s = snapshotAt(from);
  const Reading first = readAt(s, offset);
  for (Time event = nextEventAfter(s); event != kNever; event = nextEventAfter(s)) {
    if (event >= horizon) return {first.value, horizon};
    s.nextIncoming = absorbArrivals(s.regs, s.nextIncoming, event);
    s.at = event;
    if (readAt(s, offset) != first) return {first.value, event};
  }
  return {first.value, kNever};
}

bool Uart16550::readHasSideEffects(int offset, Time t) const { return readAt(snapshotAt(t), offset).changesChip; }

std::vector<Uart16550::Upcoming> Uart16550::upcomingCharacters(Time from, size_t most) const {
  std::vector<Upcoming> characters;
  const Snapshot s = snapshotAt(from);
  if (!s.regs.fifosOn || loopback(s.regs)) return characters;
  for (int i = 0; i < s.regs.rx.count() && characters.size() < most; ++i) {
    if (s.regs.rx.errorsAt(i)) {
      characters.push_back({from, s.regs.rx.dataAt(i), true});
      return characters;
    }
    characters.push_back({from, s.regs.rx.dataAt(i)});
  }
  for (size_t next = s.nextIncoming; next < incoming_.size() && characters.size() < most; ++next) {
    const ReceivedChar& c = incoming_[next].c;
    if (incoming_[next].looped) continue;
    const bool lineError = c.parityError || c.framingError || c.breakIndication;
    characters.push_back({c.arrival, c.data, lineError});
    if (lineError) break;
  }
  return characters;
}

void Uart16550::deliver(const ReceivedChar& c) {
  incoming_.insert(firstArrivingAfter(incoming_, c.arrival), {c, false});
}

void Uart16550::withdrawAfter(Time t) {
  auto later = firstArrivingAfter(incoming_, t);
  incoming_.erase(std::remove_if(later, incoming_.end(), [](const Incoming& in) { return !in.looped; }),
                  incoming_.end());
}

Uart16550::TransmitterStatus Uart16550::transmitterAt(Time t) const {
  if (outgoing_.empty()) return {true, true};
  const Outgoing& last = outgoing_.back();
  return {last.c.start <= t, last.end <= t};
}

// Takes into the FIFO of `r` the characters from incoming_[next] on that have
// arrived by `t`, adding to `lost` what overruns lose; returns the index of
// the first one still to come.
size_t Uart16550::absorbArrivals(Registers& r, size_t next, Time t, std::vector<OverrunLoss>* lost) const {
  for (; next < incoming_.size() && incoming_[next].c.arrival <= t; ++next) {
    // In loopback the receiver hears only its own transmitter, otherwise only the line.
    if (incoming_[next].looped != loopback(r)) continue;
    std::optional<OverrunLoss> overrun = r.rx.take(incoming_[next].c, r.fifosOn);
    if (overrun && lost) lost->push_back(*overrun);
  }
  return next;
}

std::vector<OverrunLoss> Uart16550::overrunsUntil(Time t) const {
  std::vector<OverrunLoss> lost = overruns_;
  Registers r = regs_;
  absorbArrivals(r, 0, t, &lost);
  return lost;
}

std::vector<OverrunLoss> Uart16550::overrunsUntil(Time t, size_t from) const {
  std::vector<OverrunLoss> lost;
  for (size_t i = from; i < overruns_.size() && overruns_[i].arrival <= t; ++i) lost.push_back(overruns_[i]);
  if (lost.size() + from < overruns_.size()) return lost;
  Registers r = regs_;
  std::vector<OverrunLoss> coming;
  absorbArrivals(r, 0, t, &coming);
  for (size_t i = from > overruns_.size() ? from - overruns_.size() : 0; i < coming.size(); ++i)
    lost.push_back(coming[i]);
  return lost;
}

void Uart16550::catchUp(Time t) {
  incoming_.erase(incoming_.begin(), incoming_.begin() + absorbArrivals(regs_, 0, t, &overruns_));
  while (!outgoing_.empty() && outgoing_.front().end <= t) outgoing_.pop_front();
}

Uart16550::Snapshot Uart16550::snapshotAt(Time t) const {
  Snapshot s{regs_, 0, t};
  s.nextIncoming = absorbArrivals(s.regs, 0, t);
  return s;
}

// The next moment after the snapshot at which some register may read
// differently: an arrival, the transmitter's holding register or shift
// register going empty, or the character timeout.
Time Uart16550::nextEventAfter(const Snapshot& s) const {
  Time next = kNever;
  if (s.nextIncoming < incoming_.size()) next = incoming_[s.nextIncoming].c.arrival;
  if (!outgoing_.empty()) {
    const Outgoing& last = outgoing_.back();
    if (last.c.start > s.at) {
      next = std::min(next, last.c.start);
    } else if (last.end > s.at) {
      next = std::min(next, last.end);
    }
  }
  if (s.regs.fifosOn && s.regs.rx.count() > 0) {
    const Time deadline = timeoutDeadline(s.regs);
    if (deadline > s.at) next = std::min(next, deadline);
  }
  return next;
}

Uart16550::Reading Uart16550::readAt(const Snapshot& s, int offset) const {
  Registers after = s.regs;
  uint8_t value = 0;
  serve(after, offset, false, value, s.at, transmitterAt(s.at));
  return {value, !(after == s.regs)};
}

void Uart16550::transmit(uint8_t value, Time t) {
  const size_t capacity = regs_.fifosOn ? kTransmitFifoDepth : 1;
  const auto waiting =
      std::count_if(outgoing_.begin(), outgoing_.end(), [t](const Outgoing& o) { return o.c.start > t; });
  if (static_cast<size_t>(waiting) == capacity) {
    if (regs_.fifosOn) {
      report(t, "byte written to the transmitter while its FIFO is full: the byte is lost");
      return;
    }
    report(t, "byte written to the transmitter while its holding register is full: "
              "the byte there is lost");
    withdrawUnstarted(t);
  }
  enqueue(value, t);
}

// The shift register takes the byte as soon as it has sent the ones before.
void Uart16550::enqueue(uint8_t written, Time t) {
  const SerialFormat f = formatOf(regs_);
  Time burstStart = t;
  int64_t halfBits = 0;
  if (!outgoing_.empty() && t < outgoing_.back().end) {
    const Outgoing& last = outgoing_.back();
    if (last.c.format == f) {
      burstStart = last.burstStart;
      halfBits = last.halfBitsIntoBurst + f.frameHalfBits();
    } else {
      burstStart = last.end;
    }
  }
  const SerialChar c{burstStart + f.span(halfBits), static_cast<uint8_t>(written & ((1u << f.dataBits) - 1)), f};
  const bool looped = loopback(regs_);
  const Time end = burstStart + f.span(halfBits + f.frameHalfBits());
  outgoing_.push_back({written, c, looped, burstStart, halfBits, end});
  if (looped) {
    const ReceivedChar back{end, c.data};
    incoming_.insert(firstArrivingAfter(incoming_, back.arrival), {back, true});
  } else if (output_ != nullptr) {
    output_->send(c);
  }
}

// Removes the bytes the shift register has not taken by `t`, and returns them.
std::deque<uint8_t> Uart16550::withdrawUnstarted(Time t) {
  std::deque<uint8_t> bytes;
  auto first = std::find_if(outgoing_.begin(), outgoing_.end(), [t](const Outgoing& o) { return o.c.start > t; });
  if (first == outgoing_.end()) return bytes;
  const Time shifting = first == outgoing_.begin() ? t : std::prev(first)->end;
  const bool wentOut = std::any_of(first, outgoing_.end(), [](const Outgoing& o) { return !o.looped; });
  for (auto o = first; o != outgoing_.end(); ++o) bytes.push_back(o->written);
  outgoing_.erase(first, outgoing_.end());
  std::erase_if(incoming_, [shifting](const Incoming& in) { return in.looped && in.c.arrival > shifting; });
  if (wentOut && output_ != nullptr) output_->unsend(t);
  return bytes;
}

// Bytes still waiting go out with the current frame, speed and loopback.
void Uart16550::reschedule(Time t) {
  for (uint8_t written : withdrawUnstarted(t)) enqueue(written, t);
}

void Uart16550::report(Time t, std::string_view what) const {
  if (misuse_) misuse_(t, what);
}

}  // namespace bench
