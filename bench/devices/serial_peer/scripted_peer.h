#pragma once
// A scripted device at the far end of a serial line: it sends the bytes of
// its script at their times and, in echo mode, answers every NUL it
// receives with a NUL.
//
// Script bytes and answers go out first come, first served by the time they
// may start (a script byte before an answer due at the same time), each
// starting no earlier than the one before it ends.
//
// Everything goes on the line ahead of time, as the line wants it: script
// bytes once released (the script is handed over in windows of time, so that
// a long stream is not all on the line from the start), an answer as soon as
// the NUL it answers is delivered. A script byte is released when its start
// without any answer lies before the release; what follows an unreleased
// byte waits for it, as it would on the line. When the line takes deliveries
// back, the answers to them are taken back too, and whatever was to follow
// is sent again. Only what lies after the change is sent again, so the work
// per character does not grow with the script still to come. What can no
// longer change is forgotten (forgetBefore), so a long stream costs the
// peer little more than its script's bytes.
//
// A script timed from the far end's set-up (@setup) has no characters
// until startAt() places them.
#include <vector>

#include "devices/serial_line/serial_endpoint.h"
#include "scripts/peer_script.h"

namespace bench {

class ScriptedPeer final : public SerialEndpoint {
 public:
  explicit ScriptedPeer(PeerScript script);

  // The script's characters, and the start time of the ith without any
  // answer, in order (none before startAt() for a script timed from the far
  // end's set-up).
  size_t scriptLength() const { return bytes_.size(); }
  Time scriptStart(size_t i) const;
  bool timedFromSetUp() const { return script_.fromSetUp; }
  // The far end was set up at t: a script timed from then is placed (once).
  void startAt(Time t);
  // Script characters starting before `until` (without any answer) may go on
  // the line now.
  void release(Time until);
  // Nothing that starts or arrives before `t` changes any more.
  void forgetBefore(Time t);

  SerialFormat receiveFormat() const override { return SerialFormat{script_.divisor}; }
  void deliver(const ReceivedChar& c) override;
  void withdrawAfter(Time t) override;
  void attach(SerialOutput* output) override;

 private:
  // Script bytes that go out back to back from one time on, at one speed.
  struct Group {
    Time notBefore;
    uint32_t divisor;
    size_t first;  // its first byte in bytes_
    Time start;    // when its first byte starts without any answer
  };
  // A character on the line, with how many script bytes and answers have
  // gone out up to and including it.
  struct Placed {
    SerialChar c;
    size_t scriptDone;
    size_t answersDone;
  };

  // The script's characters, their times counted from `origin`.
  void place(Time origin);
  // Takes back what starts at `from` or later and sends it again.
  void resendFrom(Time from);
  // Sends what may follow the last character on the line.
  void extend();
  // The group script byte `i` belongs to.
  size_t groupOf(size_t i) const;
  size_t groupEnd(size_t group) const { return group + 1 < groups_.size() ? groups_[group + 1].first : bytes_.size(); }
  const Time& answer(size_t i) const { return answers_[i - answersForgotten_]; }

  PeerScript script_;            // its speed and echo mode; its bytes are in bytes_
  std::vector<Group> groups_;    // by the time they may start
  std::vector<uint8_t> bytes_;   // the script's bytes, in the groups' order
  std::vector<Time> answers_;    // arrival times of the NULs being answered
  size_t answersForgotten_ = 0;  // answers before answers_[0]
  std::vector<Placed> placed_;   // what is on the line, in order
  Time released_ = 0;
  bool started_ = false;  // the script's characters are placed
  SerialOutput* output_ = nullptr;
};

}  // namespace bench
