// What passes between the run and the world outside it: keys typed on the
// terminal, devices that meet the outside in real time, what an interactive
// run shows, and the callers told how far the run has come.
#include <algorithm>

#include "core/bench_run.h"
#include "core/bench_run_program.h"

namespace bench {

namespace {

// How often an interactive run shows the programs at most.
constexpr int64_t kShowNs = 30'000'000;

}  // namespace

void BenchRun::showPrograms() {
  if (realNs() - lastShownNs_ <= kShowNs) return;
  std::vector<ProgramView> views;
  for (auto& p : programs_) {
    const bool ended = p->life.ended;
    Time at = ended ? p->life.end.time : std::min(lowerBound(*p), std::max(p->intake.clock, wallNow()));
    views.push_back(
        {p->name, &p->screen, at, p->asking.waitingForKeys, ended ? &p->life.end : nullptr, p->pc->describe(at)});
  }
  settings_.frontend->show(views);
  lastShownNs_ = realNs();
}

void BenchRun::takeTypedKeys() {
  int focus = 0;
  for (const std::vector<uint8_t>& press : settings_.frontend->typed(focus)) {
    // Keys typed once everything stops reach nobody.
    if (stoppingAll_ || focus < 0 || focus >= static_cast<int>(programs_.size())) continue;
    Program& p = *programs_[focus];
    if (p.life.ended) continue;
    Time at = earliestInput(p);
    p.keys.press(at, press.data(), press.size());
    p.pc->keyPressed(at);
    if (settings_.keyTyped) settings_.keyTyped(p.number, at, press);
    if (p.asking.waitingForKeys) p.asking.waitingForKeys = false;  // handled in time order by handleReady
  }
}

// The earliest time an input from outside may reach the program: after
// everything it has been told of its inputs, and not before now.
Time BenchRun::earliestInput(const Program& p) const { return std::max({wallNow(), p.asking.granted, p.intake.clock}); }

// Input from outside goes in while the run follows the wall clock; output
// goes out once nothing can take it back: no program can act before it,
// nor can a timed action.
void BenchRun::exchangeOutside() {
  lastExchangeNs_ = realNs();
  Time settled = std::min(paced_ ? wallNow() : kNever, nextActionTime());
  for (auto& p : programs_) settled = std::min(settled, lowerBound(*p));
  for (OutsideLink* link : settings_.outsideLinks) {
    Program& p = *programs_[link->program() - 1];
    if (paced_ && !p.life.ended) link->takeInput(earliestInput(p));
    link->passOutput(settled);
  }
  if (settings_.settled) {
    std::vector<Time> ends;
    for (auto& p : programs_) ends.push_back(p->life.ended ? p->life.end.time : kNever);
    settings_.settled(std::min(settled, settings_.until), ends);
  }
}

void BenchRun::tellReached() {
  if (!settings_.reached) return;
  for (auto& p : programs_) settings_.reached(p->number, p->intake.handled);
}

}  // namespace bench
