// Taking records from the programs and carrying them out in time order.
//
// Principles of operation:
// - A program's records are taken a batch at a time from its channel and
//   checked as they come: a record the bench does not know, one earlier
//   than the one before, or one sent while the program waits for an answer
//   breaks the channel, and the program is stopped once what it did before
//   is handled.
// - A record that needs an answer becomes the program's request; the rest
//   are queued in time order.
// - A record that logs an access comes after the reads the program's trace
//   holds back from before it.
#include "core/bench_run.h"
#include "core/bench_run_program.h"

namespace bench {

using benchlink::Op;
using benchlink::Record;

// Takes what every running program has appended since the last look.
void BenchRun::gather() {
  for (auto& p : programs_)
    if (!p->life.ended && !p->life.exited && p->life.broken.empty()) take(*p);
}

void BenchRun::take(Program& p) {
  benchlink::ChannelReader& channel = p.child->channel();
  Intake& intake = p.intake;
  Time clock = channel.clock();
  intake.scratch.clear();
  channel.takeRecords(intake.scratch);
  if (!intake.scratch.empty() || clock > intake.clock) lastProgressNs_ = realNs();
  intake.clock = std::max(intake.clock, clock);
  for (const Record& r : intake.scratch) {
    const char* broken = nullptr;
    if (!knownOp(r.op)) broken = "an unknown request";
    else if (r.time < intake.lastRecordTime) broken = "a request earlier than the one before";
    else if (p.asking.request) broken = "a request while it was waiting for an answer";
    else if (r.op == Op::Reads) broken = TraceIntake::refusal(r);
    if (broken) {
      p.life.broken = std::string("broke the bench channel: ") + broken;
      p.asking.request.reset();
      return;
    }
    intake.lastRecordTime = r.time;
    if (r.op == Op::Reads) p.trace.keepWords(channel, r);
    if (benchlink::needsAnswer(r.op)) {
      p.asking.request = r;
      ++p.asking.requests;
    } else {
      intake.queue.push(r);
    }
  }
}

// A record that logs an access of `p` comes after the reads it holds back:
// true when those are queued first, `r` after them.
bool BenchRun::heldComeFirst(Program& p, const Record& r) {
  if (p.heldFrom() == kNever) return false;
  p.releaseHeld();
  p.intake.queue.putBack(r);  // it came from there, what was made before it having been handled
  return true;
}

void BenchRun::handle(Program& p, const Record& r) {
  if (settings_.portLog && (r.op == Op::Out || r.op == Op::InLocal || r.op == kAnswered) && heldComeFirst(p, r)) return;
  p.intake.handled = std::max(p.intake.handled, r.time);
  if (r.op == kTracedRead) return logAccess(p, r, r.value);
  if (r.op == kAnswered) {
    logAccess(p, r, r.value);
    p.trace.reads.seen(r.time, r.port, r.value);
    return;
  }
  // Rounds may reach past the time limit: the port log keeps what came before it.
  if (r.op == kTracedRepeat) return logRepeat(p, r);
  switch (r.op) {
    case Op::Out:
      p.pc->write(r.port, r.value, r.time);
      logAccess(p, r, r.value);
      return;
    case Op::InLocal:
      // The program took a character of a queue the bench described; the
      // device gives it up now. Had they disagreed, the bench had erred.
      if (p.pc->read(r.port, r.time) != r.value && p.life.broken.empty())
        p.life.broken = "read a receive queue that the device did not have";
      logAccess(p, r, r.value);
      if (settings_.portLog) p.trace.reads.seen(r.time, r.port, r.value);
      return;
    case Op::End: p.life.endRecord = r; return;
    case Op::Screen: showSnapshot(p, r); return;
    case Op::In: answerRead(p, r); return;
    case Op::KeyPoll: answerKeyPoll(p, r); return;
    case Op::KeyWait: answerKeyWait(p, r); return;
    case Op::Idle:
      if (!settings_.frontend) {
        stopWaiting(p, r.time, "waiting for input that will never come");
        return;
      }
      break;
    case Op::Drain: break;
    case Op::Reads:
      if (const char* why = p.trace.take(r, p.intake.queue.made)) {
        p.life.broken = std::string("broke the bench channel: ") + why;
        p.intake.queue.clear();
        p.asking.request.reset();
      }
      return;
  }
  p.asking.request.reset();
  p.child->channel().answer(p.asking.requests);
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
    settings_.portLog->repeat(p.number, r.time, repeatReads(r.value), r.port * kMicrosecond, r.arg,
                              repeatPartial(r.value));
}

}  // namespace bench
