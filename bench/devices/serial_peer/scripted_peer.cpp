#include "devices/serial_peer/scripted_peer.h"

#include <algorithm>

namespace bench {

ScriptedPeer::ScriptedPeer(PeerScript script) : script_(std::move(script)) {
  if (!script_.fromSetUp) place(0);
}

void ScriptedPeer::startAt(Time t) {
  if (!script_.fromSetUp || started_) return;
  place(t);
}

void ScriptedPeer::place(Time origin) {
  started_ = true;
  for (const PeerBytes& s : script_.sends)
    for (uint8_t b : s.bytes) pending_.push_back({origin + s.notBefore, s.divisor, b});
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Pending& a, const Pending& b) { return a.notBefore < b.notBefore; });
  Time free = 0;
  for (const Pending& p : pending_) {
    const SerialChar c{std::max(free, p.notBefore), p.byte, SerialFormat{p.divisor}};
    scriptStarts_.push_back(c.start);
    free = c.end();
  }
}

void ScriptedPeer::attach(SerialOutput* output) {
  output_ = output;
  placed_.clear();
  if (output_) extend();
}

void ScriptedPeer::release(Time until) {
  if (until <= released_) return;
  released_ = until;
  if (output_) extend();
}

void ScriptedPeer::deliver(const ReceivedChar& c) {
  if (!script_.echoNul || c.data != 0 || c.framingError || c.breakIndication) return;
  answers_.push_back(c.arrival);
  if (output_) resendFrom(c.arrival);
}

void ScriptedPeer::withdrawAfter(Time t) {
  auto later = std::upper_bound(answers_.begin(), answers_.end(), t);
  if (later == answers_.end()) return;
  answers_.erase(later, answers_.end());
  if (output_) resendFrom(t + 1);
}

void ScriptedPeer::resendFrom(Time from) {
  auto first = std::lower_bound(placed_.begin(), placed_.end(), from,
                                [](const Placed& p, Time t) { return p.c.start < t; });
  if (first != placed_.end()) {
    placed_.erase(first, placed_.end());
    output_->unsend(from - 1);
  }
  extend();
}

void ScriptedPeer::extend() {
  size_t script = placed_.empty() ? 0 : placed_.back().scriptDone;
  size_t answers = placed_.empty() ? 0 : placed_.back().answersDone;
  Time free = placed_.empty() ? 0 : placed_.back().c.end();
  for (;;) {
    const bool scriptLeft = script < pending_.size(), answerLeft = answers < answers_.size();
    const bool scriptFirst = scriptLeft && (!answerLeft || pending_[script].notBefore <= answers_[answers]);
    SerialChar c;
    if (scriptFirst) {
      if (scriptStarts_[script] >= released_) return;
      const Pending& p = pending_[script++];
      c = {std::max(free, p.notBefore), p.byte, SerialFormat{p.divisor}};
    } else if (answerLeft) {
      c = {std::max(free, answers_[answers++]), 0, receiveFormat()};
    } else {
      return;
    }
    free = c.end();
    placed_.push_back({c, script, answers});
    output_->send(c);
  }
}

}  // namespace bench
