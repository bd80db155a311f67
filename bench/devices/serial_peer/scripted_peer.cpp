/*
 * Merges a script's bytes with the answers to received NULs into one stream of characters sent
 * ahead of time. place() lays the script out as groups over one byte array, and extend() then
 * picks the next byte or answer and sends it. Each placed character records how far both sources
 * had got, so resendFrom() can cut the tail off and extend() resumes from the last one left. Until
 * an output is attached, releases and answers are only recorded.
 */
#include "devices/serial_peer/scripted_peer.h"

#include <algorithm>

namespace bench {

ScriptedPeer::ScriptedPeer(PeerScript script) : script_(std::move(script)) {
  if (!script_.fromSetUp) place(0);
}

// Sends nothing itself: the placed bytes go out with the next call that reaches extend().
void ScriptedPeer::startAt(Time t) {
  if (!script_.fromSetUp || started_) return;
  place(t);
}

void ScriptedPeer::place(Time origin) {
  started_ = true;
  std::vector<PeerBytes>& sends = script_.sends;
  std::stable_sort(sends.begin(), sends.end(),
                   [](const PeerBytes& a, const PeerBytes& b) { return a.notBefore < b.notBefore; });
  Time free = 0;
  for (const PeerBytes& s : sends) {
    // A group due during the previous one waits: 30 bytes at divisor 12 from 0 take 31.25 ms, so a
    // group due at 20 ms starts at 31.25 ms.
    const Time start = std::max(free, origin + s.notBefore);
    groups_.push_back({origin + s.notBefore, s.divisor, bytes_.size(), start});
    bytes_.insert(bytes_.end(), s.bytes.begin(), s.bytes.end());
    free = start + static_cast<Time>(s.bytes.size()) * SerialFormat{s.divisor}.frameTime();
  }
  sends = {};
}

// An empty group shares its `first` with the next one and is skipped: with firsts 0, 3, 3, byte 3
// is in group 2.
size_t ScriptedPeer::groupOf(size_t i) const {
  return static_cast<size_t>(
             std::upper_bound(groups_.begin(), groups_.end(), i, [](size_t x, const Group& g) { return x < g.first; }) -
             groups_.begin()) -
         1;
}

// The bytes of a group go out back to back.
Time ScriptedPeer::scriptStart(size_t i) const {
  const Group& g = groups_[groupOf(i)];
  return g.start + static_cast<Time>(i - g.first) * SerialFormat{g.divisor}.frameTime();
}

// The last character placed stays, for what follows it; answers stay from
// the first placed character's on.
void ScriptedPeer::forgetBefore(Time t) {
  size_t placed = 0;
  while (placed + 1 < placed_.size() && placed_[placed + 1].c.start < t) ++placed;
  placed_.erase(placed_.begin(), placed_.begin() + static_cast<std::ptrdiff_t>(placed));
  const size_t needed = placed_.empty() ? answersForgotten_ + answers_.size() : placed_.front().answersDone;
  // Answers from `t` on stay, as withdrawAfter() may still remove them.
  size_t answers = 0;
  while (answersForgotten_ + answers < needed && answers < answers_.size() && answers_[answers] < t) ++answers;
  answers_.erase(answers_.begin(), answers_.begin() + static_cast<std::ptrdiff_t>(answers));
  answersForgotten_ += answers;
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

// Relies on arrivals being in ascending order; an answer to a NUL that arrived exactly at `t`
// stays.
void ScriptedPeer::withdrawAfter(Time t) {
  auto later = std::upper_bound(answers_.begin(), answers_.end(), t);
  if (later == answers_.end()) return;
  answers_.erase(later, answers_.end());
  if (output_) resendFrom(t + 1);
}

// unsend() takes back what starts after its argument, so `from - 1` matches the characters erased
// here. Callers check output_ first.
void ScriptedPeer::resendFrom(Time from) {
  auto first =
      std::lower_bound(placed_.begin(), placed_.end(), from, [](const Placed& p, Time t) { return p.c.start < t; });
  if (first != placed_.end()) {
    placed_.erase(first, placed_.end());
    output_->unsend(from - 1);
  }
  extend();
}

void ScriptedPeer::extend() {
  size_t script = placed_.empty() ? 0 : placed_.back().scriptDone;
  size_t answers = placed_.empty() ? answersForgotten_ : placed_.back().answersDone;
  Time free = placed_.empty() ? 0 : placed_.back().c.end();
  size_t group = script < bytes_.size() ? groupOf(script) : groups_.size();
  for (;;) {
    while (group < groups_.size() && script >= groupEnd(group)) ++group;
    const bool scriptLeft = script < bytes_.size(), answerLeft = answers < answersForgotten_ + answers_.size();
    // Compares due times, not actual starts, so a NUL arriving amid a burst is answered after the
    // whole burst.
    const bool scriptFirst = scriptLeft && (!answerLeft || groups_[group].notBefore <= answer(answers));
    SerialChar c;
    if (scriptFirst) {
      const Group& g = groups_[group];
      const SerialFormat format{g.divisor};
      // Returns even if an answer is waiting, since that answer must follow this byte.
      if (g.start + static_cast<Time>(script - g.first) * format.frameTime() >= released_) return;
      c = {std::max(free, g.notBefore), bytes_[script++], format};
    } else if (answerLeft) {
      c = {std::max(free, answer(answers++)), 0, receiveFormat()};
    } else {
      return;
    }
    free = c.end();
    placed_.push_back({c, script, answers});
    output_->send(c);
  }
}

}  // namespace bench
