#pragma once
// A scripted device at the far end of a serial line: it sends the bytes of
// its script at their times and, in echo mode, answers every NUL it
// receives with a NUL.
//
// Everything goes on the line ahead of time, as the line wants it: the
// script's bytes once released, an answer as soon as the NUL it answers is
// delivered. When the line takes deliveries back, the answers to them are
// taken back too, and whatever was to follow is sent again.
//
// A peer that answers nothing hands its script over in windows of time
// (release), so that a long stream is not all on the line from the start; a
// peer that answers releases it all at once, as answers and script bytes
// follow one another.
#include <vector>

#include "devices/serial_line/serial_endpoint.h"
#include "scripts/peer_script.h"

namespace bench {

class ScriptedPeer final : public SerialEndpoint {
 public:
  explicit ScriptedPeer(PeerScript script);

  // The start times of the script's characters, in order.
  std::vector<Time> scriptStarts() const;
  // Script characters starting before `until` may go on the line now.
  void release(Time until);

  SerialFormat receiveFormat() const override { return format(script_.divisor); }
  void deliver(const ReceivedChar& c) override;
  void withdrawAfter(Time t) override;
  void attach(SerialOutput* output) override;

 private:
  static SerialFormat format(uint32_t divisor) { return SerialFormat{divisor}; }
  // Sends, back to back from `from` on, the script's bytes and the answers.
  void sendFrom(Time from);

  PeerScript script_;
  SerialOutput* output_ = nullptr;
  std::vector<Time> answers_;  // arrival times of the NULs being answered
  Time released_ = 0;
  std::vector<SerialChar> scriptChars_;  // the script alone, as scheduled
};

}  // namespace bench
