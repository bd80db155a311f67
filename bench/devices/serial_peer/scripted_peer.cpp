#include "devices/serial_peer/scripted_peer.h"

#include <algorithm>

namespace bench {

void ScriptedPeer::attach(SerialOutput* output) {
  output_ = output;
  if (output_) sendFrom(0);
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

// Every character that starts at `from` or later is sent again, in order: script
// bytes from their times on, answers from the arrival of their NUL on, each
// starting no earlier than the one before it ends.
void ScriptedPeer::sendFrom(Time from) {
  struct Pending {
    Time notBefore;
    uint32_t divisor;
    uint8_t byte;
  };
  std::vector<Pending> pending;
  for (const PeerBytes& s : script_.sends)
    for (uint8_t b : s.bytes) pending.push_back({s.notBefore, s.divisor, b});
  for (Time a : answers_) pending.push_back({a, script_.divisor, 0});
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Pending& a, const Pending& b) { return a.notBefore < b.notBefore; });
  Time free = 0;
  for (const Pending& p : pending) {
    SerialChar c{std::max(free, p.notBefore), p.byte, format(p.divisor)};
    free = c.end();
    if (c.start >= from) output_->send(c);
  }
}

}  // namespace bench
