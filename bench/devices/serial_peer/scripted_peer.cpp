#include "devices/serial_peer/scripted_peer.h"

#include <algorithm>

namespace bench {

namespace {

struct Pending {
  Time notBefore;
  uint32_t divisor;
  uint8_t byte;
};

// The script's bytes from their times on and the answers from the arrival of
// their NUL on, each starting no earlier than the one before it ends.
template <class Visit>
void schedule(const PeerScript& script, const std::vector<Time>& answers, Visit visit) {
  std::vector<Pending> pending;
  for (const PeerBytes& s : script.sends)
    for (uint8_t b : s.bytes) pending.push_back({s.notBefore, s.divisor, b});
  for (Time a : answers) pending.push_back({a, script.divisor, 0});
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Pending& a, const Pending& b) { return a.notBefore < b.notBefore; });
  Time free = 0;
  for (const Pending& p : pending) {
    SerialChar c{std::max(free, p.notBefore), p.byte, SerialFormat{p.divisor}};
    free = c.end();
    visit(c);
  }
}

}  // namespace

ScriptedPeer::ScriptedPeer(PeerScript script) : script_(std::move(script)) {
  schedule(script_, {}, [&](const SerialChar& c) { scriptChars_.push_back(c); });
}

void ScriptedPeer::attach(SerialOutput* output) {
  output_ = output;
  if (script_.echoNul) released_ = kNever;
  if (output_) sendFrom(0);
}

void ScriptedPeer::release(Time until) {
  Time from = released_;
  released_ = std::max(released_, until);
  if (output_ && released_ > from) sendFrom(from);
}

void ScriptedPeer::deliver(const ReceivedChar& c) {
  if (!script_.echoNul || c.data != 0 || c.framingError || c.breakIndication) return;
  answers_.push_back(c.arrival);
  if (output_) {
    output_->unsend(c.arrival - 1);
    sendFrom(c.arrival);
  }
}

void ScriptedPeer::withdrawAfter(Time t) {
  std::erase_if(answers_, [t](Time arrival) { return arrival > t; });
  if (output_) {
    output_->unsend(t);
    sendFrom(t + 1);
  }
}

std::vector<Time> ScriptedPeer::scriptStarts() const {
  std::vector<Time> starts;
  for (const SerialChar& c : scriptChars_) starts.push_back(c.start);
  return starts;
}

// Every character released that starts at `from` or later is sent again, in order.
void ScriptedPeer::sendFrom(Time from) {
  if (answers_.empty()) {
    auto first = std::lower_bound(scriptChars_.begin(), scriptChars_.end(), from,
                                  [](const SerialChar& c, Time t) { return c.start < t; });
    for (auto c = first; c != scriptChars_.end() && c->start < released_; ++c) output_->send(*c);
    return;
  }
  schedule(script_, answers_, [&](const SerialChar& c) {
    if (c.start >= from && c.start < released_) output_->send(c);
  });
}

}  // namespace bench
