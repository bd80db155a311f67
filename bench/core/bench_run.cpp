#include "core/bench_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include "core/stop_signals.h"
#include "core/traced_reads.h"

namespace bench {

using benchlink::Op;
using benchlink::Record;

namespace {

int64_t realNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How far ahead of the wall clock an interactive program may be told what
// its inputs will be: keys typed meanwhile arrive after it.
constexpr Time kInteractiveLead = 20 * kMillisecond;

// How far ahead a forecast looks at most: devices with much to come (a long
// stream on a serial line) need not work it all out for every answer.
constexpr Time kLongestForecast = 100 * kMillisecond;

// How often the bench exchanges with the world outside at most.
constexpr int64_t kExchangeNs = 1'000'000;

// How long the bench looks for a new request before it sleeps, and how long
// while a program runs.
constexpr int64_t kSpinNs = 20'000;
constexpr int64_t kRunningSpinNs = 1'000'000;
// Records taken while a program runs: at least this many at a time, the ring
// looked at every this many spins.
constexpr uint64_t kRecordBatch = 128;
constexpr int kRingLookEvery = 128;

// The bench's own records, which a program never sends: those it makes of
// a program's trace and of the reads it answered.
bool benchOwn(Op op) { return op == Op::InCached || op == Op::Repeat || op == Op::Answered; }
bool knownOp(Op op) { return op >= Op::Out && op <= Op::Reads && !benchOwn(op); }
// Records for the port log alone: the trace and what is made of it.
bool forPortLogAlone(Op op) { return benchOwn(op) || op == Op::Reads; }
// Records that may change what a question of the program finds: not those
// for the port log alone, nor screens.
bool changesAnswers(Op op) { return !forPortLogAlone(op) && op != Op::Screen; }
// Questions whose answer only tells the program something: unlike a getch
// or an idle poll, they never end it, so a screen before one may wait.
bool onlyTells(Op op) { return op == Op::In || op == Op::KeyPoll; }

constexpr uint32_t kNoPort = 0x10000;

constexpr int kLongestRound = benchlink::kLongestRound;

// How a program's trace breaks the channel.
constexpr const char* kMoreReadsThanKept = "a trace of more reads than it keeps";
constexpr const char* kRepeatsNothing = "a trace that repeats what it does not have";

}  // namespace

// A program's records not yet handled, in time order: those made of its
// trace, which come first, then the rest.
struct RecordQueue {
  TracedReads::Queue made;
  std::deque<Record> rest;

  bool empty() const { return made.empty() && rest.empty(); }
  const Record& front() const { return made.empty() ? rest.front() : made.front(); }
  void pop_front() { made.empty() ? rest.pop_front() : made.pop_front(); }
  void push_back(const Record& r) { rest.push_back(r); }
  void clear() {
    made.clear();
    rest.clear();
  }
};

struct BenchRun::Program {
  int number;
  std::string name;
  std::unique_ptr<Child> child;
  std::unique_ptr<SimulatedPc> pc;
  KeyFeed keys;

  RecordQueue queued;             // records not yet handled, in time order
  int queuedActions = 0;          // of those, the ones that may change what a question finds
  int queuedScreens = 0;          // and the screens
  // Counts a record into the queue (1) or out of it (-1).
  void count(Op op, int change) {
    if (changesAnswers(op)) queuedActions += change;
    else if (op == Op::Screen) queuedScreens += change;
  }
  TracedReads traced;             // its reads for the port log, those held back not yet in `queued`
  std::vector<benchlink::TracedRead> traceWords;  // the trace its queued Reads records name,
  size_t traceWordsUsed = 0;                       // of which these are made into records
  uint64_t readsTaken = 0;        // of its trace
  std::optional<Record> request;  // the question the program waits on
  bool waitingForKeys = false;    // the request is a getch no key has come for yet
  platform::Screen screen;        // the last snapshot handled
  uint64_t snapshotsTaken = 0, rowsTaken = 0;
  Time clock = 0;                 // what the program last published
  Time lastRecordTime = 0;
  Time handled = 0;  // the time of the latest record carried out
  Time granted = 0;  // the furthest any forecast reached
  std::array<uint32_t, 4> recentPorts = {kNoPort, kNoPort, kNoPort, kNoPort};
  uint64_t wakes = 0, requests = 0;
  bool exited = false;  // its process has ended (or was ended)
  bool socketClosed = false;
  bool ended = false;   // and everything it sent is handled
  std::optional<Record> endRecord;
  std::optional<EndReport> stopped;  // how it ends once what it sent is carried out
  std::string broken;  // why the program is to be stopped for what it did to the channel
  EndReport end;
  std::vector<Record> scratch;
};

BenchRun::BenchRun(std::vector<ProgramSetup> setups, RunSettings settings) : settings_(std::move(settings)) {
  std::stable_sort(settings_.actions.begin(), settings_.actions.end(),
                   [](const TimedAction& a, const TimedAction& b) { return a.at < b.at; });
  paced_ = settings_.frontend != nullptr;
  uint32_t flags = settings_.reference ? uint32_t{benchlink::kReference}
                   : settings_.portLog  ? uint32_t{benchlink::kLogCachedReads}
                                        : 0u;
  if (paced_) flags |= benchlink::kPaced;
  int number = 1;
  for (ProgramSetup& s : setups) {
    auto p = std::make_unique<Program>();
    p->number = number++;
    p->name = s.name;
    p->pc = std::move(s.pc);
    p->keys = std::move(s.keys);
    p->screen.reset();
    p->child = std::make_unique<Child>(s.path, flags, settings_.biosCom);
    programs_.push_back(std::move(p));
  }
}

BenchRun::~BenchRun() = default;

size_t BenchRun::programCount() const { return programs_.size(); }
const std::string& BenchRun::name(size_t i) const { return programs_[i]->name; }
const EndReport& BenchRun::end(size_t i) const { return programs_[i]->end; }
const platform::Screen& BenchRun::screen(size_t i) const { return programs_[i]->screen; }
const SimulatedPc& BenchRun::pc(size_t i) const { return *programs_[i]->pc; }

Time BenchRun::wallNow() const { return realNs() - startedNs_; }

bool BenchRun::allEnded() const {
  return std::all_of(programs_.begin(), programs_.end(), [](const auto& p) { return p->ended; });
}

void BenchRun::run() {
  startedNs_ = realNs();
  lastProgressNs_ = startedNs_;
  int64_t lastShownNs = 0;
  while (!allEnded()) {
    gather();
    if (int signal = StopSignals::received())
      stopAll("pcbench got " + StopSignals::name(signal));
    if (settings_.frontend) {
      takeTypedKeys();
      if (realNs() - lastShownNs > 30'000'000) {
        std::vector<ProgramView> views;
        for (auto& p : programs_) {
          Time at = p->ended ? p->end.time : std::min(lowerBound(*p), std::max(p->clock, wallNow()));
          views.push_back({p->name, &p->screen, at, p->waitingForKeys, p->ended ? &p->end : nullptr,
                           p->pc->describe(at)});
        }
        settings_.frontend->show(views);
        lastShownNs = realNs();
      }
      if (settings_.frontend->quitRequested()) stopAll("the user left the bench");
    }
    if (realNs() - lastExchangeNs_ >= kExchangeNs) {
      exchangeOutside();
      tellReached();
    }
    if (handleReady()) {
      lastProgressNs_ = realNs();
      continue;
    }
    waitForActivity();
  }
  // What the programs sent before they ended still reaches the outside.
  for (OutsideLink* link : settings_.outsideLinks) link->passOutput(programs_[link->program() - 1]->end.time);
}

// Takes what every running program has appended since the last look.
void BenchRun::gather() {
  for (auto& p : programs_)
    if (!p->ended && !p->exited && p->broken.empty()) take(*p);
}

void BenchRun::take(Program& p) {
  Time clock = p.child->region().clock.load(std::memory_order_acquire);
  p.scratch.clear();
  p.child->takeRecords(p.scratch);
  if (!p.scratch.empty() || clock > p.clock) lastProgressNs_ = realNs();
  p.clock = std::max(p.clock, clock);
  for (const Record& r : p.scratch) {
    const bool carries = r.op == Op::Out && benchlink::carriesRead(r.arg);
    const Time first = carries ? r.time - benchlink::kPortAccessNs : r.time;  // of the read it carries
    const char* broken = nullptr;
    if (!knownOp(r.op)) broken = "an unknown request";
    else if (first < p.lastRecordTime) broken = "a request earlier than the one before";
    else if (p.request) broken = "a request while it was waiting for an answer";
    if (!broken && r.op == Op::Reads &&
        (benchlink::readsTraced(r.arg) > benchlink::kTracedReads ||
         benchlink::readsRepeated(r.arg) > static_cast<uint32_t>(benchlink::kLongestHistory) || r.port > kLongestRound))
      broken = kMoreReadsThanKept;
    if (broken) {
      p.broken = std::string("broke the bench channel: ") + broken;
      p.request.reset();
      return;
    }
    p.lastRecordTime = r.time;
    // The read an Out carries is logged as one the bench logs itself.
    if (carries && settings_.portLog)
      p.queued.push_back({first, 0, benchlink::carriedPort(r.arg), Op::Answered, benchlink::carriedValue(r.arg)});
    if (r.op == Op::Reads) {
      // The trace's slots are free again once their words are kept here.
      benchlink::Region& region = p.child->region();
      for (uint32_t i = 0; i < benchlink::readsTraced(r.arg); ++i)
        p.traceWords.push_back(region.reads[p.readsTaken++ % benchlink::kTracedReads]);
      region.readsTaken.store(p.readsTaken, std::memory_order_release);
    }
    if (benchlink::needsAnswer(r.op)) {
      p.request = r;
      ++p.requests;
    } else {
      p.queued.push_back(r);
      p.count(r.op, 1);
    }
  }
}

// A record that logs an access of `p` comes after the reads it holds back:
// true when those are queued first, `r` after them.
bool BenchRun::heldComeFirst(Program& p, const Record& r) {
  if (p.traced.heldFrom() == kNever) return false;
  p.traced.flush(p.queued.made);
  p.queued.rest.push_front(r);  // it came from there, what was made before it having been handled
  p.count(r.op, 1);
  return true;
}

// The reads a Reads record names, from the program's trace, made into
// records for the port log; why not when the trace is broken: it repeats
// reads or a segment it does not have, or jumps over rounds it cannot have.
const char* BenchRun::takeTrace(Program& p, const Record& r) {
  if (r.value & benchlink::kNewHistory) p.traced.forget();
  const uint32_t traced = benchlink::readsTraced(r.arg), repeated = benchlink::readsRepeated(r.arg);
  Time t = r.time;  // after the last read taken
  for (uint32_t i = 0; i < traced; ++i) {
    const benchlink::TracedRead read = p.traceWords[p.traceWordsUsed++];
    if (read.input == benchlink::kDelayMark) {
      p.traced.endSegment(t, read.ms, p.queued.made);
      t += read.ms * kMillisecond;
    } else if (read.input == benchlink::kRepeatMark) {
      if (!p.traced.repeatSegments(t, read.ms, p.queued.made)) return kRepeatsNothing;
    } else if (benchlink::isJumpMark(read)) {
      // The reads that repeat the round, then the rounds skipped; the reads
      // after them start a new history.
      const unsigned round = benchlink::jumpRound(read), repeatedReads = benchlink::jumpRepeated(read);
      const uint32_t rounds = benchlink::jumpRounds(read);
      if (round < 1 || round > kLongestRound) return "a jump over rounds it cannot have";
      if (repeatedReads > benchlink::kLongestHistory) return kMoreReadsThanKept;
      if (repeatedReads > 0 && !p.traced.repeat(round, repeatedReads)) return kRepeatsNothing;
      t += repeatedReads * benchlink::kPortAccessNs;
      p.traced.catchUp(t, round, p.queued.made);
      p.traced.jump(t, static_cast<int>(round), rounds, p.queued.made);
      t += static_cast<Time>(rounds) * round * benchlink::kPortAccessNs;
      p.traced.forget();
    } else {
      p.traced.add(read);
      t += benchlink::kPortAccessNs;
    }
  }
  // The words used are dropped once they are most of what is kept.
  if (p.traceWordsUsed == p.traceWords.size()) {
    p.traceWords.clear();
    p.traceWordsUsed = 0;
  } else if (p.traceWordsUsed > 4096 && 2 * p.traceWordsUsed > p.traceWords.size()) {
    p.traceWords.erase(p.traceWords.begin(), p.traceWords.begin() + static_cast<long>(p.traceWordsUsed));
    p.traceWordsUsed = 0;
  }
  if (repeated > 0 && !p.traced.repeat(r.port, repeated)) return kRepeatsNothing;
  p.traced.catchUp(t + static_cast<Time>(repeated) * benchlink::kPortAccessNs, r.port, p.queued.made);
  return nullptr;
}

// Whether a record of `p` at `t` comes before anything another program may
// still do.
bool BenchRun::safeAt(const Program& p, Time t) const {
  for (auto& q : programs_) {
    if (q.get() == &p) continue;
    Time bound = lowerBound(*q);
    if (bound < t || (bound == t && q->number < p.number)) return false;
  }
  return !(paced_ && t > wallNow());
}

Time BenchRun::lowerBound(const Program& p) const {
  if (p.ended) return kNever;
  if (!p.queued.empty()) return p.queued.front().time;
  if (p.request) return p.waitingForKeys && paced_ ? std::max(p.request->time, wallNow()) : p.request->time;
  if (p.exited) return kNever;
  return p.clock;
}

Time BenchRun::othersBound(const Program& p) const {
  Time bound = kNever;
  for (auto& q : programs_)
    if (q.get() != &p) bound = std::min(bound, lowerBound(*q));
  return bound;
}

void BenchRun::schedule(TimedAction action) {
  auto later = std::upper_bound(settings_.actions.begin() + static_cast<std::ptrdiff_t>(nextAction_),
                                settings_.actions.end(), action.at,
                                [](Time at, const TimedAction& a) { return at < a.at; });
  settings_.actions.insert(later, std::move(action));
}

Time BenchRun::nextActionTime() const {
  return nextAction_ < settings_.actions.size() ? settings_.actions[nextAction_].at : kNever;
}

Time BenchRun::horizon(Time t) const {
  Time h = settings_.untilIsSafeguard ? kNever : settings_.until;
  if (settings_.frontend) h = std::min(h, t + kInteractiveLead);
  return h;
}

bool BenchRun::handleReady() {
  bool handled = false;
  for (;;) {
    Program* best = nullptr;
    Time bestTime = 0;
    for (auto& pp : programs_) {
      Program& p = *pp;
      if (p.ended) continue;
      std::optional<Time> next;
      if (!p.queued.empty()) next = p.queued.front().time;
      else if (p.request && !p.waitingForKeys) next = p.request->time;
      if (next && (best == nullptr || *next < bestTime)) {
        best = &p;
        bestTime = *next;
      }
    }
    Time action = nextActionTime();
    if (action < settings_.until && (best == nullptr || action <= bestTime)) {
      // Due once no program can still do anything before it, as long as one
      // may do something after it.
      bool due = true, affects = false;
      for (auto& q : programs_) {
        Time bound = lowerBound(*q);
        due = due && bound >= action;
        affects = affects || bound != kNever;
      }
      if (!due || !affects || (paced_ && action > wallNow())) break;
      // Taken out first: acting may schedule more.
      TimedAction taken = std::move(settings_.actions[nextAction_++]);
      taken.act(action);
      handled = true;
      continue;
    }
    if (best == nullptr) break;
    if (bestTime >= settings_.until) {
      if (best->traced.heldFrom() < settings_.until) {  // the reads before the limit are logged
        best->traced.flush(best->queued.made);
        continue;
      }
      stopAt(*best, settings_.until, "time limit");
      handled = true;
      continue;
    }
    if (!safeAt(*best, bestTime)) break;
    // Reads another program traced before this are logged first.
    bool released = false;
    for (auto& q : programs_) {
      Time held = q->traced.heldFrom();
      if (q.get() != best && (held < bestTime || (held == bestTime && q->number < best->number))) {
        q->traced.flush(q->queued.made);
        released = true;
      }
    }
    if (released) continue;

    // A question before which only port log records wait is answered first:
    // they do not change what it finds. So is one that only tells the
    // program something, before screens.
    if (best->queued.empty() ||
        (best->request && !best->waitingForKeys && best->queuedActions == 0 &&
         (best->queuedScreens == 0 || onlyTells(best->request->op)) && best->request->time < settings_.until &&
         safeAt(*best, best->request->time))) {
      handle(*best, *best->request);
    } else {
      Record r = best->queued.front();
      best->queued.pop_front();
      best->count(r.op, -1);
      handle(*best, r);
    }
    handled = true;
  }
  for (auto& p : programs_) {
    // What it still holds back is logged once all else it did is handled,
    // when it has stopped sending or reached the time limit.
    if (!p->ended && p->queued.empty() && !p->request && p->traced.heldFrom() != kNever &&
        (p->exited || !p->broken.empty() || (p->clock >= settings_.until && p->traced.heldFrom() < settings_.until))) {
      p->traced.flush(p->queued.made);
      handled = true;
      continue;
    }
    // A program that broke the channel is stopped once what it did before is handled.
    if (!p->ended && !p->broken.empty() && p->queued.empty()) {
      stopAt(*p, p->lastRecordTime, p->broken);
      handled = true;
    }
    if (!p->ended && !p->exited && p->queued.empty() && !p->request && p->clock >= settings_.until) {
      stopAt(*p, settings_.until, "time limit");
      handled = true;
    }
    // Waiting for a typed key, it goes on with the wall clock to the limit.
    if (!p->ended && !p->exited && paced_ && p->waitingForKeys && p->queued.empty() && wallNow() >= settings_.until) {
      if (p->traced.heldFrom() != kNever) {  // the reads before the wait are logged first
        p->traced.flush(p->queued.made);
      } else {
        stopAt(*p, settings_.until, "time limit");
      }
      handled = true;
      continue;
    }
    finishIfDone(*p);
  }
  return handled;
}

void BenchRun::handle(Program& p, const Record& r) {
  if (settings_.portLog && (r.op == Op::Out || r.op == Op::InLocal || r.op == Op::Answered) && heldComeFirst(p, r))
    return;
  p.handled = std::max(p.handled, r.time);
  switch (r.op) {
    case Op::Out:
      p.pc->write(r.port, r.value, r.time);
      logAccess(p, r, r.value);
      return;
    case Op::InCached:
      logAccess(p, r, r.value);
      return;
    case Op::InLocal:
      // The program took a character of a queue the bench described; the
      // device gives it up now. Had they disagreed, the bench had erred.
      if (p.pc->read(r.port, r.time) != r.value && p.broken.empty())
        p.broken = "read a receive queue that the device did not have";
      logAccess(p, r, r.value);
      if (settings_.portLog) p.traced.seen(r.time, r.port, r.value);
      return;
    case Op::Answered:
      logAccess(p, r, r.value);
      p.traced.seen(r.time, r.port, r.value);
      return;
    case Op::Repeat:
      // Rounds may reach past the time limit: the port log keeps what came before it.
      logRepeat(p, r);
      return;
    case Op::End:
      p.endRecord = r;
      return;
    case Op::Screen:
      showSnapshot(p, r);
      return;
    case Op::In:
      answerRead(p, r);
      return;
    case Op::KeyPoll:
      answerKeyPoll(p, r);
      return;
    case Op::KeyWait:
      answerKeyWait(p, r);
      return;
    case Op::Idle:
      if (!settings_.frontend) {
        stopWaiting(p, r.time, "waiting for input that will never come");
        return;
      }
      break;
    case Op::Drain:
      break;
    case Op::Reads:
      if (const char* why = takeTrace(p, r)) {
        p.broken = std::string("broke the bench channel: ") + why;
        p.queued.clear();
        p.queuedActions = p.queuedScreens = 0;
        p.request.reset();
      }
      return;
  }
  p.request.reset();
  p.child->answer(p.requests);
}

// What reads of `port` will give from `from` on, as far as it is certain:
// up to the horizon, and for ports that show what other PCs do, no further
// than those have come.
Time BenchRun::forecastLimit(const Program& p, uint16_t port, Time from) const {
  Time limit = horizon(from);
  if (Time lag = p.pc->lagBehindOtherPcs(port); lag != kNever) {
    Time others = othersBound(p);
    limit = std::min({limit, others == kNever ? kNever : others + lag, nextActionTime()});
  }
  return limit;
}

uint16_t BenchRun::forecast(const Program& p, uint16_t port, Time from, benchlink::Segment* out, int most) const {
  Time limit = forecastLimit(p, port, from);
  Time lookAhead = std::min(limit, from + kLongestForecast);
  uint16_t count = 0;
  while (count < most && from < limit) {
    if (p.pc->readHasSideEffects(port, from)) break;
    Forecast f = p.pc->peek(port, from, lookAhead);
    Time until = std::min(f.until, limit);
    if (until <= from) break;
    out[count++] = {until, f.value};
    if (until >= lookAhead && until != kNever) break;
    from = until;
  }
  return count;
}

void BenchRun::answerRead(Program& p, const Record& r) {
  if (settings_.reference) return answerPlainly(p, r);
  benchlink::Reply& reply = p.child->region().reply;
  bool sideEffects = p.pc->readHasSideEffects(r.port, r.time);
  reply.value = p.pc->read(r.port, r.time);
  // Logged after the records for the port log before it, which may wait.
  if (settings_.portLog) p.queued.push_back({r.time, 0, r.port, Op::Answered, reply.value});
  reply.count = forecast(p, r.port, r.time, reply.segments, benchlink::kMaxSegments);
  reply.forgetForecasts = sideEffects;
  reply.latch = reply.count > 0 && p.pc->isLatch(r.port);
  Time furthest = reply.count > 0 ? reply.segments[reply.count - 1].until : 0;

  // The read changed the device, so the program forgets what it was told of
  // it: tell it again about the other ports it has been reading.
  reply.companionCount = 0;
  if (sideEffects) {
    for (uint32_t port : p.recentPorts) {
      if (port == kNoPort || port == r.port || reply.companionCount == benchlink::kCompanions) continue;
      benchlink::Companion& c = reply.companions[reply.companionCount++];
      c.port = static_cast<uint16_t>(port);
      c.count = forecast(p, c.port, r.time, c.segments, benchlink::kCompanionSegments);
      if (c.count > 0) furthest = std::max(furthest, c.segments[c.count - 1].until);
    }
  }
  reply.hasQueue = p.pc->receiveQueue(r.port, r.time, forecastLimit(p, r.port, r.time), reply.queue);
  if (reply.hasQueue) furthest = std::max(furthest, reply.queue.until);
  p.granted = std::max(p.granted, furthest);
  // The ports most recently asked about, the latest first.
  auto at = std::find(p.recentPorts.begin(), p.recentPorts.end(), r.port);
  if (at == p.recentPorts.end()) at = p.recentPorts.end() - 1;
  std::rotate(p.recentPorts.begin(), at, at + 1);
  p.recentPorts[0] = r.port;
  p.request.reset();
  p.child->answer(p.requests);
}

void BenchRun::answerKeyPoll(Program& p, const Record& r) {
  if (settings_.reference) return answerPlainly(p, r);
  benchlink::Reply& reply = p.child->region().reply;
  bool waiting = p.keys.waiting(r.time);
  Time until = horizon(r.time);
  if (!waiting) until = std::min(until, p.keys.nextArrival());
  reply.value = waiting ? 1 : 0;
  reply.count = 0;
  reply.forgetForecasts = false;
  reply.latch = false;
  reply.companionCount = 0;
  if (until > r.time) {
    reply.segments[0] = {until, reply.value};
    reply.count = 1;
    p.granted = std::max(p.granted, until);
  }
  p.request.reset();
  p.child->answer(p.requests);
}

// The plain bench's answer to a read or key poll: the value alone, the
// read logged at once, since nothing for the port log waits ahead of it.
void BenchRun::answerPlainly(Program& p, const Record& r) {
  benchlink::Reply& reply = p.child->region().reply;
  if (r.op == Op::In) {
    reply.value = p.pc->read(r.port, r.time);
    logAccess(p, r, reply.value);
  } else {
    reply.value = p.keys.waiting(r.time) ? 1 : 0;
  }
  p.request.reset();
  p.child->answer(p.requests);
}

void BenchRun::answerKeyWait(Program& p, const Record& r) {
  std::optional<KeyFeed::Code> key = p.keys.take();
  if (!key) {
    if (!settings_.frontend) {
      stopWaiting(p, r.time, "waiting for a key that will never come");
    } else {
      p.waitingForKeys = true;
    }
    return;
  }
  p.waitingForKeys = false;
  benchlink::Reply& reply = p.child->region().reply;
  reply.value = key->code;
  reply.time = std::max(key->at, r.time);
  reply.count = 0;
  reply.forgetForecasts = false;
  reply.latch = false;
  reply.companionCount = 0;
  p.request.reset();
  p.child->answer(p.requests);
}

void BenchRun::takeTypedKeys() {
  int focus = 0;
  for (const std::vector<uint8_t>& press : settings_.frontend->typed(focus)) {
    // Keys typed once everything stops reach nobody.
    if (stoppingAll_ || focus < 0 || focus >= static_cast<int>(programs_.size())) continue;
    Program& p = *programs_[focus];
    if (p.ended) continue;
    Time at = earliestInput(p);
    p.keys.press(at, press.data(), press.size());
    p.pc->keyPressed(at);
    if (settings_.keyTyped) settings_.keyTyped(p.number, at, press);
    if (p.waitingForKeys) p.waitingForKeys = false;  // handled in time order by handleReady
  }
}

// The earliest time an input from outside may reach the program: after
// everything it has been told of its inputs, and not before now.
Time BenchRun::earliestInput(const Program& p) const { return std::max({wallNow(), p.granted, p.clock}); }

// Input from outside goes in while the run follows the wall clock; output
// goes out once nothing can take it back: no program can act before it,
// nor can a timed action.
void BenchRun::exchangeOutside() {
  lastExchangeNs_ = realNs();
  Time settled = std::min(paced_ ? wallNow() : kNever, nextActionTime());
  for (auto& p : programs_) settled = std::min(settled, lowerBound(*p));
  for (OutsideLink* link : settings_.outsideLinks) {
    Program& p = *programs_[link->program() - 1];
    if (paced_ && !p.ended) link->takeInput(earliestInput(p));
    link->passOutput(settled);
  }
  if (settings_.settled) {
    std::vector<Time> ends;
    for (auto& p : programs_) ends.push_back(p->ended ? p->end.time : kNever);
    settings_.settled(std::min(settled, settings_.until), ends);
  }
}

void BenchRun::tellReached() {
  if (!settings_.reached) return;
  for (auto& p : programs_) settings_.reached(p->number, p->handled);
}

// The program's screen from the record's time on: the snapshot it names,
// which must be the next one, applied to the screen shown.
void BenchRun::showSnapshot(Program& p, const Record& r) {
  benchlink::Region& region = p.child->region();
  const benchlink::Snapshot snapshot = region.snapshots[p.snapshotsTaken % benchlink::kSnapshots];
  if (r.arg != static_cast<uint32_t>(p.snapshotsTaken) || snapshot.firstRow != p.rowsTaken ||
      snapshot.rows >> platform::kRows != 0) {
    if (p.broken.empty()) p.broken = "broke the bench channel: a screen out of turn";
    return;
  }
  for (int row = 1; row <= platform::kRows; ++row)
    if (snapshot.rows & (1u << (row - 1)))
      p.screen.copyRow(row, region.snapshotRows[p.rowsTaken++ % benchlink::kSnapshotRows].cells);
  p.screen.setState(snapshot.state);
  region.rowsTaken.store(p.rowsTaken, std::memory_order_release);
  region.snapshotsTaken.store(++p.snapshotsTaken, std::memory_order_release);
}

// Stops the program at `at`, dropping whatever it sent for that time or later.
void BenchRun::stopAt(Program& p, Time at, std::string why) {
  p.child->kill();
  p.exited = true;
  p.queued.clear();
  p.queuedActions = p.queuedScreens = 0;
  p.traced = {};
  p.traceWords.clear();
  p.traceWordsUsed = 0;
  p.request.reset();
  p.waitingForKeys = false;
  p.stopped = EndReport{.how = "stopped", .why = std::move(why), .status = -1, .time = at};
  finishIfDone(p);
}

// Stops a program that waits at `at` for what will never come. What it did
// before is still carried out: its reads for the port log may be queued or
// held behind the question, which was answered first.
void BenchRun::stopWaiting(Program& p, Time at, std::string why) {
  p.traced.flush(p.queued.made);
  p.child->kill();
  p.exited = true;
  p.request.reset();
  p.waitingForKeys = false;
  p.stopped = EndReport{.how = "stopped", .why = std::move(why), .status = -1, .time = at};
  finishIfDone(p);
}

// Stops the program where it is: its process ends now, what it had sent is
// still carried out in time order, and its end is at its own clock then (a
// program waiting for a typed key is at the wall clock's time).
void BenchRun::stopNow(Program& p, const std::string& why) {
  if (p.exited) return;
  Time at = p.waitingForKeys && paced_ ? wallNow() : 0;
  p.child->kill();
  take(p);  // what it appended before it ended
  p.request.reset();  // a question it can no longer be answered
  p.waitingForKeys = false;
  p.exited = true;
  p.stopped = EndReport{.how = "stopped", .why = why, .status = -1, .time = std::max({at, p.clock, p.lastRecordTime})};
}

// The user left or a stop signal came: every program stops where it is, and
// what they sent is carried out at once.
void BenchRun::stopAll(const std::string& why) {
  if (stoppingAll_) return;
  stoppingAll_ = true;
  for (auto& p : programs_)
    if (!p->ended) stopNow(*p, why);
  paced_ = false;
}

void BenchRun::finishIfDone(Program& p) {
  if (p.ended || !p.exited || !p.queued.empty() || p.request) return;
  int status = p.child->kill();
  p.ended = true;
  if (p.endRecord) {
    static const char* const kHow[] = {"", "exit", "return", "terminated"};
    uint8_t how = p.endRecord->value;
    p.end = {.how = how >= 1 && how <= 3 ? kHow[how] : "exit", .status = static_cast<int>(p.endRecord->arg),
             .time = p.endRecord->time};
  } else if (p.stopped) {
    p.end = *p.stopped;
  } else {
    // It ended without a last word: its screen is as it left it.
    p.screen = p.child->region().screen;
    if (WIFSIGNALED(status))
      p.end = {.how = "signal", .why = strsignal(WTERMSIG(status)), .status = 128 + WTERMSIG(status), .time = p.clock};
    else
      p.end = {.how = "exit", .why = "it ended without telling the bench", .status = WEXITSTATUS(status), .time = p.clock};
  }
  p.end.standardError = p.child->errors();
}

void BenchRun::waitForActivity() {
  // A program that asks something is usually answered within microseconds:
  // look a while before sleeping, longer while a program runs. Its records
  // are taken a batch at a time meanwhile, so that little is left to do
  // when it asks; the ring is looked at only now and then, as the program
  // writes next to its head all the time.
  auto askedAnything = [&] {
    bool asked = false;
    for (auto& p : programs_)
      if (!p->ended && !p->exited && p->child->askedSinceLastLook()) asked = true;
    return asked;
  };
  auto batchWaits = [&] {
    for (auto& p : programs_)
      if (!p->ended && !p->exited && p->child->untakenRecords() >= kRecordBatch) return true;
    return false;
  };
  // A paced run answers at the wall clock's time: there the bench looks only
  // while it spins, briefly, so that neither side burns the processor while
  // a program waits for its time.
  auto setLooking = [&](bool looking) {
    for (auto& p : programs_) p->child->region().looking.store(looking, std::memory_order_seq_cst);
  };
  if (paced_) setLooking(true);
  if (settings_.portLog) settings_.portLog->handOver();  // while no program waits for an answer
  bool someoneRuns = std::any_of(programs_.begin(), programs_.end(),
                                 [](const auto& p) { return !p->ended && !p->exited && !p->request; });
  auto spinUntil = realNs() + (someoneRuns && !paced_ ? kRunningSpinNs : kSpinNs);
  for (int spin = 1; realNs() < spinUntil; ++spin) {
    if (askedAnything() || (spin % kRingLookEvery == 0 && batchWaits())) return;
    __builtin_ia32_pause();
  }
  // While the bench sleeps, a program wakes it with a byte; one that asked
  // in between is seen now.
  setLooking(false);
  if (!askedAnything()) sleepUntilWoken(someoneRuns);
  if (!paced_) setLooking(true);
  if (realNs() - lastProgressNs_ > static_cast<int64_t>(settings_.watchdogSeconds * 1e9)) {
    char why[128];
    std::snprintf(why, sizeof why, "no virtual progress for %g s of real time", settings_.watchdogSeconds);
    for (auto& p : programs_)
      if (!p->ended && !p->request && !p->exited) stopNow(*p, why);
  }
}

// Sleeps until a program wakes the bench, ends or writes to its standard
// error, or a little while has passed.
void BenchRun::sleepUntilWoken(bool someoneRuns) {
  // Per running program: its socket, its process and its standard error.
  std::vector<pollfd> fds;
  std::vector<Program*> owners;
  for (auto& p : programs_) {
    if (p->ended || p->exited) continue;
    Child& c = *p->child;
    fds.push_back({p->socketClosed ? -1 : c.socket(), POLLIN, 0});
    fds.push_back({c.processFd(), POLLIN, 0});
    fds.push_back({c.errorFd(), POLLIN, 0});
    owners.push_back(p.get());
  }
  int timeoutMs = someoneRuns ? 1 : 50;
  if (settings_.frontend) timeoutMs = 5;
  if (fds.empty() || poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
  for (size_t i = 0; i < owners.size(); ++i) {
    Program& p = *owners[i];
    if (fds[3 * i + 2].revents) p.child->takeErrors();
    if (fds[3 * i].revents) takeWakes(p);
    if (fds[3 * i + 1].revents && !p.exited && p.child->ended()) processEnded(p);
  }
}

// The program's process has ended: what it appended before is still handled.
void BenchRun::processEnded(Program& p) {
  take(p);
  p.exited = true;
  p.request.reset();
}

// The wake-ups a program sent. A program that closed its end may still run;
// it has ended only once its process has.
void BenchRun::takeWakes(Program& p) {
  int wakes = p.child->takeWakes();
  if (wakes >= 0) {
    p.wakes += wakes;
    // One wake-up goes with each request; the latest may come before its record is seen.
    if (p.wakes > p.requests + 1 && p.broken.empty()) {
      take(p);  // what it appended before the flood still counts
      p.broken = "flooded the bench channel";
      p.request.reset();
    }
    return;
  }
  p.socketClosed = true;
  if (p.child->ended()) processEnded(p);
}

void BenchRun::logAccess(const Program& p, const Record& r, uint8_t value) {
  if (!settings_.portLog) return;
  if (r.op == Op::Out) {
    settings_.portLog->write(p.number, r.time, r.port, value);
    return;
  }
  settings_.portLog->read(p.number, r.time, r.port, value);
}

// A jump over whole rounds of a poll loop.
void BenchRun::logRepeat(const Program& p, const Record& r) {
  if (settings_.portLog)
    settings_.portLog->repeat(p.number, r.time, benchlink::repeatReads(r.value), r.port * kMicrosecond, r.arg,
                              benchlink::repeatPartial(r.value));
}

}  // namespace bench
