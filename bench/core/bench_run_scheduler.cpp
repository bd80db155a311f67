// The run's scheduler: which program's record or question is handled next,
// and when the bench waits for the programs instead.
//
// Principles of operation:
// - A program runs ahead on its own clock; what it did arrives as stamped
//   records. A record is handled once no other program can still produce an
//   earlier one: each program's lower bound is its pending request, its
//   oldest unhandled record, or its published clock.
// - A timed action is handled before the programs' records at its time,
//   once no program can still do anything before it, as long as one may do
//   something after it.
// - A question before which only records for the port log wait is answered
//   first: they do not change what it finds. So is one that only tells the
//   program something, before screens.
// - In a paced (interactive) run nothing is handled ahead of the wall clock.
// - While nothing is ready the bench looks at the programs' channels a
//   while, longer while one runs, then sleeps until one wakes it.
#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "core/bench_run.h"
#include "core/bench_run_program.h"
#include "core/stop_signals.h"

namespace bench {

using benchlink::Op;
using benchlink::Record;

namespace {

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

// Questions whose answer only tells the program something: unlike a getch
// or an idle poll, they never end it, so a screen before one may wait.
bool onlyTells(Op op) { return op == Op::In || op == Op::KeyPoll; }

}  // namespace

Time BenchRun::wallNow() const { return realNs() - startedNs_; }

bool BenchRun::allEnded() const {
  return std::all_of(programs_.begin(), programs_.end(), [](const auto& p) { return p->life.ended; });
}

void BenchRun::run() {
  startedNs_ = realNs();
  lastProgressNs_ = startedNs_;
  while (!allEnded()) {
    gather();
    if (int signal = StopSignals::received()) stopAll("pcbench got " + StopSignals::name(signal));
    if (settings_.frontend) {
      takeTypedKeys();
      showPrograms();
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
  for (OutsideLink* link : settings_.outsideLinks) link->passOutput(programs_[link->program() - 1]->life.end.time);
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
  if (p.life.ended) return kNever;
  if (!p.intake.queue.empty()) return p.intake.queue.front().time;
  if (const std::optional<Record>& request = p.asking.request)
    return p.asking.waitingForKeys && paced_ ? std::max(request->time, wallNow()) : request->time;
  if (p.life.exited) return kNever;
  return p.intake.clock;
}

Time BenchRun::othersBound(const Program& p) const {
  Time bound = kNever;
  for (auto& q : programs_)
    if (q.get() != &p) bound = std::min(bound, lowerBound(*q));
  return bound;
}

void BenchRun::schedule(TimedAction action) {
  auto later =
      std::upper_bound(settings_.actions.begin() + static_cast<std::ptrdiff_t>(nextAction_), settings_.actions.end(),
                       action.at, [](Time at, const TimedAction& a) { return at < a.at; });
  settings_.actions.insert(later, std::move(action));
}

Time BenchRun::nextActionTime() const {
  return nextAction_ < settings_.actions.size() ? settings_.actions[nextAction_].at : kNever;
}

bool BenchRun::handleReady() {
  bool handled = false;
  for (;;) {
    Time at = 0;
    Program* next = earliestPending(at);
    const Time action = nextActionTime();
    if (action < settings_.until && (next == nullptr || action <= at)) {
      if (!actionDue(action)) break;
      // Taken out first: acting may schedule more.
      TimedAction taken = std::move(settings_.actions[nextAction_++]);
      taken.act(action);
      handled = true;
      continue;
    }
    if (next == nullptr) break;
    if (at >= settings_.until) {
      if (next->heldFrom() < settings_.until) {  // the reads before the limit are logged
        next->releaseHeld();
        continue;
      }
      stopAt(*next, settings_.until, "time limit");
      handled = true;
      continue;
    }
    if (!safeAt(*next, at)) break;
    if (releaseHeldBefore(*next, at)) continue;
    handleNext(*next);
    handled = true;
  }
  for (auto& p : programs_)
    if (settle(*p)) handled = true;
  return handled;
}

// The program with the earliest record, or question it may be answered,
// and that time (ties by program order).
BenchRun::Program* BenchRun::earliestPending(Time& at) const {
  Program* earliest = nullptr;
  for (auto& p : programs_) {
    if (p->life.ended) continue;
    std::optional<Time> next;
    if (!p->intake.queue.empty()) next = p->intake.queue.front().time;
    else if (p->asking.request && !p->asking.waitingForKeys) next = p->asking.request->time;
    if (next && (earliest == nullptr || *next < at)) {
      earliest = p.get();
      at = *next;
    }
  }
  return earliest;
}

// Whether the timed action at `action` is due: no program can still do
// anything before it, one may do something after it, and in a paced run
// the wall clock has come to it.
bool BenchRun::actionDue(Time action) const {
  bool due = true, affects = false;
  for (auto& q : programs_) {
    Time bound = lowerBound(*q);
    due = due && bound >= action;
    affects = affects || bound != kNever;
  }
  return due && affects && !(paced_ && action > wallNow());
}

// Reads another program held back from before a record of `p` at `at` are
// logged first: true when some were released.
bool BenchRun::releaseHeldBefore(const Program& p, Time at) {
  bool released = false;
  for (auto& q : programs_) {
    Time held = q->heldFrom();
    if (q.get() != &p && (held < at || (held == at && q->number < p.number))) {
      q->releaseHeld();
      released = true;
    }
  }
  return released;
}

// Handles the program's earliest record, or its question when that may be
// answered ahead of the records that wait.
void BenchRun::handleNext(Program& p) {
  const RecordQueue& queue = p.intake.queue;
  const std::optional<Record>& request = p.asking.request;
  if (queue.empty() || (request && !p.asking.waitingForKeys && queue.actions() == 0 &&
                        (queue.screens() == 0 || onlyTells(request->op)) && request->time < settings_.until &&
                        safeAt(p, request->time))) {
    handle(p, *request);
  } else {
    handle(p, p.intake.queue.pop());
  }
}

// What is left for a program once nothing of it is ready: the reads it
// still holds back are logged once all else it did is handled, when it has
// stopped sending or reached the time limit; then it is stopped or ends, as
// it is due. True when something was done.
bool BenchRun::settle(Program& p) {
  if (p.life.ended) return false;
  const bool idle = p.intake.queue.empty() && !p.asking.request;
  if (idle && p.heldFrom() != kNever &&
      (p.life.exited || !p.life.broken.empty() ||
       (p.intake.clock >= settings_.until && p.heldFrom() < settings_.until))) {
    p.releaseHeld();
    return true;
  }
  bool done = false;
  // A program that broke the channel is stopped once what it did before is handled.
  if (!p.life.broken.empty() && p.intake.queue.empty()) {
    stopAt(p, p.intake.lastRecordTime, p.life.broken);
    done = true;
  }
  if (!p.life.ended && !p.life.exited && p.intake.queue.empty() && !p.asking.request &&
      p.intake.clock >= settings_.until) {
    stopAt(p, settings_.until, "time limit");
    done = true;
  }
  // Waiting for a typed key, it goes on with the wall clock to the limit.
  if (!p.life.ended && !p.life.exited && paced_ && p.asking.waitingForKeys && p.intake.queue.empty() &&
      wallNow() >= settings_.until) {
    if (p.heldFrom() != kNever) {  // the reads before the wait are logged first
      p.releaseHeld();
    } else {
      stopAt(p, settings_.until, "time limit");
    }
    return true;
  }
  finishIfDone(p);
  return done;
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
      if (!p->life.ended && !p->life.exited && p->child->channel().askedSinceLastLook()) asked = true;
    return asked;
  };
  auto batchWaits = [&] {
    for (auto& p : programs_)
      if (!p->life.ended && !p->life.exited && p->child->channel().untakenRecords() >= kRecordBatch) return true;
    return false;
  };
  // A paced run answers at the wall clock's time: there the bench looks only
  // while it spins, briefly, so that neither side burns the processor while
  // a program waits for its time.
  auto setLooking = [&](bool looking) {
    for (auto& p : programs_) p->child->channel().setLooking(looking);
  };
  if (paced_) setLooking(true);
  bool someoneRuns = std::any_of(programs_.begin(), programs_.end(),
                                 [](const auto& p) { return !p->life.ended && !p->life.exited && !p->asking.request; });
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
      if (!p->life.ended && !p->asking.request && !p->life.exited) stopNow(*p, why);
  }
}

// Sleeps until a program wakes the bench, ends or writes to its standard
// error, or a little while has passed.
void BenchRun::sleepUntilWoken(bool someoneRuns) {
  // Per running program: its socket, its process and its standard error.
  std::vector<pollfd> fds;
  std::vector<Program*> owners;
  for (auto& p : programs_) {
    if (p->life.ended || p->life.exited) continue;
    Child& c = *p->child;
    fds.push_back({p->life.socketClosed ? -1 : c.socket(), POLLIN, 0});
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
    if (fds[3 * i + 1].revents && !p.life.exited && p.child->ended()) processEnded(p);
  }
}

}  // namespace bench
