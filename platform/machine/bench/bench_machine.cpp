#include "machine/bench/bench_machine.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace platform {

using benchlink::kPortAccessNs;
using benchlink::Op;

namespace {

#if defined(__x86_64__)
// PREFETCHW, which some early x86-64 processors do not have.
const bool kPrefetchesForWrite = [] {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_PRFCHW) != 0;
}();
#endif

// Takes a line of a ring for writing eight lines before it is written, once
// per line: the bench read it the last time round, and a store into it
// would wait until the line came back from the bench's cache.
template <class T, size_t N>
void takeAhead(T (&ring)[N], uint64_t slot) {
  static_assert(64 % sizeof(T) == 0, "slots fill whole cache lines");
  constexpr uint64_t kPerLine = 64 / sizeof(T);
  if (slot % kPerLine != 0) return;
  const T& ahead = ring[(slot + 8 * kPerLine) % N];
#if defined(__x86_64__)
  if (kPrefetchesForWrite) asm volatile("prefetchw %0" : : "m"(ahead));
#else
  __builtin_prefetch(&ahead, 1);
#endif
}

}  // namespace

BenchMachine* BenchMachine::attach() {
  const char* name = std::getenv(benchlink::kEnvironmentName);
  if (name == nullptr) return nullptr;
  int socket = -1, memory = -1;
  if (std::sscanf(name, "%d:%d", &socket, &memory) != 2) return nullptr;
  void* mapped = mmap(nullptr, sizeof(benchlink::Region), PROT_READ | PROT_WRITE, MAP_SHARED,
                      memory, 0);
  close(memory);
  if (mapped == MAP_FAILED) return nullptr;
  auto* region = static_cast<benchlink::Region*>(mapped);
  if (region->magic != benchlink::kMagic) return nullptr;
  unsetenv(benchlink::kEnvironmentName);
  static BenchMachine* machine = new BenchMachine(region, socket);
  return machine;
}

BenchMachine::BenchMachine(benchlink::Region* region, int socket)
    : region_(region),
      socket_(socket),
      reference_(region->flags & benchlink::kReference),
      logReads_(!reference_ && (region->flags & benchlink::kLogCachedReads)),
      longestUntold_(region->flags & benchlink::kPaced ? kPacedUntold : kLongestUntold) {
  clock_ = published_ = region_->clock.load(std::memory_order_relaxed);
  head_ = region_->head.load(std::memory_order_relaxed);
  shown_ = region_->screen.state();
}

// Reads for the port log the bench has not been told of: it is told no
// later a clock than the first of them. The clock's cache line is written
// only when the clock moved, as each write waits for the bench to give it up.
void BenchMachine::publish() {
  const int64_t clock = std::min(clock_, untoldFrom_);
  if (clock == published_) return;
  published_ = clock;
  region_->clock.store(clock, std::memory_order_release);
}

// Called before every step that takes time or waits: a screen changed since
// the last snapshot is sent as it stands now.
void BenchMachine::publishScreen() {
  if (!screenChanged_) return;
  screenChanged_ = false;
  Screen& screen = region_->screen;
  uint32_t rows = screen.takeWrittenRows();
  uint64_t count = static_cast<uint64_t>(__builtin_popcount(rows));
  if (rows == 0 && screen.state() == shown_) return;
  auto full = [&] {
    return snapshots_ - snapshotsTaken_ >= benchlink::kSnapshots ||
           snapshotRows_ + count - rowsTaken_ > benchlink::kSnapshotRows;
  };
  auto look = [&] {
    snapshotsTaken_ = region_->snapshotsTaken.load(std::memory_order_acquire);
    rowsTaken_ = region_->rowsTaken.load(std::memory_order_acquire);
  };
  // The bench's counts are looked at only when the slots seem full.
  if (full()) look();
  if (full()) {
    // The slots hold snapshots the bench has not shown yet: wait until it has
    // caught up with this program.
    append(Op::Drain, 0, 0);
    waitForBench();
    look();
  }
  region_->snapshots[snapshots_ % benchlink::kSnapshots] = {rows, snapshotRows_, screen.state()};
  for (int row = 1; row <= kRows; ++row)
    if (rows & (1u << (row - 1)))
      std::copy_n(screen.row(row), kColumns, region_->snapshotRows[snapshotRows_++ % benchlink::kSnapshotRows].cells);
  shown_ = screen.state();
  append(Op::Screen, 0, 0, static_cast<uint32_t>(snapshots_));
  ++snapshots_;
}

void BenchMachine::append(Op op, uint16_t port, uint8_t value, uint32_t arg) {
  ship();
  appendRecord({clock_, arg, port, op, value});
}

void BenchMachine::appendRecord(benchlink::Record record) {
  // The last free slot is for the Drain request that waits for room. The
  // bench's count is looked at only when the ring seems full.
  if (head_ - tail_ >= benchlink::kRingRecords - 1) tail_ = region_->tail.load(std::memory_order_acquire);
  if (head_ - tail_ >= benchlink::kRingRecords - 1) {
    region_->ring[head_ % benchlink::kRingRecords] = {record.time, 0, 0, Op::Drain, 0};
    region_->head.store(++head_, std::memory_order_release);
    waitForBench();
    tail_ = region_->tail.load(std::memory_order_acquire);
  }
  takeAhead(region_->ring, head_);
  region_->ring[head_ % benchlink::kRingRecords] = record;
  region_->head.store(++head_, std::memory_order_release);
}

// Puts the reads kept since the last time into the bench's trace and tells
// the bench of everything there. Where the history is known to end in rounds
// of `period` reads that repeat, the reads that repeat the round before them
// are only counted.
void BenchMachine::ship(unsigned period) {
  if (!logReads_) return;
  traceRepeats();
  const unsigned repeated = trace(period);
  if (traced_ > told_ || repeated > 0) tell(repeated, period);
}

// A Reads record for the words of the trace the bench has not been told of,
// then `repeated` reads that repeat the one `period` before them.
void BenchMachine::tell(unsigned repeated, unsigned period) {
  appendRecord({firstUntold_, benchlink::readsArg(static_cast<uint32_t>(traced_ - told_), repeated),
                static_cast<uint16_t>(period), Op::Reads, untoldStartsHistory_ ? benchlink::kNewHistory : uint8_t{0}});
  told_ = traced_;
  untoldFrom_ = benchlink::kNever;
  untoldMatters_ = false;
}

// Room in the trace for `count` more words. The bench's count is looked at
// only when the trace seems full; what it has not been told of is told
// before waiting for room, the wait stamped `at`.
void BenchMachine::makeRoom(uint64_t count, int64_t at) {
  if (traced_ + count - tracedTaken_ > benchlink::kTracedReads)
    tracedTaken_ = region_->readsTaken.load(std::memory_order_acquire);
  if (traced_ + count - tracedTaken_ <= benchlink::kTracedReads) return;
  if (traced_ > told_) tell(0, 0);
  appendRecord({at, 0, 0, Op::Drain, 0});
  waitForBench();
  tracedTaken_ = region_->readsTaken.load(std::memory_order_acquire);
}

// Puts a word into the trace, the first the bench is not told of at `at`.
void BenchMachine::put(const benchlink::TracedRead& word, int64_t at, bool startsHistory) {
  if (traced_ == told_) {
    firstUntold_ = at;
    untoldStartsHistory_ = startsHistory;
  }
  untoldMatters_ = untoldMatters_ || word.logged || word.input > benchlink::kKeyInput;  // a mark
  takeAhead(region_->reads, traced_);
  region_->reads[traced_++ % benchlink::kTracedReads] = word;
}

// Puts the history's reads not yet in the trace there, with room for `marks`
// more words; returns how many reads at the end were left out, as they repeat
// the one `period` before them.
unsigned BenchMachine::trace(unsigned period, unsigned marks) {
  const auto from = static_cast<unsigned>(shippedTo_), end = static_cast<unsigned>(historyLength_);
  // The reads from `kept` on repeat the one `period` before them.
  const unsigned kept = period > 0 && end - from >= period ? benchlink::repeatingFrom(history_, from, end, period) : end;
  const int64_t first = clock_ - int64_t{end - from} * kPortAccessNs;
  makeRoom(kept - from + marks, first);
  for (unsigned i = from; i < kept; ++i)
    put(history_[i % kHistory], first + int64_t{i - from} * kPortAccessNs, newHistory_ && i == from);
  if (kept > from) newHistory_ = false;
  shippedTo_ = historyLength_;
  return end - kept;
}

// The history's reads not yet in the trace and a mark of the jump over
// `rounds` rounds of its last `round` reads. The bench is told of them with
// what follows, once that is due: a poll loop goes to it a stretch at a time.
void BenchMachine::traceJump(unsigned round, uint32_t rounds) {
  if (!logReads_) return;
  traceRepeats();
  const unsigned repeated = trace(round, 1);
  // The reads repeated come after the words put.
  put(benchlink::jumpMark(round, repeated, rounds), clock_ - int64_t{repeated} * kPortAccessNs, false);
  // The rounds skipped hold reads for the port log.
  if (untoldFrom_ == benchlink::kNever) untoldFrom_ = clock_;
  if (untoldTooLong() || traced_ - told_ >= kTellWords) tell(0, 0);
}

// The segments that repeated the last one whole, as one mark.
void BenchMachine::traceRepeats() {
  if (segmentRepeats_ == 0) return;
  makeRoom(1, repeatsFrom_);
  put({benchlink::kRepeatMark, 0, false, segmentRepeats_}, repeatsFrom_, true);
  segmentRepeats_ = 0;
}

// The reads since the last delay, then the delay, as a segment of the trace.
// A segment that repeats the one before it whole (the same reads and the
// same delay, none of them in the trace yet) is only counted.
void BenchMachine::traceSegment(uint16_t ms) {
  const int length = historyLength_;
  const bool whole = shippedTo_ == 0 && length <= kLongestSegment;
  if (whole && length == lastSegmentLength_ && ms == lastSegmentMs_ && segmentRepeats_ < UINT16_MAX &&
      std::equal(history_, history_ + length, lastSegment_,
                 [](const auto& a, const auto& b) { return benchlink::word(a) == benchlink::word(b); })) {
    if (segmentRepeats_++ == 0) repeatsFrom_ = clock_ - int64_t{length} * kPortAccessNs;
    return;
  }
  traceRepeats();
  trace(0, 1);
  lastSegmentLength_ = -1;
  if (traced_ == told_) return;  // nothing before the delay to tell apart from what follows it
  put({benchlink::kDelayMark, 0, false, ms}, clock_, false);
  if (!whole) return;
  lastSegmentLength_ = length;
  lastSegmentMs_ = ms;
  std::copy(history_, history_ + length, lastSegment_);
}

void BenchMachine::waitForBench() {
  publish();
  uint64_t request = region_->asked.load(std::memory_order_relaxed) + 1;
  region_->asked.store(request, std::memory_order_seq_cst);
  char byte = 1;
  if (!region_->looking.load(std::memory_order_seq_cst) && write(socket_, &byte, 1) != 1)
    _exit(125);  // the bench has gone away
  auto answered = [&] { return region_->answered.load(std::memory_order_seq_cst) == request; };
  auto start = std::chrono::steady_clock::now();
  auto spinning = [&] {
    auto spun = std::chrono::steady_clock::now() - start;
    return spun < std::chrono::nanoseconds(kSpinNs) ||
           (spun < std::chrono::nanoseconds(kAwakeSpinNs) && region_->looking.load(std::memory_order_relaxed));
  };
  do {
    for (int spin = 0; spin < 64; ++spin) {
      if (answered()) return;
      __builtin_ia32_pause();
    }
  } while (spinning());
  region_->sleeping.store(true, std::memory_order_seq_cst);
  while (!answered()) {
    // A byte may be left from an answer that came while this side still
    // spun; only `answered` tells.
    if (read(socket_, &byte, 1) != 1) _exit(125);
  }
  region_->sleeping.store(false, std::memory_order_relaxed);
}

// The plain bench's read or key poll: asked, and answered by the value alone.
uint8_t BenchMachine::askPlainly(Op op, uint32_t input) {
  publishScreen();
  append(op, static_cast<uint16_t>(input), 0);
  waitForBench();
  const uint8_t value = region_->reply.value;
  clock_ += kPortAccessNs;
  publish();
  return value;
}

uint8_t BenchMachine::ask(Op op, uint32_t input) {
  append(op, static_cast<uint16_t>(input), 0);
  waitForBench();
  const benchlink::Reply& reply = region_->reply;
  if (reply.forgetForecasts) forgetForecasts();
  if (op == Op::In) {
    haveQueue_ = reply.hasQueue;
    if (haveQueue_) {
      queue_ = reply.queue;
      queue_.count = std::min<uint8_t>(queue_.count, benchlink::kQueueLength);
      popped_ = 0;
    }
  }
  return keepForecasts(input, reply);
}

// The reply's forecasts, but none of the queue's ports: the queue's own
// reads change those.
uint8_t BenchMachine::keepForecasts(uint32_t input, const benchlink::Reply& reply) {
  auto queued = [&](uint32_t port) {
    return haveQueue_ && (port == queue_.statusPort || port == queue_.dataPort);
  };
  for (Forecast& f : forecasts_)
    if (queued(f.input)) f.input = kNoInput;
  if (reply.count > 0 && !queued(input)) keep(input, reply.segments, reply.count, reply.latch);
  for (int i = 0; reply.forgetForecasts && i < std::min<int>(reply.companionCount, benchlink::kCompanions); ++i) {
    const benchlink::Companion& c = reply.companions[i];
    if (c.count > 0 && !queued(c.port))
      keep(c.port, c.segments, std::min<int>(c.count, benchlink::kCompanionSegments), false);
  }
  return reply.value;
}

void BenchMachine::keep(uint32_t input, const benchlink::Segment* segments, int count, bool latch) {
  Forecast* slot = nullptr;
  for (Forecast& f : forecasts_)
    if (f.input == input) slot = &f;
  if (slot == nullptr) {
    for (Forecast& f : forecasts_)
      if (f.input == kNoInput) slot = &f;
  }
  if (slot == nullptr) {
    slot = &forecasts_[nextVictim_];
    nextVictim_ = (nextVictim_ + 1) % kForecasts;
  }
  slot->input = input;
  slot->latch = latch;
  slot->count = static_cast<uint16_t>(std::min(count, benchlink::kMaxSegments));
  slot->current = 0;
  std::copy_n(segments, slot->count, slot->segments);
}

bool BenchMachine::predict(uint32_t input, uint8_t& value) {
  for (Forecast& f : forecasts_) {
    if (f.input != input) continue;
    while (f.current < f.count && f.segments[f.current].until <= clock_) ++f.current;
    if (f.current == f.count) {
      f.input = kNoInput;
      f.latch = false;
      return false;
    }
    value = f.segments[f.current].value;
    return true;
  }
  return false;
}

void BenchMachine::forgetForecasts() {
  for (Forecast& f : forecasts_)
    if (!f.latch) f.input = kNoInput;
}

// Until when reads of `input` go on giving `value` as they did; clock_ when
// nothing says so from now on. A read the bench answered may have changed
// the device: what is known of it now can differ from what the history holds.
int64_t BenchMachine::forecastEnd(uint32_t input, uint8_t value) const {
  if (haveQueue_ && input == queue_.statusPort && clock_ < queue_.until) {
    // The status changes at the next arrival, or when the queue runs out.
    int64_t end = queue_.until;
    int arrived = 0;
    for (int i = 0; i < queue_.count; ++i) {
      if (queue_.arrivals[i] > clock_) end = std::min(end, queue_.arrivals[i]);
      else ++arrived;
    }
    const uint8_t now = static_cast<uint8_t>(queue_.statusOthers | (arrived > popped_ ? queue_.readyMask : 0));
    return now == value ? end : clock_;
  }
  for (const Forecast& f : forecasts_) {
    if (f.input != input) continue;
    int current = f.current;
    while (current < f.count && f.segments[current].until <= clock_) ++current;
    return current < f.count && f.segments[current].value == value ? f.segments[current].until : clock_;
  }
  return clock_;  // no forecast: nothing may be skipped
}

bool BenchMachine::fromQueue(uint16_t port, uint8_t& value, bool& logged) {
  if (!haveQueue_ || clock_ >= queue_.until || (port != queue_.statusPort && port != queue_.dataPort)) return false;
  int arrived = 0;
  while (arrived < queue_.count && queue_.arrivals[arrived] <= clock_) ++arrived;
  if (arrived - popped_ > queue_.depth) {
    haveQueue_ = false;  // it overflowed: the bench knows what was lost
    return false;
  }
  if (port == queue_.statusPort) {
    value = static_cast<uint8_t>(queue_.statusOthers | (arrived > popped_ ? queue_.readyMask : 0));
    return true;
  }
  if (arrived <= popped_) {
    haveQueue_ = false;  // nothing waits: the bench answers what such a read gives
    return false;
  }
  value = queue_.bytes[popped_++];
  append(Op::InLocal, port, value);
  logged = false;
  return true;
}

uint8_t BenchMachine::inportb(uint16_t port) {
  if (reference_) return askPlainly(Op::In, port);
  publishScreen();
  uint8_t value;
  bool logged = logReads_;  // by this side; the bench logs what it answered or carried out
  if (!fromQueue(port, value, logged) && !predict(port, value)) {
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
  if (!predict(kKeyInput, value)) value = ask(Op::KeyPoll, kKeyInput);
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
  const uint32_t carried = carriedRead();
  if (carried == 0) forgetHistory();
  append(Op::Out, port, value, carried);
  forgetForecasts();
  haveQueue_ = false;
  for (Forecast& f : forecasts_) {
    if (f.input != port || !f.latch) continue;
    f.segments[0] = {benchlink::kNever, value};
    f.count = 1;
    f.current = 0;
  }
  clock_ += kPortAccessNs;
  publish();
}

// A poll loop with a delay in it goes to the trace a few rounds at a time:
// the reads before the delay are put there with a mark of it, and the bench
// is told of them once the first it has not been told of lies
// longestUntold_ back.
void BenchMachine::delay(uint16_t ms) {
  publishScreen();
  if (reference_) {
    clock_ += int64_t{ms} * 1'000'000;
    publish();
    return;
  }
  if (logReads_) traceSegment(ms);
  historyLength_ = shippedTo_ = 0;
  newHistory_ = true;
  clock_ += int64_t{ms} * 1'000'000;
  if (untoldTooLong()) ship();
  publish();
}

int BenchMachine::readKey() {
  screenChanged_ = true;  // scanf echoes keys without telling
  publishScreen();
  if (reference_) {
    append(Op::KeyWait, 0, 0);
    waitForBench();
    clock_ = std::max(clock_, region_->reply.time);
    publish();
    return region_->reply.value;
  }
  forgetHistory();
  uint8_t code = ask(Op::KeyWait, kKeyInput);
  for (Forecast& f : forecasts_)
    if (f.input == kKeyInput) f.input = kNoInput;
  clock_ = std::max(clock_, region_->reply.time);
  publish();
  return code;
}

const uint16_t* BenchMachine::biosComTable() { return region_->biosCom; }

Screen& BenchMachine::screen() { return region_->screen; }

void BenchMachine::recordEnd(EndHow how, int status) {
  publishScreen();
  append(Op::End, 0, static_cast<uint8_t>(how), static_cast<uint32_t>(status));
  publish();
}

// Poll loops. The last reads are kept; once enough of them repeat one round
// of up to kLongestRound reads with the same values, the clock skips whole
// rounds, up to the first moment at which one of those inputs may change.
void BenchMachine::noteRead(uint32_t input, uint8_t value, bool logged) {
  history_[historyLength_ % kHistory] = benchlink::tracedRead(input, value, logged);
  if (logged && untoldFrom_ == benchlink::kNever) untoldFrom_ = clock_ - kPortAccessNs;
  ++historyLength_;
  if (historyLength_ >= 4 * kLongestRound && historyLength_ % kLongestRound == 0) jumpOverRounds();
}

// The history's one read, answered here, when it is all there is to tell
// the bench: the write after it carries it, so that a read-modify-write of
// a port costs one record. The history is then forgotten (0: none carried).
uint32_t BenchMachine::carriedRead() {
  if (!logReads_ || traced_ != told_ || segmentRepeats_ != 0 || historyLength_ - shippedTo_ != 1) return 0;
  const benchlink::TracedRead& read = history_[static_cast<unsigned>(shippedTo_) % kHistory];
  if (!read.logged) return 0;
  startHistory();
  untoldFrom_ = benchlink::kNever;
  return benchlink::carriedRead(static_cast<uint16_t>(read.input), read.value);
}

// Reads the bench answered itself, with nothing else untold, do not go to
// it: they are there for the rounds of the history, which is forgotten now.
void BenchMachine::forgetHistory() {
  auto logged = [&] {
    for (int i = shippedTo_; i < historyLength_; ++i)
      if (history_[i % kHistory].logged) return true;
    return false;
  };
  if (logReads_ && !untoldMatters_ && segmentRepeats_ == 0 && !logged()) traced_ = told_;
  else ship();
  startHistory();
}

void BenchMachine::startHistory() {
  historyLength_ = shippedTo_ = 0;
  newHistory_ = true;
  lastSegmentLength_ = -1;  // what comes next does not follow a delay
}

void BenchMachine::jumpOverRounds() {
  auto at = [&](int back) -> const benchlink::TracedRead& {
    return history_[(historyLength_ - 1 - back + kHistory) % kHistory];
  };
  for (int round = 1; round <= kLongestRound; ++round) {
    bool repeats = true;
    for (int back = 0; back + round < 4 * round && repeats; ++back)
      repeats = at(back).input == at(back + round).input && at(back).value == at(back + round).value;
    if (!repeats) continue;

    int64_t end = benchlink::kNever;
    for (int back = 0; back < round; ++back) end = std::min(end, forecastEnd(at(back).input, at(back).value));
    const int64_t roundTime = round * kPortAccessNs;
    const int64_t rounds = end == benchlink::kNever ? 0 : std::min<int64_t>((end - clock_) / roundTime, UINT32_MAX);
    if (rounds > 0) {
      traceJump(static_cast<unsigned>(round), static_cast<uint32_t>(rounds));
      clock_ += rounds * roundTime;
      startHistory();
      return;
    }
    ship(static_cast<unsigned>(round));
    if (end == benchlink::kNever) {
      // Nothing this loop reads will ever change: tell the bench, which ends
      // the run of this program or answers once something may change.
      append(Op::Idle, static_cast<uint16_t>(round), 0);
      waitForBench();
    }
    forgetHistory();
    return;
  }
  ship();  // the history is kept short
}

}  // namespace platform
