// A program's life on the bench: its start, its stop, and its end report.
//
// Principles of operation:
// - A program ends when its process does; what it appended before is
//   still handled, and it has ended once everything it sent is.
// - A scripted run ends when every program has ended, waits for a key or an
//   input that will never come, or reaches the time limit. A program that
//   stops making virtual progress for the watchdog's time is stopped, and so
//   is every program when the user leaves or a stop signal comes (see
//   StopSignals). A program stopped at the time limit loses what it sent for
//   later; one stopped otherwise first has everything it sent carried out,
//   and ends at its own clock.
// - A program that broke the channel (or flooded it with wake-ups) is
//   stopped once what it did before is handled.
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "core/bench_run.h"
#include "core/bench_run_program.h"

namespace bench {

BenchRun::BenchRun(std::vector<ProgramSetup> setups, RunSettings settings) : settings_(std::move(settings)) {
  std::stable_sort(settings_.actions.begin(), settings_.actions.end(),
                   [](const TimedAction& a, const TimedAction& b) { return a.at < b.at; });
  paced_ = settings_.frontend != nullptr;
  uint32_t flags = settings_.reference ? uint32_t{benchlink::kReference}
                   : settings_.portLog ? uint32_t{benchlink::kLogCachedReads}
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
const EndReport& BenchRun::end(size_t i) const { return programs_[i]->life.end; }
const platform::Screen& BenchRun::screen(size_t i) const { return programs_[i]->screen; }
const SimulatedPc& BenchRun::pc(size_t i) const { return *programs_[i]->pc; }

// Stops the program at `at`, dropping whatever it sent for that time or later.
void BenchRun::stopAt(Program& p, Time at, std::string why) {
  p.child->kill();
  p.life.exited = true;
  p.intake.queue.clear();
  p.trace = {};
  p.asking.request.reset();
  p.asking.waitingForKeys = false;
  p.life.stopped = EndReport{.how = "stopped", .why = std::move(why), .status = -1, .time = at};
  finishIfDone(p);
}

// Stops a program that waits at `at` for what will never come. What it did
// before is still carried out: its reads for the port log may be queued or
// held behind the question, which was answered first.
void BenchRun::stopWaiting(Program& p, Time at, std::string why) {
  p.releaseHeld();
  p.child->kill();
  p.life.exited = true;
  p.asking.request.reset();
  p.asking.waitingForKeys = false;
  p.life.stopped = EndReport{.how = "stopped", .why = std::move(why), .status = -1, .time = at};
  finishIfDone(p);
}

// Stops the program where it is: its process ends now, what it had sent is
// still carried out in time order, and its end is at its own clock then (a
// program waiting for a typed key is at the wall clock's time).
void BenchRun::stopNow(Program& p, const std::string& why) {
  if (p.life.exited) return;
  Time at = p.asking.waitingForKeys && paced_ ? wallNow() : 0;
  p.child->kill();
  take(p);                   // what it appended before it ended
  p.asking.request.reset();  // a question it can no longer be answered
  p.asking.waitingForKeys = false;
  p.life.exited = true;
  p.life.stopped = EndReport{
      .how = "stopped", .why = why, .status = -1, .time = std::max({at, p.intake.clock, p.intake.lastRecordTime})};
}

// The user left or a stop signal came: every program stops where it is, and
// what they sent is carried out at once.
void BenchRun::stopAll(const std::string& why) {
  if (stoppingAll_) return;
  stoppingAll_ = true;
  for (auto& p : programs_)
    if (!p->life.ended) stopNow(*p, why);
  paced_ = false;
}

void BenchRun::finishIfDone(Program& p) {
  Life& life = p.life;
  if (life.ended || !life.exited || !p.intake.queue.empty() || p.asking.request) return;
  int status = p.child->kill();
  life.ended = true;
  if (life.endRecord) {
    static const char* const kHow[] = {"", "exit", "return", "terminated"};
    uint8_t how = life.endRecord->value;
    life.end = {.how = how >= 1 && how <= 3 ? kHow[how] : "exit",
                .status = static_cast<int>(life.endRecord->arg),
                .time = life.endRecord->time};
  } else if (life.stopped) {
    life.end = *life.stopped;
  } else {
    // It ended without a last word: its screen is as it left it.
    p.screen = p.child->channel().liveScreen();
    const Time at = p.intake.clock;
    if (WIFSIGNALED(status))
      life.end = {.how = "signal", .why = strsignal(WTERMSIG(status)), .status = 128 + WTERMSIG(status), .time = at};
    else
      life.end = {
          .how = "exit", .why = "it ended without telling the bench", .status = WEXITSTATUS(status), .time = at};
  }
  life.end.standardError = p.child->errors();
}

// The program's process has ended: what it appended before is still handled.
void BenchRun::processEnded(Program& p) {
  take(p);
  p.life.exited = true;
  p.asking.request.reset();
}

// The wake-ups a program sent. A program that closed its end may still run;
// it has ended only once its process has.
void BenchRun::takeWakes(Program& p) {
  int wakes = p.child->takeWakes();
  if (wakes >= 0) {
    p.life.wakes += wakes;
    // One wake-up goes with each request; the latest may come before its record is seen.
    if (p.life.wakes > p.asking.requests + 1 && p.life.broken.empty()) {
      take(p);  // what it appended before the flood still counts
      p.life.broken = "flooded the bench channel";
      p.asking.request.reset();
    }
    return;
  }
  p.life.socketClosed = true;
  if (p.child->ended()) processEnded(p);
}

}  // namespace bench
