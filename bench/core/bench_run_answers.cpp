// Answering a program's questions (reads it cannot predict, key polls, key
// waits) and showing its screen snapshots.
//
// Principles of operation:
// - A read is answered with a forecast up to the horizon: the time limit
//   (unless it is only a safeguard), and, when interactive, a little ahead of
//   the wall clock. A port that shows what other PCs do is forecast no
//   further than those have come.
// - A read that changed the device makes the program forget its forecasts:
//   the answer tells it again about the other ports it has been reading.
// - On the plain bench (settings.reference) a read or key poll is answered
//   by its value alone, the read logged as it is answered; the program
//   forecasts, skips and traces nothing.
// - The screen shown and kept for each program is the last snapshot of it
//   handled, so it is never ahead of what the devices have seen.
#include <algorithm>

#include "core/bench_run.h"
#include "core/bench_run_program.h"

namespace bench {

using benchlink::Op;
using benchlink::Record;

namespace {

// How far ahead of the wall clock an interactive program may be told what
// its inputs will be: keys typed meanwhile arrive after it.
constexpr Time kInteractiveLead = 20 * kMillisecond;

// How far ahead a forecast looks at most: devices with much to come (a long
// stream on a serial line) need not work it all out for every answer.
constexpr Time kLongestForecast = 100 * kMillisecond;

// An answer that tells nothing beyond its value.
void clearForecasts(benchlink::Reply& reply) {
  reply.count = 0;
  reply.forgetForecasts = false;
  reply.latch = false;
  reply.companionCount = 0;
}

}  // namespace

Time BenchRun::horizon(Time t) const {
  Time h = settings_.untilIsSafeguard ? kNever : settings_.until;
  if (settings_.frontend) h = std::min(h, t + kInteractiveLead);
  return h;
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
  benchlink::ChannelReader& channel = p.child->channel();
  benchlink::Reply& reply = channel.reply();
  Asking& asking = p.asking;
  bool sideEffects = p.pc->readHasSideEffects(r.port, r.time);
  reply.value = p.pc->read(r.port, r.time);
  // Logged after the records for the port log before it, which may wait.
  if (settings_.portLog) p.intake.queue.push({r.time, 0, r.port, kAnswered, reply.value});
  reply.count = forecast(p, r.port, r.time, reply.segments, benchlink::kMaxSegments);
  reply.forgetForecasts = sideEffects;
  reply.latch = reply.count > 0 && p.pc->isLatch(r.port);
  Time furthest = reply.count > 0 ? reply.segments[reply.count - 1].until : 0;

  // The read changed the device, so the program forgets what it was told of
  // it: tell it again about the other ports it has been reading.
  reply.companionCount = 0;
  if (sideEffects) {
    for (uint32_t port : asking.recentPorts) {
      if (port == Asking::kNoPort || port == r.port || reply.companionCount == benchlink::kCompanions) continue;
      benchlink::Companion& c = reply.companions[reply.companionCount++];
      c.port = static_cast<uint16_t>(port);
      c.count = forecast(p, c.port, r.time, c.segments, benchlink::kCompanionSegments);
      if (c.count > 0) furthest = std::max(furthest, c.segments[c.count - 1].until);
    }
  }
  reply.hasQueue = p.pc->receiveQueue(r.port, r.time, forecastLimit(p, r.port, r.time), reply.queue);
  if (reply.hasQueue) furthest = std::max(furthest, reply.queue.until);
  asking.granted = std::max(asking.granted, furthest);
  // The ports most recently asked about, the latest first.
  auto at = std::find(asking.recentPorts.begin(), asking.recentPorts.end(), r.port);
  if (at == asking.recentPorts.end()) at = asking.recentPorts.end() - 1;
  std::rotate(asking.recentPorts.begin(), at, at + 1);
  asking.recentPorts[0] = r.port;
  asking.request.reset();
  channel.answer(asking.requests);
}

void BenchRun::answerKeyPoll(Program& p, const Record& r) {
  if (settings_.reference) return answerPlainly(p, r);
  benchlink::ChannelReader& channel = p.child->channel();
  benchlink::Reply& reply = channel.reply();
  bool waiting = p.keys.waiting(r.time);
  Time until = horizon(r.time);
  if (!waiting) until = std::min(until, p.keys.nextArrival());
  reply.value = waiting ? 1 : 0;
  clearForecasts(reply);
  if (until > r.time) {
    reply.segments[0] = {until, reply.value};
    reply.count = 1;
    p.asking.granted = std::max(p.asking.granted, until);
  }
  p.asking.request.reset();
  channel.answer(p.asking.requests);
}

// The plain bench's answer to a read or key poll: the value alone, the
// read logged at once, since nothing for the port log waits ahead of it.
void BenchRun::answerPlainly(Program& p, const Record& r) {
  benchlink::ChannelReader& channel = p.child->channel();
  benchlink::Reply& reply = channel.reply();
  if (r.op == Op::In) {
    reply.value = p.pc->read(r.port, r.time);
    logAccess(p, r, reply.value);
  } else {
    reply.value = p.keys.waiting(r.time) ? 1 : 0;
  }
  p.asking.request.reset();
  channel.answer(p.asking.requests);
}

void BenchRun::answerKeyWait(Program& p, const Record& r) {
  std::optional<KeyFeed::Code> key = p.keys.take();
  if (!key) {
    if (!settings_.frontend) {
      stopWaiting(p, r.time, "waiting for a key that will never come");
    } else {
      p.asking.waitingForKeys = true;
    }
    return;
  }
  p.asking.waitingForKeys = false;
  benchlink::ChannelReader& channel = p.child->channel();
  benchlink::Reply& reply = channel.reply();
  reply.value = key->code;
  reply.time = std::max(key->at, r.time);
  clearForecasts(reply);
  p.asking.request.reset();
  channel.answer(p.asking.requests);
}

// The program's screen from the record's time on: the snapshot it names,
// which must be the next one, applied to the screen shown.
void BenchRun::showSnapshot(Program& p, const Record& r) {
  if (!p.child->channel().takeSnapshot(r.arg, p.screen) && p.life.broken.empty())
    p.life.broken = "broke the bench channel: a screen out of turn";
}

}  // namespace bench
