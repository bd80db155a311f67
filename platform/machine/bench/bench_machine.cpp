#include "machine/bench/bench_machine.h"

#include <algorithm>

namespace platform {

using benchlink::kPortAccessNs;
using benchlink::Op;
using QueueRead = ReadForecasts::QueueRead;

BenchMachine* BenchMachine::attach() {
  std::optional<benchlink::ChannelWriter> writer = benchlink::ChannelWriter::attach();
  if (!writer) return nullptr;
  static BenchMachine* machine = new BenchMachine(*writer);
  return machine;
}

BenchMachine::BenchMachine(const benchlink::ChannelWriter& writer)
    : writer_(writer),
      clock_(writer_.clock()),
      reference_(writer_.flags() & benchlink::kReference),
      snapshots_(writer_.screen().state()),
      trace_(writer_, !reference_ && (writer_.flags() & benchlink::kLogCachedReads),
             writer_.flags() & benchlink::kPaced) {}

void BenchMachine::publish() { writer_.publishClock(trace_.publishable(clock_)); }

void BenchMachine::waitForBench() { writer_.waitForBench(trace_.publishable(clock_)); }

void BenchMachine::append(Op op, uint16_t port, uint8_t value, uint32_t arg) {
  trace_.ship(clock_);
  writer_.append({clock_, arg, port, op, value}, [this] { return trace_.publishable(clock_); });
}

// Called before every step that takes time or waits.
void BenchMachine::publishScreen() {
  if (!snapshots_.due()) return;
  const std::optional<uint32_t> snapshot = snapshots_.take(writer_, [this] {
    append(Op::Drain, 0, 0);
    waitForBench();
  });
  if (snapshot) append(Op::Screen, 0, 0, *snapshot);
}

// The plain bench's read or key poll: asked, and answered by the value alone.
uint8_t BenchMachine::askPlainly(Op op, uint32_t input) {
  publishScreen();
  append(op, static_cast<uint16_t>(input), 0);
  waitForBench();
  const uint8_t value = writer_.reply().value;
  clock_ += kPortAccessNs;
  publish();
  return value;
}

uint8_t BenchMachine::ask(Op op, uint32_t input) {
  append(op, static_cast<uint16_t>(input), 0);
  waitForBench();
  return forecasts_.take(op, input, writer_.reply());
}

uint8_t BenchMachine::inportb(uint16_t port) {
  if (reference_) return askPlainly(Op::In, port);
  publishScreen();
  uint8_t value;
  bool logged = trace_.enabled();  // by this side; the bench logs what it answered or carried out
  const QueueRead queued = forecasts_.fromQueue(port, clock_, value);
  if (queued == QueueRead::Character) {
    append(Op::InLocal, port, value);
    logged = false;
  } else if (queued == QueueRead::None && !forecasts_.predict(port, clock_, value)) {
    value = ask(Op::In, port);
    logged = false;
  }
  clock_ += kPortAccessNs;
  noteRead(port, value, logged);
  publish();
  return value;
}

bool BenchMachine::keyWaiting() {
  if (reference_) return askPlainly(Op::KeyPoll, kKeyInput) != 0;
  publishScreen();
  uint8_t value;
  if (!forecasts_.predict(kKeyInput, clock_, value)) value = ask(Op::KeyPoll, kKeyInput);
  clock_ += kPortAccessNs;
  noteRead(kKeyInput, value, false);
  publish();
  return value != 0;
}

void BenchMachine::outportb(uint16_t port, uint8_t value) {
  publishScreen();
  if (reference_) {
    append(Op::Out, port, value);
    clock_ += kPortAccessNs;
    publish();
    return;
  }
  trace_.forget(clock_);
  append(Op::Out, port, value);
  forecasts_.written(port, value);
  clock_ += kPortAccessNs;
  publish();
}

void BenchMachine::delay(uint16_t ms) {
  publishScreen();
  if (reference_) {
    clock_ += int64_t{ms} * 1'000'000;
    publish();
    return;
  }
  trace_.delay(ms, clock_);
  clock_ += int64_t{ms} * 1'000'000;
  trace_.tellIfOverdue(clock_);
  publish();
}

int BenchMachine::readKey() {
  snapshots_.changed();  // scanf echoes keys without telling
  publishScreen();
  if (reference_) {
    append(Op::KeyWait, 0, 0);
    waitForBench();
    clock_ = std::max(clock_, writer_.reply().time);
    publish();
    return writer_.reply().value;
  }
  trace_.forget(clock_);
  uint8_t code = ask(Op::KeyWait, kKeyInput);
  forecasts_.forget(kKeyInput);
  clock_ = std::max(clock_, writer_.reply().time);
  publish();
  return code;
}

const uint16_t* BenchMachine::biosComTable() { return writer_.biosCom(); }

Screen& BenchMachine::screen() { return writer_.screen(); }

void BenchMachine::recordEnd(EndHow how, int status) {
  publishScreen();
  append(Op::End, 0, static_cast<uint8_t>(how), static_cast<uint32_t>(status));
  publish();
}

// Poll loops. The last reads are kept; once enough of them repeat one round
// of up to kLongestRound reads with the same values, the clock skips whole
// rounds, up to the first moment at which one of those inputs may change.
void BenchMachine::noteRead(uint32_t input, uint8_t value, bool logged) {
  trace_.note(input, value, logged, clock_);
  const int length = trace_.length();
  if (length >= 4 * kLongestRound && length % kLongestRound == 0) jumpOverRounds();
}

void BenchMachine::jumpOverRounds() {
  for (int round = 1; round <= kLongestRound; ++round) {
    bool repeats = true;
    for (int back = 0; back + round < 4 * round && repeats; ++back) {
      const benchlink::TracedRead &now = trace_.back(back), &before = trace_.back(back + round);
      repeats = now.input == before.input && now.value == before.value;
    }
    if (!repeats) continue;

    int64_t end = benchlink::kNever;
    for (int back = 0; back < round; ++back)
      end = std::min(end, forecasts_.end(trace_.back(back).input, trace_.back(back).value, clock_));
    const int64_t roundTime = round * kPortAccessNs;
    const int64_t rounds = end == benchlink::kNever ? 0 : std::min<int64_t>((end - clock_) / roundTime, UINT32_MAX);
    if (rounds > 0) {
      trace_.jumped(static_cast<unsigned>(round), static_cast<uint32_t>(rounds), clock_);
      clock_ += rounds * roundTime;
      return;
    }
    trace_.ship(clock_);
    if (end == benchlink::kNever) {
      // Nothing this loop reads will ever change: tell the bench, which ends
      // the run of this program or answers once something may change.
      append(Op::Idle, static_cast<uint16_t>(round), 0);
      waitForBench();
    }
    trace_.forget(clock_);
    return;
  }
  trace_.ship(clock_);  // the history is kept short
}

}  // namespace platform
